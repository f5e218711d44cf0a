# The core stays free of widgets: a source of quillmoor_core or quillmoor-cli, and every header of
# src/ that it includes, directly or through another, includes no header of a Qt module other than
# Qt Core (QtWidgets, QtGui, …) and no header of a window's unit (the sources of quillmoor_ui).
# The compiler alone would not tell: Qt Core's include path also reaches <QtWidgets/…>, and a
# window's header such as cipher/PaneRoutines.h may compile without the widget library.
#
# Run as a script (cmake -P) at every build, and by a test on a file that breaks the rule:
#   -DSOURCE_DIR=src -DCORE_SOURCES=a.cpp;b.cpp -DUI_SOURCES=c.cpp;d.cpp -DQT_INCLUDE_ROOT=…
#   [-DSTAMP=file written when all holds]
# Paths in CORE_SOURCES and UI_SOURCES are relative to SOURCE_DIR or absolute.
cmake_minimum_required(VERSION 3.16)

foreach(var SOURCE_DIR CORE_SOURCES QT_INCLUDE_ROOT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CoreIncludes.cmake: ${var} is not set")
  endif()
endforeach()

function(_absolute out path)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    get_filename_component(p "${SOURCE_DIR}/${path}" ABSOLUTE)
    set(${out} "${p}" PARENT_SCOPE)
  endif()
endfunction()

# A window's unit is its source and the header of the same name beside it.
set(ui_files "")
foreach(source IN LISTS UI_SOURCES)
  _absolute(path "${source}")
  string(REGEX REPLACE "\\.cpp$" ".h" header "${path}")
  list(APPEND ui_files "${path}" "${header}")
endforeach()

# The Qt modules' header folders, Qt Core's apart.
file(GLOB qt_modules LIST_DIRECTORIES true "${QT_INCLUDE_ROOT}/Qt*")
set(other_modules "")
foreach(module IN LISTS qt_modules)
  get_filename_component(name "${module}" NAME)
  if(IS_DIRECTORY "${module}" AND NOT name STREQUAL "QtCore")
    list(APPEND other_modules "${module}")
  endif()
endforeach()

set(faults "")
set(seen "")
set(queue "")
foreach(source IN LISTS CORE_SOURCES)
  _absolute(path "${source}")
  list(APPEND queue "${path}")
endforeach()

while(queue)
  list(POP_FRONT queue file)
  if(file IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${file}")
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
    set(name "${CMAKE_MATCH_1}")
    if(line MATCHES "\"")
      # A header of the project: beside the file that includes it or from src/, as the compiler
      # looks for it.
      get_filename_component(dir "${file}" DIRECTORY)
      set(found "")
      foreach(candidate "${dir}/${name}" "${SOURCE_DIR}/${name}")
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
          get_filename_component(found "${candidate}" ABSOLUTE)
          break()
        endif()
      endforeach()
      if(found STREQUAL "")
        continue() # generated: a .moc file
      endif()
      if(found IN_LIST ui_files)
        list(APPEND faults "${shown} includes \"${name}\", a window's header")
      else()
        list(APPEND queue "${found}")
      endif()
    else()
      # <QtWidgets/QWidget> by its module, <QWidget> by where Qt keeps it.
      set(module_of "")
      if(name MATCHES "^(Qt[A-Za-z0-9]+)/")
        if(NOT CMAKE_MATCH_1 STREQUAL "QtCore")
          set(module_of "${CMAKE_MATCH_1}")
        endif()
      elseif(NOT EXISTS "${QT_INCLUDE_ROOT}/QtCore/${name}")
        foreach(module IN LISTS other_modules)
          if(EXISTS "${module}/${name}")
            get_filename_component(module_of "${module}" NAME)
            break()
          endif()
        endforeach()
      endif()
      if(NOT module_of STREQUAL "")
        list(APPEND faults "${shown} includes <${name}>, a header of ${module_of}")
      endif()
    endif()
  endforeach()
endwhile()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The core must not include widgets (docs/architecture.md, \"Four targets\"):\n  ${text}\n")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
