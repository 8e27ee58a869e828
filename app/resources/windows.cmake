# Packaging of qj-converter.exe: a GUI program with wide-character start-up, linked statically so
# that it imports nothing but system DLLs, with its icon, manifest and version in its resources.
# The icon is drawn from the same SVG as the Linux build's at build time.
find_program(QJ_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QJ_IMAGEMAGICK NAMES magick convert REQUIRED)

set(qj_icon_svg ${CMAKE_CURRENT_SOURCE_DIR}/resources/qj-converter.svg)
set(qj_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icon)
set(qj_icon_sizes 16 20 24 32 40 48 64 256)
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

# Windows wants the small sizes as bitmaps and takes the 256 one as PNG; ImageMagick writes both.
set(qj_icon_ico ${qj_icon_dir}/qj-converter.ico)
add_custom_command(
  OUTPUT ${qj_icon_ico}
  COMMAND ${QJ_IMAGEMAGICK} ${qj_icon_pngs} ${qj_icon_ico}
  DEPENDS ${qj_icon_pngs}
  COMMENT "Assembling qj-converter.ico"
  VERBATIM)
set(qj_icon_png ${CMAKE_CURRENT_BINARY_DIR}/qj-converter.png)
add_custom_command(
  OUTPUT ${qj_icon_png}
  COMMAND ${CMAKE_COMMAND} -E copy ${qj_icon_dir}/qj-converter-256.png ${qj_icon_png}
  DEPENDS ${qj_icon_dir}/qj-converter-256.png
  VERBATIM)
add_custom_target(qj-converter-icon DEPENDS ${qj_icon_ico} ${qj_icon_png})

enable_language(RC)
set(qj_rc ${CMAKE_CURRENT_SOURCE_DIR}/resources/qj-converter.rc)
set_source_files_properties(${qj_rc} PROPERTIES
  OBJECT_DEPENDS "${qj_icon_ico};${CMAKE_CURRENT_SOURCE_DIR}/resources/qj-converter.manifest"
  INCLUDE_DIRECTORIES "${qj_icon_dir};${CMAKE_CURRENT_SOURCE_DIR}/resources")
target_sources(qj-converter PRIVATE ${qj_rc})
add_dependencies(qj-converter qj-converter-icon)
target_compile_definitions(qj-converter PRIVATE
  QJ_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} QJ_VERSION_MINOR=${PROJECT_VERSION_MINOR})

set_target_properties(qj-converter PROPERTIES WIN32_EXECUTABLE TRUE OUTPUT_NAME qj-converter)
target_link_options(qj-converter PRIVATE -municode -static -s)
