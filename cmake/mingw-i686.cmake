# SPDX-License-Identifier: MIT
# Cross build for 32-bit Windows with Debian's mingw-w64 toolchain
# (g++-mingw-w64-i686). Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DIR80_MINGW_PREFIX i686-w64-mingw32)
# The posix thread model: GoogleTest needs the std::mutex that the win32
# model lacks. Everything links statically, so no thread library DLL has to
# travel with dir80.dll.
set(CMAKE_C_COMPILER ${DIR80_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DIR80_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DIR80_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${DIR80_MINGW_PREFIX}-objdump)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${DIR80_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
