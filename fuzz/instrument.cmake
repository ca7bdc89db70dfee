# Included right after project() in a fuzz build (scripts/fuzz passes it as
# CMAKE_PROJECT_INCLUDE), so every C++ compile of the project carries the coverage
# instrumentation while links and CMake's own compiler checks stay plain.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsanitize=fuzzer-no-link>)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsanitize-coverage=trace-pc,trace-cmp>)
endif()
set(QLM_FUZZ_INSTRUMENTED ON)
