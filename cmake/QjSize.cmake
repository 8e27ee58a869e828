# Size of the Windows executables: unused functions and data are left out of the link, and the
# bench-size target reports what takes the room in each release exe.
if(NOT WIN32)
  return()
endif()

# Every function and object in its own section, so that the linker drops what nothing uses.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)
# Smallest code (g++ 12): for the compile and for the code generated at link time.
add_compile_options($<$<CONFIG:MinSizeRel>:-Oz>)
add_link_options($<$<CONFIG:MinSizeRel>:-Oz>)
# The program runs on one thread: a function-local static needs no lock around its
# initialisation, and without the lock the library's guard functions stay out of the link.
add_compile_options(-fno-threadsafe-statics)
# The release presets also optimise across the whole program at link time
# (CMAKE_INTERPROCEDURAL_OPTIMIZATION), about 10 KB less in each exe. The test builds do not:
# g++ 12 stops with an internal error optimising the test programs at link time.

# Budget of each release exe; tests/release checks it.
set(QJ_EXE_SIZE_BUDGET 153600 CACHE STRING "Largest allowed size of qj-converter.exe in bytes")

# Run after the program is linked with a map: cmake --build --preset release-windows --target bench-size
function(qj_add_size_bench target)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE -Wl,-Map=${map})
  find_program(QJ_SIZE_OBJDUMP NAMES ${QJ_MINGW_PREFIX}-objdump objdump)
  add_custom_target(bench-size
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/QjSizeReport.sh ${QJ_SIZE_OBJDUMP} $<TARGET_FILE:${target}>
            ${map} ${QJ_EXE_SIZE_BUDGET}
    DEPENDS ${target}
    COMMENT "What takes the room in ${target}"
    VERBATIM)
endfunction()
