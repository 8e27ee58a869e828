# Reproducible builds: the same sources give the same bytes, whatever folder they are built in
# and whenever. scripts/release.sh also sets SOURCE_DATE_EPOCH to the last commit's time, which
# the archives, the installer and the Debian package are dated from.

# Paths of the build machine do not reach the binaries (assertions, debug information).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_BINARY_DIR}" qj_binary_dir_inside)
if(NOT qj_binary_dir_inside)
  add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()

# A PE file carries its link time unless told not to.
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
