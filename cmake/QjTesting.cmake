# GoogleTest for both builds, and how the tests of the cross build run under Wine. The Linux build
# uses Debian's libgtest; the cross build compiles Debian's googletest sources with the MinGW
# compiler so the test .exe files are self-contained.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)  # googletest 1.12 defines the alias itself
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()

# Wine for the cross build: the `wine` loader (Debian package wine), which runs 64-bit programs and,
# with wine32:i386 installed, 32-bit ones under WoW64, all in one 64-bit prefix of the build tree.
# The prefix is made by the test `wine_prefix` (a CTest fixture) and reused by later runs; every
# test that runs a program in it holds a lock on it, so `ctest -j` runs them one at a time.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(QJ_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  find_program(QJ_WINE NAMES wine NO_CMAKE_FIND_ROOT_PATH)
  if(QJ_WINE AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT EXISTS /usr/lib/wine/wine)
    set(QJ_WINE_MISSING "Wine's 32-bit loader (Debian package wine32:i386)")
  elseif(NOT QJ_WINE)
    set(QJ_WINE_MISSING "Wine (Debian package wine)")
  endif()
  if(QJ_WINE_MISSING)
    # CI must not pass by leaving the Windows tests out.
    if(QJ_WERROR)
      message(FATAL_ERROR "${QJ_WINE_MISSING} is not installed: the Windows tests cannot run")
    endif()
    message(WARNING "${QJ_WINE_MISSING} is not installed: the Windows tests that run programs are left out")
    set(QJ_WINE "")
  else()
    set(QJ_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    # add_test(COMMAND <target>) of every executable made from here on runs through it.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QJ_WINE_RUN} --prefix ${QJ_WINE_PREFIX})
  endif()
endif()

# qj_add_wine_test(<name> COMMAND <command...> [TIMEOUT <s>]) registers a test that runs programs
# in the build's Wine prefix: it needs the prefix made first and takes the prefix for itself.
# COMMAND is as for add_test: a target name first runs the .exe through the emulator.
function(qj_add_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "COMMAND")
  if(NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: qj_add_wine_test(<name> COMMAND <command...> [TIMEOUT <s>])")
  endif()
  if(NOT QJ_WINE)
    return()
  endif()
  _qj_add_wine_fixture()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED qj_wine_prefix RESOURCE_LOCK qj_wine_prefix)
  if(arg_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()

# The setup and cleanup tests of the prefix, registered once, in the directory of the first Wine
# test. Setup makes the prefix when it is missing, empties its temporary folders and puts it
# back to 96 DPI; cleanup stops its server so that nothing of Wine outlives the run.
function(_qj_add_wine_fixture)
  get_property(done GLOBAL PROPERTY _qj_wine_fixture)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY _qj_wine_fixture TRUE)
  add_test(NAME wine_prefix COMMAND ${QJ_WINE_RUN} --prefix ${QJ_WINE_PREFIX} --setup)
  add_test(NAME wine_prefix_stop COMMAND ${QJ_WINE_RUN} --prefix ${QJ_WINE_PREFIX} --stop)
  set_tests_properties(wine_prefix PROPERTIES
    FIXTURES_SETUP qj_wine_prefix RESOURCE_LOCK qj_wine_prefix TIMEOUT 300)
  set_tests_properties(wine_prefix_stop PROPERTIES
    FIXTURES_CLEANUP qj_wine_prefix RESOURCE_LOCK qj_wine_prefix TIMEOUT 60)
endfunction()

# qj_add_gtest(NAME src...) builds one GoogleTest executable and registers it as one CTest test;
# under the cross build it runs under Wine.
function(qj_add_gtest name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest_main qj_warnings)
  if(CMAKE_CROSSCOMPILING)
    target_link_options(${name} PRIVATE -static)
    qj_add_wine_test(${name} COMMAND ${name})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
endfunction()
