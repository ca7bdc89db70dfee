# cmake -DSOURCE_DIR=<tree> -DLAYERS_FILE=<table> [-DEXPECT=<regex>] -P expect_check.cmake
# Runs the layering check; with EXPECT it must fail with a message that matches, without
# it must pass.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DLAYERS_FILE=${LAYERS_FILE}
                        -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_layers.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(NOT DEFINED EXPECT)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the check failed on a sound tree:\n${text}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "the check passed, expected a failure matching: ${EXPECT}\n${text}")
elseif(NOT text MATCHES "${EXPECT}")
  message(FATAL_ERROR "the check failed, but not with: ${EXPECT}\n${text}")
endif()
