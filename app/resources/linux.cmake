# The program's icon on Linux: the SVG drawn at the sizes window managers ask for, embedded as
# PNG bytes that register themselves with the Qt backend before main() runs.
#
# Run as a script (cmake -P), this file writes the C++ source holding those bytes.
if(CMAKE_SCRIPT_MODE_FILE)
  set(source "// Generated from qj-converter.svg at build time.\n#include \"qt/startup.h\"\n\nnamespace {\n")
  set(registrations "")
  string(REPLACE "|" ";" pngs "${QJ_ICON_PNGS}")
  foreach(png IN LISTS pngs)
    get_filename_component(stem "${png}" NAME_WE)
    string(MAKE_C_IDENTIFIER "${stem}" id)
    file(READ "${png}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
    string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
    string(APPEND source "const unsigned char k_${id}[] = {\n    ${bytes}\n};\n")
    string(APPEND registrations "    ui::qt::RegisterIconImage(k_${id}, sizeof k_${id}) &&\n")
  endforeach()
  string(APPEND source "[[maybe_unused]] const bool kRegistered =\n${registrations}    true;\n\n}  // namespace\n")
  file(WRITE "${QJ_ICON_SOURCE}" "${source}")
  return()
endif()

find_program(QJ_RSVG_CONVERT rsvg-convert REQUIRED)
set(qj_icon_svg ${CMAKE_CURRENT_SOURCE_DIR}/resources/qj-converter.svg)
set(qj_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icon)
set(qj_icon_source ${qj_icon_dir}/icon_images.cpp)
set(qj_icon_pngs "")
set(qj_icon_commands "")
foreach(size 16 32 48 64 128)
  set(png ${qj_icon_dir}/qj-converter-${size}.png)
  list(APPEND qj_icon_pngs ${png})
  list(APPEND qj_icon_commands COMMAND ${QJ_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${qj_icon_svg})
endforeach()
# A list would be split on its way through the command line.
string(REPLACE ";" "|" qj_icon_pngs_arg "${qj_icon_pngs}")
add_custom_command(
  OUTPUT ${qj_icon_source} ${qj_icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${qj_icon_dir}
  ${qj_icon_commands}
  COMMAND ${CMAKE_COMMAND} "-DQJ_ICON_PNGS=${qj_icon_pngs_arg}" -DQJ_ICON_SOURCE=${qj_icon_source}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${qj_icon_svg} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Drawing the program icon"
  VERBATIM)
target_sources(qj-converter PRIVATE ${qj_icon_source})
