# Precompiled headers for the program's and the tests' targets. Nearly all of a file's compile time
# here went into parsing the same Qt, GoogleTest and standard headers again (about 3 s of a 4 s
# file): each target parses them once. The set a target gets follows what it links, directly or
# through our own libraries: Qt Core, Qt Widgets, Qt Test, GoogleTest.
#
# Only headers from outside the project are precompiled, so a change to one of ours never
# rebuilds a header set. A file must still include what it uses: the headers are listed by what
# most files include, not by what a file happens to need.
#
# Through ccache (4.7) a file that uses a precompiled header is cached only with the sloppiness
# below, given by the launcher (CMakeLists.txt) so that every build of the tree has it.
option(QS_PCH "Precompile the outside headers that most files include" ON)
set(QS_CCACHE_PCH_SLOPPINESS "pch_defines,time_macros,include_file_mtime,include_file_ctime")

# Targets with fewer files than this compile faster without: the header set costs about a file.
set(QS_PCH_MIN_SOURCES 3)

set(qs_pch_std <algorithm> <array> <chrono> <cstdint> <cstring> <functional> <map> <memory>
  <mutex> <optional> <set> <string> <string_view> <thread> <utility> <vector>)
set(qs_pch_qt_core <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QObject> <QPointer> <QString> <QStringList> <QTimer>)
set(qs_pch_qt_widgets <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel>
  <QLineEdit> <QMenu> <QPushButton> <QVBoxLayout> <QWidget>)
set(qs_pch_qt_test <QSignalSpy> <QTest>)
set(qs_pch_gtest <gtest/gtest.h>)
set(qs_pch_gmock <gmock/gmock.h>)

set(QS_PCH_LIBRARY_DIR ${PROJECT_SOURCE_DIR}/library)

# Whether TARGET links LIBRARY, directly or through the project's own targets.
function(qs_links_library out target library)
  set(seen "")
  set(queue ${target})
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL library)
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:x> and the like: only plain names are followed.
      if(NOT link MATCHES "^\\$<")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Gives each TARGET of ours its header set, from what it links.
function(qs_precompile_headers)
  if(NOT QS_PCH)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    # The library keeps none, and GoogleTest's own build in the Windows trees is not ours.
    get_target_property(source_dir ${target} SOURCE_DIR)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source_dir}" NORMALIZE ours)
    cmake_path(IS_PREFIX QS_PCH_LIBRARY_DIR "${source_dir}" NORMALIZE in_library)
    if(NOT ours OR in_library)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources count)
    if(count LESS QS_PCH_MIN_SOURCES)
      continue()
    endif()
    set(headers ${qs_pch_std})
    qs_links_library(core ${target} Qt6::Core)
    if(core)
      list(APPEND headers ${qs_pch_qt_core})
    endif()
    qs_links_library(widgets ${target} Qt6::Widgets)
    if(widgets)
      list(APPEND headers ${qs_pch_qt_widgets})
    endif()
    qs_links_library(qttest ${target} Qt6::Test)
    if(qttest)
      list(APPEND headers ${qs_pch_qt_test})
    endif()
    qs_links_library(gtest ${target} GTest::gtest)
    qs_links_library(gtest_main ${target} GTest::gtest_main)
    if(gtest OR gtest_main)
      list(APPEND headers ${qs_pch_gtest})
    endif()
    qs_links_library(gmock ${target} GTest::gmock)
    qs_links_library(gmock_main ${target} GTest::gmock_main)
    if(gmock OR gmock_main)
      list(APPEND headers ${qs_pch_gmock})
    endif()
    # C files of a mixed target get none.
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()

# Every target of the tree: called once all are defined.
function(qs_precompile_headers_everywhere)
  qs_targets_below(targets ${PROJECT_SOURCE_DIR})
  qs_precompile_headers(${targets})
endfunction()

# Every target defined in DIRECTORY and the folders below it.
function(qs_targets_below out directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    qs_targets_below(below ${subdirectory})
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
