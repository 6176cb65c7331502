# ccache (CCACHE_BASEDIR in the presets) makes the paths in a compile command
# relative, so a clone in another folder reuses the objects of this one; a
# definition's value is not rewritten, so a path in one makes every unit of
# that target miss there. Qt Test puts the test's build and source folders
# into QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR, which only
# QFINDTESTDATA reads, and no test of ours does: they are dropped.
function(quenvaro_drop_test_folders)
  if(NOT TARGET Qt6::Test)
    return()
  endif()
  get_target_property(definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
  set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${definitions}")
endfunction()
# At the end of the top directory, once Qt is found.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quenvaro_drop_test_folders)
