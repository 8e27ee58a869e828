# The Linux program as a desktop program: what `cmake --install` puts where (GNUInstallDirs), and
# the .deb CPack makes from it. The version is the project's; the release date is the changelog's.
set(QJ_APP_ID org.qjconverter.qjconverter)
set(QJ_PACKAGE_NAME qj-converter)
set(QJ_PACKAGE_RELEASE 1)  # the Debian revision of this version's package
set(QJ_PACKAGE_MAINTAINER "${QJ_MAKER} <maintainers@users.noreply.c-seed-7bca2115.example>")

include(GNUInstallDirs)
# GNUInstallDirs names the documentation folder after the CMake project (qj_converter); Debian
# wants it named after the package. Qt's CMake files include GNUInstallDirs first, so its cache
# entry is already set: this shadows it.
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QJ_PACKAGE_NAME})

set(qj_linux_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
set(qj_packaging_dir ${CMAKE_BINARY_DIR}/packaging)

# The changelog's newest entry must be this version's package; its date is the release date.
file(STRINGS ${qj_linux_dir}/changelog qj_changelog)
list(GET qj_changelog 0 qj_changelog_head)
if(NOT qj_changelog_head MATCHES "^${QJ_PACKAGE_NAME} \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/linux/changelog: no entry at the top")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL "${PROJECT_VERSION}-${QJ_PACKAGE_RELEASE}")
  message(FATAL_ERROR "packaging/linux/changelog starts with ${CMAKE_MATCH_1}, the package is "
                      "${PROJECT_VERSION}-${QJ_PACKAGE_RELEASE}: add an entry")
endif()
foreach(line IN LISTS qj_changelog)
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(qj_day ${CMAKE_MATCH_1})
    set(qj_month_name ${CMAKE_MATCH_2})
    set(qj_year ${CMAKE_MATCH_3})
    break()
  endif()
endforeach()
if(NOT DEFINED qj_year)
  message(FATAL_ERROR "packaging/linux/changelog: the newest entry has no trailer line")
endif()
set(qj_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND qj_months ${qj_month_name} qj_month)
if(qj_month LESS 0)
  message(FATAL_ERROR "packaging/linux/changelog: no month ${qj_month_name}")
endif()
math(EXPR qj_month "${qj_month} + 1")
if(qj_month LESS 10)
  string(PREPEND qj_month 0)
endif()
if(qj_day LESS 10)
  string(PREPEND qj_day 0)
endif()
set(QJ_RELEASE_DATE ${qj_year}-${qj_month}-${qj_day})

# The name, maker and summary in both come from the top-level CMakeLists.txt.
configure_file(${qj_linux_dir}/${QJ_APP_ID}.metainfo.xml.in
               ${qj_packaging_dir}/${QJ_APP_ID}.metainfo.xml @ONLY)
configure_file(${qj_linux_dir}/${QJ_APP_ID}.desktop.in ${qj_packaging_dir}/${QJ_APP_ID}.desktop @ONLY)
configure_file(${qj_linux_dir}/qj-converter.1.in ${qj_packaging_dir}/qj-converter.1 @ONLY)

# Compressed as Debian does it: best compression, no name or time stamp inside.
find_program(QJ_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${qj_packaging_dir}/qj-converter.1.gz
  COMMAND ${QJ_GZIP} -9nc ${qj_packaging_dir}/qj-converter.1 > ${qj_packaging_dir}/qj-converter.1.gz
  DEPENDS ${qj_packaging_dir}/qj-converter.1
  VERBATIM)
# The program's own changelog and the package's (Debian's format): a package whose version has a
# Debian revision carries both.
add_custom_command(
  OUTPUT ${qj_packaging_dir}/changelog.gz
  COMMAND ${QJ_GZIP} -9nc ${qj_linux_dir}/NEWS > ${qj_packaging_dir}/changelog.gz
  DEPENDS ${qj_linux_dir}/NEWS
  VERBATIM)
add_custom_command(
  OUTPUT ${qj_packaging_dir}/changelog.Debian.gz
  COMMAND ${QJ_GZIP} -9nc ${qj_linux_dir}/changelog > ${qj_packaging_dir}/changelog.Debian.gz
  DEPENDS ${qj_linux_dir}/changelog
  VERBATIM)

# The icon theme's sizes: the same pictures the program carries (app/resources/linux.cmake).
set(qj_icon_svg ${PROJECT_SOURCE_DIR}/app/resources/qj-converter.svg)
get_property(qj_icon_pngs GLOBAL PROPERTY QJ_LINUX_ICON_PNGS)

add_custom_target(qj-packaging-files ALL
  DEPENDS ${qj_packaging_dir}/qj-converter.1.gz ${qj_packaging_dir}/changelog.gz
          ${qj_packaging_dir}/changelog.Debian.gz)
add_dependencies(qj-packaging-files qj-linux-icons)

# Hardening: relocations read-only after start-up, every symbol bound at start, and the C
# library's checked variants of the string and memory functions in optimized builds.
target_link_options(qj-converter PRIVATE -Wl,-z,relro,-z,now)
foreach(target qj-converter qj_app qj_platform qj_platform_entry samples)
  target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endforeach()

install(TARGETS qj-converter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (CPack's, `cmake --install --strip`) also drops what Debian's own stripping
# drops: the compiler's notes.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/qj-converter\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${qj_packaging_dir}/${QJ_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${qj_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QJ_APP_ID}.svg)
foreach(png IN LISTS qj_icon_pngs)
  string(REGEX REPLACE ".*-([0-9]+)\\.png$" "\\1" size "${png}")
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${QJ_APP_ID}.png)
endforeach()
install(FILES ${qj_packaging_dir}/${QJ_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${qj_packaging_dir}/qj-converter.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The lintian overrides, and those that only the build machine's AppStream 1.0 makes necessary.
file(READ ${qj_linux_dir}/lintian-overrides qj_overrides)
find_program(QJ_APPSTREAMCLI appstreamcli)
if(QJ_APPSTREAMCLI)
  execute_process(COMMAND ${QJ_APPSTREAMCLI} --version OUTPUT_VARIABLE qj_appstream_version)
  string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" qj_appstream_version "${qj_appstream_version}")
  if(qj_appstream_version VERSION_GREATER_EQUAL 1.0)
    file(READ ${qj_linux_dir}/lintian-overrides-appstream-1.0 qj_more_overrides)
    string(APPEND qj_overrides "${qj_more_overrides}")
  endif()
endif()
file(CONFIGURE OUTPUT ${qj_packaging_dir}/lintian-overrides CONTENT "${qj_overrides}" @ONLY)
install(FILES ${qj_packaging_dir}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${QJ_PACKAGE_NAME})
install(FILES ${qj_linux_dir}/copyright ${qj_packaging_dir}/changelog.gz
              ${qj_packaging_dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The .deb: cpack --config <build>/CPackConfig.cmake -G DEB writes
# qj-converter_<version>-<release>_<architecture>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QJ_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QJ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter window writing two sample CNC part programs")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QJ_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QJ_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; the font is the face the window's texts are set in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation2)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack indents the lines itself.
set(CPACK_PACKAGE_DESCRIPTION
  "${QJ_PRODUCT_NAME} is a small window that walks through the three steps of
converting a .qj file. Its convert button writes two built-in sample part
programs for a numerically controlled machine, gravir (an engraving job)
and ramka (a frame job), into the current folder: started from the
applications menu, into the home folder.")
include(CPack)
