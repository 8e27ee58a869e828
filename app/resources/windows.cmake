# Packaging of qj-converter.exe: a GUI program with wide-character start-up, linked statically so
# that it imports nothing but system DLLs, with its icon, manifest and version in its resources.
# The icon is drawn from the same SVG as the Linux build's at build time.
find_program(QJ_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QJ_PYTHON NAMES python3 python REQUIRED)

set(qj_icon_svg ${CMAKE_CURRENT_SOURCE_DIR}/resources/qj-converter.svg)
set(qj_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icon)
# The sizes Windows picks at 100 to 150 percent scaling for title bars, task bar and Explorer,
# and the large one it scales down from for the rest (64 at 200 percent among them).
set(qj_icon_sizes 16 20 24 32 40 48 256)
set(qj_icon_pngs)
foreach(size IN LISTS qj_icon_sizes)
  set(png ${qj_icon_dir}/qj-converter-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qj_icon_dir}
    COMMAND ${QJ_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${qj_icon_svg}
    DEPENDS ${qj_icon_svg}
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND qj_icon_pngs ${png})
endforeach()

# Every image stays PNG inside the .ico (Windows Vista and later read that in any size): as
# bitmaps the same seven sizes would take three times the room in the executable.
set(qj_icon_ico ${qj_icon_dir}/qj-converter.ico)
set(qj_png_icon ${CMAKE_CURRENT_SOURCE_DIR}/resources/png-icon.py)
add_custom_command(
  OUTPUT ${qj_icon_ico}
  COMMAND ${QJ_PYTHON} ${qj_png_icon} ${qj_icon_ico} ${qj_icon_pngs}
  DEPENDS ${qj_icon_pngs} ${qj_png_icon}
  COMMENT "Assembling qj-converter.ico"
  VERBATIM)
add_custom_target(qj-converter-icon DEPENDS ${qj_icon_ico})

# The manifest names the processor the executable is built for.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(qj_manifest_arch amd64)
else()
  set(qj_manifest_arch x86)
endif()
configure_file(resources/qj-converter.manifest.in ${qj_icon_dir}/qj-converter.manifest @ONLY)

# The version resource's texts: the project's name, maker and version, and the copyright line
# of the licence the program ships with.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE qj_copyright REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT qj_copyright)
  message(FATAL_ERROR "LICENSE has no Copyright line")
endif()
file(CONFIGURE OUTPUT ${qj_icon_dir}/qj-product.h CONTENT "\
#define QJ_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}
#define QJ_VERSION_MINOR ${PROJECT_VERSION_MINOR}
#define QJ_VERSION_TEXT \"${PROJECT_VERSION}\"
#define QJ_PRODUCT_NAME \"${QJ_PRODUCT_NAME}\"
#define QJ_MAKER \"${QJ_MAKER}\"
#define QJ_COPYRIGHT \"${qj_copyright}\"
")

# The installer's texts from the same variables (scripts/release.sh hands this file to makensis).
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/product.nsh.in
               ${CMAKE_BINARY_DIR}/packaging/product.nsh @ONLY)

enable_language(RC)
set(qj_rc ${CMAKE_CURRENT_SOURCE_DIR}/resources/qj-converter.rc)
set_source_files_properties(${qj_rc} PROPERTIES
  OBJECT_DEPENDS "${qj_icon_ico};${qj_icon_dir}/qj-converter.manifest;${qj_icon_dir}/qj-product.h"
  INCLUDE_DIRECTORIES "${qj_icon_dir}")
target_sources(qj-converter PRIVATE ${qj_rc})
add_dependencies(qj-converter qj-converter-icon)

set_target_properties(qj-converter PROPERTIES WIN32_EXECUTABLE TRUE OUTPUT_NAME qj-converter)
target_link_options(qj-converter PRIVATE -municode -static -s)

# The link-map check of every build, the size budget of the release and the bench-size report.
qj_add_size_checks(qj-converter)
