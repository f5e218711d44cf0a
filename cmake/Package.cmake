# The Debian package, built by scripts/package.sh. Its dependencies are worked out by
# dpkg-shlibdeps from the libraries the programs link.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillmoor developers")
set(CPACK_PACKAGE_CONTACT "The Quillmoor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "encipher and decipher short texts with a homophonic grid substitution")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillmoor enciphers and deciphers short texts with a homophonic substitution over an
11 x 11 key grid with a column legend and a row legend. The same text enciphers
differently every time; deciphering looks up each legend pair. Keys are typed
into the grid, saved to key files, or built at random from chosen character
classes.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quillmoor.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not a library the programs link, so no shlibs entry finds it: the About window's Website
# label opens the README through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)

include(CPack)
