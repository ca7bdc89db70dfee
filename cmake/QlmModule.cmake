# Helpers that keep each folder's CMakeLists.txt to a few lines.

# The target of a module folder: "model/character" is qlm_model_character.
function(qlm_module_target folder out)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} qlm_${name} PARENT_SCOPE)
endfunction()

# qlm_layer_<target>: the index of the module's layer in QLM_LAYERS (cmake/layers.cmake).
set(rank 0)
foreach(layer IN LISTS QLM_LAYERS)
  string(REPLACE " " ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    qlm_module_target(${folder} target)
    set(qlm_layer_${target} ${rank})
    set(qlm_folder_${target} ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
unset(rank)

# qlm_include_root(<folder> <out>): the include root of the module in src/<folder>, a link
# to each of its headers under the folder's path; <out> is set to the root.
function(qlm_include_root folder out)
  qlm_module_target(${folder} target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(file ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${file} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# qlm_headers_only(<folder>): a module this build leaves out still lends its headers, so
# that a module whose headers only name its types builds; calling into it fails to link.
function(qlm_headers_only folder)
  qlm_module_target(${folder} target)
  qlm_include_root(${folder} root)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${root})
endfunction()

# qlm_module(<name> [PUBLIC deps...] [PRIVATE deps...]): library qlm_<name> from every .cpp
# in this folder (not its sub-folders). Its headers are included as "<folder>/<file>.h"
# through an include root of its own that holds only them, so a module sees the headers of
# the modules it links and no others. PUBLIC is for modules its headers include; other
# libraries are always PRIVATE. A module links only modules of lower layers, or an edge
# the layer table excuses.
function(qlm_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qlm_module(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(target qlm_${name})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT DEFINED qlm_layer_${target} OR NOT qlm_folder_${target} STREQUAL folder)
    message(FATAL_ERROR "qlm_module(${name}): src/${folder} is not in the layer table as ${name}")
  endif()
  foreach(dep IN LISTS ARG_PUBLIC ARG_PRIVATE)
    if(NOT dep MATCHES "^qlm_")
      continue()
    endif()
    if(NOT DEFINED qlm_layer_${dep})
      message(FATAL_ERROR "${target} links ${dep}, which is no module of the layer table")
    endif()
    if(NOT qlm_layer_${dep} LESS qlm_layer_${target}
       AND NOT "${folder} -> ${qlm_folder_${dep}}" IN_LIST QLM_LAYER_EXCEPTIONS)
      message(FATAL_ERROR "${target} links ${dep} of its own or a higher layer")
    endif()
  endforeach()
  foreach(dep IN LISTS ARG_PUBLIC)
    if(NOT dep MATCHES "^qlm_")
      message(FATAL_ERROR "${target}: ${dep} is not one of ours and must be PRIVATE")
    endif()
  endforeach()

  qlm_include_root(${folder} root)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
  endif()
endfunction()

# qlm_tests(<name> [DEPS targets...] [LABELS labels...]): test program qlm_<name>_tests from
# every .cpp in this folder, registered with CTest test by test.
function(qlm_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  foreach(dep IN LISTS ARG_DEPS)
    if(DEFINED qlm_folder_${dep} AND qlm_folder_${dep} IN_LIST QLM_PENDING_MODULES)
      message(FATAL_ERROR "qlm_${name}_tests links ${dep}, which this build leaves out "
                          "(no ${CMAKE_SYSTEM_NAME} backend yet: cmake/QlmWindows.cmake)")
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(qlm_${name}_tests ${sources})
  target_include_directories(qlm_${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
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
  if(CMAKE_CROSSCOMPILING AND "gui" IN_LIST ARG_LABELS)
    set_property(TARGET qlm_${name}_tests PROPERTY CROSSCOMPILING_EMULATOR ${QLM_WINE_RUN_DISPLAY})
  endif()
  gtest_discover_tests(qlm_${name}_tests
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}")
endfunction()

# qlm_embed(<target> <symbol> <file>): links the bytes of <file> into <target>; C++ code
# declares them with QLM_EMBEDDED(<symbol>) from common/embed.h. The object format's
# section directives are a backend file of common.
function(qlm_embed target symbol file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
  if(WIN32)
    set(sections ${CMAKE_SOURCE_DIR}/src/common/windows/embed_section.h)
  else()
    set(sections ${CMAKE_SOURCE_DIR}/src/common/posix/embed_section.h)
  endif()
  file(WRITE ${out}.in
    "// Generated: the bytes of ${file}.\n"
    "#include \"${sections}\"\n"
    "__asm__(QLM_EMBED_SECTION \".balign 16\\n\"\n"
    "        \".global qlm_embed_${symbol}_begin\\nqlm_embed_${symbol}_begin:\\n\"\n"
    "        \".incbin \\\"${file}\\\"\\n\"\n"
    "        \".global qlm_embed_${symbol}_end\\nqlm_embed_${symbol}_end:\\n.byte 0\\n\" QLM_EMBED_SECTION_END);\n")
  configure_file(${out}.in ${out} COPYONLY)
  target_sources(${target} PRIVATE ${out})
  set_property(SOURCE ${out} APPEND PROPERTY OBJECT_DEPENDS ${file})
endfunction()
