cmake_minimum_required(VERSION 3.25)
# Fails when a file includes a floor it may not use. Floors, bottom up:
#   link <- model <- core <- wizard, dialogs, scope, cli <- app
# A window folder (wizard, dialogs, scope) includes no other window folder and never
# app/, and reaches the drive through core's access interfaces: no link/ header, no
# core/Session.h, no core/DriveSession.h. link, model, core and cli include no header of
# the QtWidgets module. An include counts as the file it names, so "../app/X.h" is app/.
# Run with -DROOT=<source dir> -DWIDGETS_DIR=<the QtWidgets include folder>.
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "CheckLayers: -DROOT=<source dir> is required")
endif()
if(NOT WIDGETS_DIR OR NOT EXISTS "${WIDGETS_DIR}/QWidget")
  message(FATAL_ERROR "CheckLayers: -DWIDGETS_DIR=<the QtWidgets include folder> is required (got '${WIDGETS_DIR}')")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(_allowed_link "link")
set(_allowed_model "link;model")
set(_allowed_core "link;model;core")
set(_allowed_wizard "model;core;wizard")
set(_allowed_dialogs "model;core;dialogs")
set(_allowed_scope "model;core;scope")
set(_allowed_cli "link;model;core;cli")
set(_allowed_app "link;model;core;wizard;dialogs;scope;app")
set(_floors link model core wizard dialogs scope cli app)
set(_widgetFree link model core cli)
set(_windowFolders wizard dialogs scope)
# Folders of windows that must not reach each other (the wizard's pages open one another).
set(_separateWindows dialogs scope)
set(_sessionHeaders core/Session.h core/DriveSession.h)
# Every header of the module: <QLineEdit>, <qlineedit.h>, <QtWidgets>, ...
file(GLOB _widgetHeaders LIST_DIRECTORIES false RELATIVE "${WIDGETS_DIR}" "${WIDGETS_DIR}/*")

set(_errors "")
foreach(_floor ${_floors})
  file(GLOB_RECURSE _files "${ROOT}/${_floor}/*.h" "${ROOT}/${_floor}/*.cpp")
  foreach(_file ${_files})
    get_filename_component(_dir "${_file}" DIRECTORY)
    file(STRINGS "${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(_line ${_includes})
      if(NOT _line MATCHES "#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
        continue()
      endif()
      set(_quoted "${CMAKE_MATCH_1}")
      set(_path "${CMAKE_MATCH_2}")
      # A quoted include is looked up beside the file first, then from the source root.
      if(_quoted STREQUAL "\"" AND (_path MATCHES "^\\.\\.?/" OR EXISTS "${_dir}/${_path}"))
        get_filename_component(_abs "${_path}" ABSOLUTE BASE_DIR "${_dir}")
      else()
        get_filename_component(_abs "${_path}" ABSOLUTE BASE_DIR "${ROOT}")
      endif()
      file(RELATIVE_PATH _rel "${ROOT}" "${_abs}")
      set(_target "")
      if(_rel MATCHES "^([a-z]+)/")
        set(_target "${CMAKE_MATCH_1}")
      endif()

      if(_floor IN_LIST _windowFolders AND (_target STREQUAL "link" OR _rel IN_LIST _sessionHeaders))
        string(APPEND _errors "  ${_file}: ${_floor}/ may not include ${_rel} (a window reaches the drive through core's access interfaces)\n")
      elseif(_target IN_LIST _floors AND NOT _target IN_LIST _allowed_${_floor})
        string(APPEND _errors "  ${_file}: ${_floor}/ may not include ${_target}/\n")
      endif()

      # Inside a window folder, one window never includes another window's header.
      if(_floor IN_LIST _separateWindows AND _rel MATCHES "^${_floor}/([A-Za-z0-9_]+)\\.h$")
        set(_header "${CMAKE_MATCH_1}")
        get_filename_component(_own "${_file}" NAME_WE)
        if(NOT _header STREQUAL _own AND EXISTS "${ROOT}/${_floor}/${_header}.h")
          file(STRINGS "${ROOT}/${_floor}/${_header}.h" _windows
               REGEX "(class|struct)[^;]*:[^;{]*public[ \t]+(Q(Widget|Dialog|MainWindow|Frame)|DriveWindow)[ \t{]")
          # A helper widget the folder's windows share (a lamp, a base class) says so in a
          # line of its own and is no window.
          file(STRINGS "${ROOT}/${_floor}/${_header}.h" _shared REGEX "^// Shared by the windows of this folder")
          if(_windows AND NOT _shared)
            string(APPEND _errors "  ${_file}: includes the window ${_floor}/${_header}.h\n")
          endif()
        endif()
      endif()

      if(_floor IN_LIST _widgetFree AND (_path MATCHES "^QtWidgets(/|$)" OR _path IN_LIST _widgetHeaders))
        string(APPEND _errors "  ${_file}: ${_floor}/ has no widgets (${_path})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(_errors)
  message(FATAL_ERROR "Layering broken:\n${_errors}")
endif()
