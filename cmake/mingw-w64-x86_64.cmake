# Cross build for 64-bit Windows with mingw-w64 (Debian: g++-mingw-w64-x86-64,
# binutils-mingw-w64-x86-64).
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The folder it builds (orvlogon.exe, orvcore.dll, orvcomsg.dll) runs on a Windows machine with
# nothing else installed: the C and C++ runtimes and winpthread are linked in statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORV_MINGW_TRIPLE x86_64-w64-mingw32)

# Debian ships two thread models of the compiler; the posix one gives the full <thread> and
# <mutex> of the standard library. Fall back to the default one where it is missing.
find_program(ORV_MINGW_CXX NAMES ${ORV_MINGW_TRIPLE}-g++-posix ${ORV_MINGW_TRIPLE}-g++ REQUIRED)
find_program(ORV_MINGW_CC NAMES ${ORV_MINGW_TRIPLE}-gcc-posix ${ORV_MINGW_TRIPLE}-gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${ORV_MINGW_CXX})
set(CMAKE_C_COMPILER ${ORV_MINGW_CC})
set(CMAKE_RC_COMPILER ${ORV_MINGW_TRIPLE}-windres)
find_program(ORV_WINDMC ${ORV_MINGW_TRIPLE}-windmc REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${ORV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static makes the linker take libwinpthread.a in place of its import library; the system
# DLLs (kernel32, advapi32, ...) have import libraries only, so they stay dynamic as they must.
set(ORV_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${ORV_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ORV_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ORV_MINGW_STATIC_RUNTIME}")

# Tests built for Windows run through Wine (ctest), by a wrapper that refuses to run outside a
# prefix made for the tests.
get_filename_component(_orv_source_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_orv_source_root}/scripts/wine-run)
