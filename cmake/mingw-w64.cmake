# What both Windows toolchains share: Debian's MinGW-w64 compilers of the posix threading flavour
# for the processor the including toolchain file names, and its libraries as the only root.
set(CMAKE_SYSTEM_NAME Windows)
set(QJ_MINGW_PREFIX ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${QJ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QJ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QJ_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QJ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
