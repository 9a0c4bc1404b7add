# Cross-building for Windows x64 on Debian with mingw-w64's POSIX-threads compilers
# (g++-mingw-w64-x86-64-posix), which give std::thread. The C and C++ runtimes are linked
# statically, so that the programs need no DLL beyond those of Windows itself.
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_sondrik_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_sondrik_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_sondrik_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_sondrik_mingw}-windres)
set(CMAKE_MC_COMPILER ${_sondrik_mingw}-windmc)

set(CMAKE_FIND_ROOT_PATH /usr/${_sondrik_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and helper programs built for Windows run under Wine.
find_program(SONDRIK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SONDRIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SONDRIK_WINE})
endif()
