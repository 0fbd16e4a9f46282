# GoogleTest for the Windows trees. It is packaged for Linux only; Debian's googletest package ships
# its sources, which are built here with the cross compiler. Its own warnings are not ours to turn
# into errors. Included once per tree that builds Windows tests.
set(QS_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
if(NOT EXISTS ${QS_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${QS_GOOGLETEST_SOURCE_DIR}. "
    "Install them with: apt-get install googletest")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
get_directory_property(qs_saved_options COMPILE_OPTIONS)
set(qs_gtest_options ${qs_saved_options})
list(REMOVE_ITEM qs_gtest_options -Werror)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${qs_gtest_options}")
add_subdirectory(${QS_GOOGLETEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${qs_saved_options}")
