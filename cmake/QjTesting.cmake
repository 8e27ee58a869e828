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
  set(QJ_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/support/wine-run.sh)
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

# Labels say what a test needs, so that `ctest -L`/`-LE` run a part: `x11` (a private X server),
# `wine` (the build's Wine prefix), `root` (mounts small volumes or builds a Debian root; without
# root those cases are skipped), `wayland` (a headless Wayland compositor of its own), `release`
# (the release in dist/, ctest --preset release).

# qj_add_wine_test(<name> COMMAND <command...> [TIMEOUT <s>] [LABELS <label>...]) registers a test
# that runs programs in the build's Wine prefix: it needs the prefix made first and takes the
# prefix for itself. COMMAND is as for add_test: a target name first runs the .exe through the
# emulator.
function(qj_add_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "COMMAND;LABELS")
  if(NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: qj_add_wine_test(<name> COMMAND <command...> [TIMEOUT <s>] [LABELS <label>...])")
  endif()
  if(NOT QJ_WINE)
    return()
  endif()
  _qj_add_wine_fixture()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set(labels wine ${arg_LABELS})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}"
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
    FIXTURES_SETUP qj_wine_prefix RESOURCE_LOCK qj_wine_prefix TIMEOUT 300 LABELS wine)
  set_tests_properties(wine_prefix_stop PROPERTIES
    FIXTURES_CLEANUP qj_wine_prefix RESOURCE_LOCK qj_wine_prefix TIMEOUT 60 LABELS wine)
endfunction()

# qj_add_gtest(<name> <source>... [LABELS <label>...] [ENVIRONMENT <var=value>...] [TIMEOUT <s>])
# builds one GoogleTest executable and registers each of its cases as a CTest test of its own,
# named Suite.Case; under the cross build they run under Wine.
function(qj_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LABELS;ENVIRONMENT")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE GTest::gtest_main qj_warnings)
  if(CMAKE_CROSSCOMPILING)
    target_link_options(${name} PRIVATE -static)
    if(NOT QJ_WINE)
      return()
    endif()
  endif()
  # A keyword is passed only with its value: an empty one is a policy question (CMP0174).
  set(timeout)
  if(arg_TIMEOUT)
    set(timeout TIMEOUT ${arg_TIMEOUT})
  endif()
  qj_discover_gtests(${name} LABELS ${arg_LABELS} ENVIRONMENT ${arg_ENVIRONMENT} ${timeout})
endfunction()

# qj_discover_gtests(<target> [PREFIX <p>] [FILTER <gtest filter>] [LABELS ...] [ENVIRONMENT ...]
#                    [TIMEOUT <s>])
# registers the cases of a GoogleTest executable (those FILTER selects, named PREFIX Suite.Case).
# The cases are listed when CTest starts (the executable is asked again once it changes), since
# under the cross build only Wine can ask it, and Wine may not be there at build time.
function(qj_discover_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;FILTER;TIMEOUT" "LABELS;ENVIRONMENT")
  set(labels ${arg_LABELS})
  set(environment ${arg_ENVIRONMENT} ${QJ_SANITIZER_ENVIRONMENT})
  set(single_valued)
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels wine)
    # The first listing may have to make the prefix (wine-run.sh does, under its lock).
    set(discovery_timeout 600)
    _qj_add_wine_fixture()
    list(APPEND single_valued FIXTURES_REQUIRED qj_wine_prefix RESOURCE_LOCK qj_wine_prefix)
  else()
    set(discovery_timeout 60)
  endif()
  if(arg_TIMEOUT)
    list(APPEND single_valued TIMEOUT ${arg_TIMEOUT})
  endif()
  set(filter)
  if(arg_FILTER)
    set(filter TEST_FILTER ${arg_FILTER})
  endif()
  string(MAKE_C_IDENTIFIER "${arg_PREFIX}${target}_cases" list)
  include(GoogleTest)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout} NO_PRETTY_VALUES
    TEST_PREFIX "${arg_PREFIX}" ${filter} TEST_LIST ${list} PROPERTIES ${single_valued})
  # gtest_discover_tests flattens list-valued properties, so labels and the environment are set
  # by a script of our own that CTest reads after the cases are listed. A test program that
  # lists no case at all fails instead of passing unseen.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${list}_properties.cmake)
  set(none_found "${arg_PREFIX}${target}_lists_no_case")
  file(CONFIGURE OUTPUT ${script} @ONLY CONTENT [=[
if(NOT @list@)
  add_test([==[@none_found@]==] false)
else()
  set_tests_properties(${@list@} PROPERTIES
    LABELS [==[@labels@]==] ENVIRONMENT [==[@environment@]==])
endif()
]=])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# The window's expected layout (tests/common/expected-layout.txt) as a C++ header for the tests
# that include "tests/common/expected_layout.h": link qj_expected_layout.
find_program(QJ_PYTHON3 NAMES python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(_qj_layout_header ${CMAKE_BINARY_DIR}/generated/tests/common/expected_layout.h)
add_custom_command(OUTPUT ${_qj_layout_header}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/tests/common
  COMMAND ${QJ_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/support/expected_layout.py
          ${PROJECT_SOURCE_DIR}/tests/common/expected-layout.txt ${_qj_layout_header}
  DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/expected_layout.py
          ${PROJECT_SOURCE_DIR}/tests/common/expected-layout.txt
  COMMENT "The expected layout as a header")
add_custom_target(qj_expected_layout_header DEPENDS ${_qj_layout_header})
add_library(qj_expected_layout INTERFACE)
target_include_directories(qj_expected_layout INTERFACE ${CMAKE_BINARY_DIR}/generated)
add_dependencies(qj_expected_layout qj_expected_layout_header)
