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

# MinGW g++ 16 at -Os/-Oz in C++20 calls the unified (C4) variant of constructors such as
# std::string's move constructor, which its libstdc++.a does not define. Not decloning makes it
# call the complete-object variant the library has. Older compilers need nothing.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion OUTPUT_VARIABLE QJ_MINGW_GXX_VERSION
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(QJ_MINGW_GXX_VERSION VERSION_GREATER_EQUAL 16)
  string(APPEND CMAKE_CXX_FLAGS_INIT " -fno-declone-ctor-dtor")
endif()
