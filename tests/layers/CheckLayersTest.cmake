cmake_minimum_required(VERSION 3.25)
# Each case is a clean tree (one or two files per floor, every include allowed) plus one
# file with one include. The check must fail with the expected complaint about that file,
# or pass when none is expected.
# Run with -DCHECK=<CheckLayers.cmake> -DWIDGETS_DIR=<QtWidgets include folder> -DWORK=<dir>.

set(_clean
  "link/Codec.h|#include <cstdint>"
  "link/qt/Port.h|#include <QtCore/QObject>\n#include \"link/Codec.h\"\n#include \"../Codec.h\""
  "model/Mirror.h|#include \"link/Codec.h\"\n#include <QString>"
  "core/Session.h|#include \"model/Mirror.h\"\n#include \"link/qt/Port.h\""
  "core/DriveSession.h|#include \"Session.h\""
  "core/Access.h|#include \"model/Mirror.h\"\n#include <QObject>\n#include <QStringList>"
  "cli/main.cpp|#include \"core/Session.h\"\n#include <QCoreApplication>"
  "wizard/Page.h|#include <QDialog>\nclass Page : public QDialog {}"
  "wizard/Page.cpp|#include \"Page.h\"\n#include \"core/Access.h\"\n#include <QtWidgets/QLabel>"
  "dialogs/Window.h|#include <QWidget>\nclass Window : public QWidget {}"
  "dialogs/Window.cpp|#include \"Window.h\"\n#include \"dialogs/Lamp.h\""
  "dialogs/Lamp.h|// Shared by the windows of this folder\nclass Lamp : public QWidget {}"
  "scope/Plot.cpp|#include \"core/Access.h\"\n#include \"model/Mirror.h\""
  "app/MainWindow.h|#include \"wizard/Page.h\"\n#include \"dialogs/Window.h\"\n#include \"core/Session.h\"\n#include \"link/qt/Port.h\""
)

# name | file | its include | the complaint that must name the file ("" = the check passes)
set(_cases
  "clean tree|core/Extra.cpp|#include \"core/Access.h\"|"
  "relative include up to app|wizard/Extra.cpp|#include \"../app/MainWindow.h\"|wizard/ may not include app/"
  "relative include from core|core/Extra.cpp|#include \"./../app/MainWindow.h\"|core/ may not include app/"
  "relative include out of link/qt|link/qt/Extra.cpp|#include \"../../core/Access.h\"|link/ may not include core/"
  "bare include of a sibling window|dialogs/Other.cpp|#include \"Window.h\"|includes the window dialogs/Window.h"
  "window folder reaching another|wizard/Extra.cpp|#include \"dialogs/Window.h\"|wizard/ may not include dialogs/"
  "QtWidgets path in core|core/Extra.cpp|#include <QtWidgets/QWidget>|core/ has no widgets"
  "QtWidgets module header in model|model/Extra.h|#include <QtWidgets>|model/ has no widgets"
  "QLineEdit in link|link/Extra.h|#include <QLineEdit>|link/ has no widgets"
  "QMessageBox in cli|cli/Extra.cpp|#include <QMessageBox>|cli/ has no widgets"
  "QApplication in core|core/Extra.cpp|#include <QApplication>|core/ has no widgets"
  "lower-case widget header in core|core/Extra.cpp|#include <qpushbutton.h>|core/ has no widgets"
  "Session.h in the wizard|wizard/Extra.cpp|#include \"core/Session.h\"|wizard/ may not include core/Session.h"
  "DriveSession.h in dialogs|dialogs/Extra.h|#include \"core/DriveSession.h\"|dialogs/ may not include core/DriveSession.h"
  "relative Session.h in scope|scope/Extra.cpp|#include \"../core/Session.h\"|scope/ may not include core/Session.h"
  "link header in scope|scope/Extra.cpp|#include <link/Codec.h>|scope/ may not include link/Codec.h"
  "link/qt header in the wizard|wizard/Extra.cpp|#include \"link/qt/Port.h\"|wizard/ may not include link/qt/Port.h"
)

function(place_file root entry)
  string(FIND "${entry}" "|" _bar)
  string(SUBSTRING "${entry}" 0 ${_bar} _path)
  math(EXPR _bar "${_bar} + 1")
  string(SUBSTRING "${entry}" ${_bar} -1 _text)
  file(WRITE "${root}/${_path}" "${_text}\n")
endfunction()

set(_failures "")
set(_index 0)
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _file)
  list(GET _fields 2 _include)
  list(LENGTH _fields _n)
  set(_expected "")
  if(_n GREATER 3)
    list(GET _fields 3 _expected)
  endif()
  math(EXPR _index "${_index} + 1")
  set(_root "${WORK}/case${_index}")
  file(REMOVE_RECURSE "${_root}")
  foreach(_entry IN LISTS _clean)
    place_file("${_root}" "${_entry}")
  endforeach()
  place_file("${_root}" "${_file}|${_include}")

  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${_root} -DWIDGETS_DIR=${WIDGETS_DIR} -P ${CHECK}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(_expected STREQUAL "")
    if(NOT _rc EQUAL 0)
      string(APPEND _failures "${_name}: should pass, failed with\n${_err}\n")
    endif()
  else()
    string(FIND "${_err}" "${_root}/${_file}: ${_expected}" _at)
    if(_rc EQUAL 0 OR _at EQUAL -1)
      string(APPEND _failures "${_name}: expected '${_file}: ${_expected}', got (exit ${_rc})\n${_err}\n")
    else()
      # Only the added file is blamed: the clean tree stays clean.
      string(REGEX MATCHALL "/case${_index}/" _blamed "${_err}")
      list(LENGTH _blamed _blamedCount)
      if(NOT _blamedCount EQUAL 1)
        string(APPEND _failures "${_name}: more than the added file blamed\n${_err}\n")
      endif()
    endif()
  endif()
  message(STATUS "${_name}: checked")
endforeach()

if(_failures)
  message(FATAL_ERROR "Layer check cases failed:\n${_failures}")
endif()
