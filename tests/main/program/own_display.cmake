# Read by CTest after the discovered tests of this folder (its TEST_INCLUDE_FILES). The
# display: see CMakeLists.txt. Alone: a prefix's Wine programs share one foreground
# window, to which Wine gives the keys of every display, so another test's window could
# take the launcher's Escape.
if(qlm_main_program_tests_TESTS)
  set_tests_properties(${qlm_main_program_tests_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION "DISPLAY=unset:"
                       RUN_SERIAL TRUE)
endif()
