# Install rules: the programs, the desktop entry with its icons, the AppStream metadata, the
# documentation and the manual pages, in the places GNUInstallDirs gives.

set(QUILLMOOR_APP_ID org.quillmoor.Quillmoor)

install(TARGETS quillmoor quillmoor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/data/${QUILLMOOR_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${QUILLMOOR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the hand-written SVG is the one source; the PNG sizes are rendered from it here, into
# a folder laid out like the installed theme's, so one test reads either. rsvg-convert writes no
# time into a PNG, so the package's icons are the same from one build to the next.
set(QUILLMOOR_ICON_SVG ${PROJECT_SOURCE_DIR}/data/icons/quillmoor.svg)
set(QUILLMOOR_ICON_SIZES 16 22 24 32 48 64 128 256)
set(QUILLMOOR_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
set(_icon_root ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${QUILLMOOR_ICON_SVG} DESTINATION ${_icon_root}/scalable/apps
        RENAME ${QUILLMOOR_APP_ID}.svg)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(_pngs)
  foreach(size IN LISTS QUILLMOOR_ICON_SIZES)
    set(_png ${QUILLMOOR_ICON_DIR}/${size}x${size}/apps/${QUILLMOOR_APP_ID}.png)
    add_custom_command(
      OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLMOOR_ICON_DIR}/${size}x${size}/apps
      COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${_png}
              ${QUILLMOOR_ICON_SVG}
      DEPENDS ${QUILLMOOR_ICON_SVG}
      COMMENT "Rendering the ${size}x${size} icon"
      VERBATIM)
    list(APPEND _pngs ${_png})
    install(FILES ${_png} DESTINATION ${_icon_root}/${size}x${size}/apps)
  endforeach()
  add_custom_target(quillmoor_icons ALL DEPENDS ${_pngs})
else()
  message(WARNING "rsvg-convert not found (Debian package librsvg2-bin): only the SVG icon "
                  "is installed")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The copy the About window's Website label opens, in the program's data folder: a system may
# leave the documentation folder out, and nothing the program needs may live there.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmoor)

install(FILES ${PROJECT_SOURCE_DIR}/docs/man/quillmoor.1 ${PROJECT_SOURCE_DIR}/docs/man/quillmoor-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Shell completions, printed by the command-line program from its own table of commands, so they
# list exactly the commands and options it has.
set(_completions ${PROJECT_BINARY_DIR}/completions)
set(_completion_files ${_completions}/quillmoor-cli ${_completions}/_quillmoor-cli
                      ${_completions}/quillmoor-cli.fish)
add_custom_command(
  OUTPUT ${_completion_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_completions}
  COMMAND sh -c "'$<TARGET_FILE:quillmoor-cli>' completion bash > '${_completions}/quillmoor-cli'"
  COMMAND sh -c "'$<TARGET_FILE:quillmoor-cli>' completion zsh > '${_completions}/_quillmoor-cli'"
  COMMAND sh -c
          "'$<TARGET_FILE:quillmoor-cli>' completion fish > '${_completions}/quillmoor-cli.fish'"
  DEPENDS quillmoor-cli
  COMMENT "Writing the shell completions of quillmoor-cli"
  VERBATIM)
add_custom_target(quillmoor_completions ALL DEPENDS ${_completion_files})
install(FILES ${_completions}/quillmoor-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${_completions}/_quillmoor-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${_completions}/quillmoor-cli.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
