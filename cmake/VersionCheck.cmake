# The version is set once, by project() in CMakeLists.txt: the program, quillmoor-cli and the
# scripts take it from there. The files that must spell it out for other readers (the manual
# pages, the AppStream metadata's newest release, the Debian changelog, the README's title) are
# checked against it here, so a new version that misses one fails the tests.
#   cmake -DSOURCE_DIR=… -DVERSION=… -P VersionCheck.cmake
cmake_minimum_required(VERSION 3.16)

set(faults "")
function(expect file regex)
  file(STRINGS "${SOURCE_DIR}/${file}" found REGEX "${regex}")
  if(NOT found)
    set(faults "${faults}\n  ${file} does not name version ${VERSION}" PARENT_SCOPE)
  endif()
endfunction()

string(REPLACE "." "\\." v "${VERSION}")
expect(docs/man/quillmoor.1 "^\\.TH .* \"Quillmoor ${v}\" ")
expect(docs/man/quillmoor-cli.1 "^\\.TH .* \"Quillmoor ${v}\" ")
expect(README.md "^# Quillmoor ${v}$")
# The newest release comes first in both.
file(STRINGS "${SOURCE_DIR}/data/org.quillmoor.Quillmoor.metainfo.xml" releases
     REGEX "<release version=")
list(GET releases 0 newest)
if(NOT newest MATCHES "version=\"${v}\"")
  set(faults "${faults}\n  the metadata's newest release is not ${VERSION}: ${newest}")
endif()
file(STRINGS "${SOURCE_DIR}/debian/changelog" entries REGEX "^quillmoor \\(")
list(GET entries 0 newest)
if(NOT newest MATCHES "^quillmoor \\(${v}(-[^)]*)?\\)")
  set(faults "${faults}\n  debian/changelog's newest entry is not ${VERSION}: ${newest}")
endif()

if(faults)
  message(FATAL_ERROR "Version ${VERSION} of project() is not everywhere:${faults}")
endif()
