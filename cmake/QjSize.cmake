# Size of the Windows executables: unused functions and data are left out of the link, the
# program's own code is built without what it does not need, every build checks its link map for
# the library code the program replaces, and the release builds check the size budget.

# The program's own code (not the tests'): qj_program_code(target...).
function(qj_program_code)
  if(NOT WIN32)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    # The program runs on one thread: a function-local static needs no lock around its
    # initialisation, and without the lock the library's guard functions stay out of the link.
    # The tests keep the lock: some of them start threads.
    target_compile_options(${target} PRIVATE -fno-threadsafe-statics
      "SHELL:-include ${PROJECT_SOURCE_DIR}/platform/win32/string_instances.h")
  endforeach()
endfunction()

if(NOT WIN32)
  return()
endif()

# Every function and object in its own section, so that the linker drops what nothing uses.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)
# Smallest code (g++ 12): for the compile and for the code generated at link time.
add_compile_options($<$<CONFIG:MinSizeRel>:-Oz>)
add_link_options($<$<CONFIG:MinSizeRel>:-Oz>)
# The release presets also optimise across the whole program at link time
# (CMAKE_INTERPROCEDURAL_OPTIMIZATION), about 10 KB less in each exe. The test builds do not:
# g++ 12 stops with an internal error optimising the test programs at link time.

# The checks below are tests of every Windows build, the release builds' (which build no other
# tests) included: ctest --preset release-windows.
enable_testing()
set(QJ_SIZE_CHECK ${PROJECT_SOURCE_DIR}/tests/release/windows-exe-size.sh)

# Every Windows build links the program with a map. The link-map check fails when an archive
# member the program replaces was linked: with optimisation at link time the program's own
# definition does not stop that, and nothing else would say so. bench-size (run it after a
# release build: cmake --build --preset release-windows --target bench-size) tells what takes
# the room.
function(qj_add_size_checks target)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE -Wl,-Map=${map})
  find_program(QJ_SIZE_OBJDUMP NAMES ${QJ_MINGW_PREFIX}-objdump objdump)
  add_test(NAME windows_link_map
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/QjLinkMapCheck.sh ${map})
  # Only the release build's size counts: the test builds are not optimised at link time.
  if(CMAKE_INTERPROCEDURAL_OPTIMIZATION)
    add_test(NAME windows_exe_size COMMAND ${QJ_SIZE_CHECK} $<TARGET_FILE:${target}>)
  endif()
  add_custom_target(bench-size
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/QjSizeReport.sh ${QJ_SIZE_OBJDUMP} $<TARGET_FILE:${target}>
            ${map} ${QJ_SIZE_CHECK}
    DEPENDS ${target}
    COMMENT "What takes the room in ${target}"
    VERBATIM)
endfunction()
