# Cross-building the Windows programs with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The programs are linked statically: no libstdc++, libgcc or winpthread DLL
# goes with them, only Windows' own are needed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PARMPATCH_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PARMPATCH_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PARMPATCH_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PARMPATCH_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PARMPATCH_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
