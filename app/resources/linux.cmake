# The program's icon on Linux: the SVG drawn by rsvg-convert at the sizes window managers and
# icon themes ask for, the smaller ones compiled into the program by Qt's resource compiler, where
# the Qt backend finds them under ":/icons".
#
# The same PNGs are installed into the icon theme: the target qj-linux-icons draws them, and
# the variable and global property QJ_LINUX_ICON_PNGS list them (one per size, named
# qj-converter-<size>.png).
find_package(Qt6 REQUIRED COMPONENTS Core)
find_program(QJ_RSVG_CONVERT rsvg-convert REQUIRED)

set(qj_icon_svg ${CMAKE_CURRENT_SOURCE_DIR}/resources/qj-converter.svg)
set(qj_icon_dir ${CMAKE_BINARY_DIR}/app/icon)
set(QJ_LINUX_ICON_PNGS "")
set(qj_window_icon_pngs "")
foreach(size 16 32 48 64 128 256)
  set(png ${qj_icon_dir}/qj-converter-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qj_icon_dir}
    COMMAND ${QJ_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${qj_icon_svg}
    DEPENDS ${qj_icon_svg}
    COMMENT "Drawing the program icon at ${size} pixels"
    VERBATIM)
  list(APPEND QJ_LINUX_ICON_PNGS ${png})
  # The window's own icon (_NET_WM_ICON) stops at 64 pixels, the most task bars and window
  # switchers draw from it; larger ones come from the icon theme through the desktop entry. The
  # window manager reads the whole property before it maps the window, and the two larger sizes
  # would be 320 KiB of it, which held the first paint back by several milliseconds.
  if(size LESS_EQUAL 64)
    list(APPEND qj_window_icon_pngs ${png})
  endif()
endforeach()
set_property(GLOBAL PROPERTY QJ_LINUX_ICON_PNGS ${QJ_LINUX_ICON_PNGS})

add_custom_target(qj-linux-icons DEPENDS ${QJ_LINUX_ICON_PNGS})
# The pictures are drawn once, by that target, before the resource compiler reads them.
add_dependencies(qj-converter qj-linux-icons)
qt_add_resources(qj-converter qj_icons
  PREFIX /icons
  BASE ${qj_icon_dir}
  FILES ${qj_window_icon_pngs})
