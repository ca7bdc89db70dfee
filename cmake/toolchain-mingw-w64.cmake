# Windows x64 from Linux with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix). The posix
# thread model is the one whose libstdc++ has std::thread, std::mutex and friends.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QLM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QLM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QLM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QLM_MINGW_TRIPLE}-windres)
set(PKG_CONFIG_EXECUTABLE ${QLM_MINGW_TRIPLE}-pkg-config CACHE FILEPATH "pkg-config for the target")

# Libraries, headers and packages come from the target's tree only: a Linux library or a
# header under /usr/include must never slip into a Windows program. Header-only libraries
# that Debian ships for Linux alone are offered through folders that hold just them
# (cmake/QlmWindows.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${QLM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the programs import system DLLs only, so a player needs no libstdc++,
# libgcc or winpthread beside them. No link time in the PE header: the same sources give
# the same program on any day.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Test programs and the build-time test listing run under Wine, in a prefix of this build
# folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run --prefix ${CMAKE_BINARY_DIR}/wine)
