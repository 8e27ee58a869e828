# GoogleTest for both builds. The Linux build uses Debian's libgtest; the cross build compiles
# Debian's googletest sources with the MinGW compiler so the test .exe files are self-contained.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)  # googletest 1.12 defines the alias itself
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()

# qj_add_gtest(NAME src...) builds one GoogleTest executable and registers it as one CTest test.
# Under the cross build CTest runs it through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
function(qj_add_gtest name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest_main qj_warnings)
  if(CMAKE_CROSSCOMPILING)
    target_link_options(${name} PRIVATE -static)
  endif()
  add_test(NAME ${name} COMMAND ${name})
endfunction()
