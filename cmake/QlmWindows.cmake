# What a Windows build (cmake/toolchain-mingw-w64.cmake) holds and what it gets in place
# of the Linux packages it cannot use.

# Modules that have no Windows backend yet, and so are not in a Windows build (each only
# lends its headers: qlm_headers_only). A module leaves this list when its Windows files
# come; one above it can leave once nothing it calls into is listed here.
set(QLM_WINDOWS_PENDING_MODULES)

# Test folders whose programs run under Wine in a Windows build (ctest --preset windows):
# they use no POSIX call and link no module listed above (qlm_tests refuses that by name).
# Programs labelled gui run with a display of their own.
set(QLM_WINDOWS_TESTS
  support
  toolchain
  common
  platform
  codec
  crypto
  net
  mesh
  appearance
  settings
  hub
  signin
  updates
  face
  character
  shell
  main
  main/idle
  main/program
  main/resume
  main/workers
  screen
  screen/gui
  game
  studio)

# Icons, the manifest and version information are resources (windres).
enable_language(RC)

# The Wine runner (cmake/wine-run) as a command, and as one for programs that draw: those
# get a display of their own when the caller has none.
set(QLM_WINE_RUN ${CMAKE_CROSSCOMPILING_EMULATOR})
set(QLM_WINE_RUN_DISPLAY ${CMAKE_CROSSCOMPILING_EMULATOR} --display)

# qlm_cross_headers(<target> <dir>...): header-only Linux packages for the target compiler.
# Each <dir> under /usr/include is linked into an include root of its own, so that nothing
# else of /usr/include is ever seen by a Windows compile.
function(qlm_cross_headers target)
  set(root ${CMAKE_BINARY_DIR}/cross-include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS /usr/include/${dir})
      message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/packages.txt)")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${root})
endfunction()

# nlohmann/json is header-only; find_package(nlohmann_json) finds this target first.
qlm_cross_headers(qlm_cross_nlohmann_json nlohmann)
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config.cmake
  "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
  "  add_library(nlohmann_json::nlohmann_json ALIAS qlm_cross_nlohmann_json)\n"
  "endif()\n")

# GoogleTest from Debian's sources (package googletest), built by the target compiler.
set(QLM_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
if(NOT EXISTS ${QLM_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${QLM_GOOGLETEST_SOURCE} (package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QLM_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(library gtest gtest_main gmock gmock_main)
  # Their code is not ours: our warning flags must not stop the build on it.
  target_compile_options(${library} PRIVATE -w)
endforeach()
