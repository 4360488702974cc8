# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the POSIX
# thread model, so std::thread and std::mutex work). Only the serial layer builds this way
# (PM_SERIAL_ONLY): Qt for MinGW is not packaged in Debian.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DPM_SERIAL_ONLY=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run under Wine without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
