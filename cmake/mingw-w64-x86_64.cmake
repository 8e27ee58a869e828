# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threading flavour).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QJ_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QJ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QJ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QJ_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QJ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests of the cross build run under Wine, all in one prefix of the build tree that the wrapper
# creates on first use (tests/windows deletes it when a test run starts, so each run is fresh).
find_program(QJ_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/bin NO_CMAKE_FIND_ROOT_PATH)
if(QJ_WINE)
  set(QJ_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh --prefix ${QJ_WINE_PREFIX})
endif()
