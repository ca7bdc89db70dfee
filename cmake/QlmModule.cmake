# Helpers that keep each folder's CMakeLists.txt to a few lines.

# qlm_module(<name> [DEPS targets...]): library qlm_<name> from every .cpp in this folder
# (not its sub-folders); headers are included as "<folder>/<file>.h" from src/.
function(qlm_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(qlm_${name} STATIC ${sources})
    target_include_directories(qlm_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(qlm_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(qlm_${name} INTERFACE)
    target_include_directories(qlm_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(qlm_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qlm_tests(<name> [DEPS targets...] [LABELS labels...]): test program qlm_<name>_tests from
# every .cpp in this folder, registered with CTest test by test.
function(qlm_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(qlm_${name}_tests ${sources})
  target_include_directories(qlm_${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(qlm_${name}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(qlm_${name}_tests PRIVATE
    QLM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QLM_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # One label that names them all ("hub-threads"): a list does not survive test discovery,
  # and ctest -L takes a regular expression, so -L threads still selects these tests.
  list(JOIN ARG_LABELS "-" extra)
  set(labels ${name})
  if(extra)
    set(labels "${name}-${extra}")
  endif()
  gtest_discover_tests(qlm_${name}_tests
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}")
endfunction()

# qlm_embed(<target> <symbol> <file>): links the bytes of <file> into <target>; C++ code
# declares them with QLM_EMBEDDED(<symbol>) from common/embed.h.
function(qlm_embed target symbol file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
  file(WRITE ${out}.in
    "// Generated: the bytes of ${file}.\n"
    "#include \"common/embed.h\"\n"
    "__asm__(\".section .rodata\\n.balign 16\\n\"\n"
    "        \".global qlm_embed_${symbol}_begin\\nqlm_embed_${symbol}_begin:\\n\"\n"
    "        \".incbin \\\"${file}\\\"\\n\"\n"
    "        \".global qlm_embed_${symbol}_end\\nqlm_embed_${symbol}_end:\\n.byte 0\\n.previous\\n\");\n")
  configure_file(${out}.in ${out} COPYONLY)
  target_sources(${target} PRIVATE ${out})
  set_property(SOURCE ${out} APPEND PROPERTY OBJECT_DEPENDS ${file})
endfunction()
