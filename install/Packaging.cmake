# What an installation carries beside the program folder (manual page, AppStream file, Debian's
# changelog and copyright, THIRD-PARTY.md) and the Debian control file of the package that
# scripts/package makes from an installation of the build (install/debian/make-deb).
#
# The version is project()'s; the release date below goes with it. It is also every file date in
# the package (SOURCE_DATE_EPOCH), as Debian takes it from the changelog.
set(BRINDLE_RELEASE_DATE 2026-12-13)

set(BRINDLE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/brindlework)
set(BRINDLE_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(here ${CMAKE_CURRENT_LIST_DIR})

# The licence reaches the installation as part of Debian's copyright file, once.
install(FILES ${CMAKE_SOURCE_DIR}/THIRD-PARTY.md DESTINATION ${BRINDLE_DOC_DIR})

# The screenshot the software centres show; taken from the window by install/art/screenshot.sh.
set(BRINDLE_SCREENSHOT_URL
    https://raw.githubusercontent.com/brindlework/brindlework/main/install/screenshots/brindlework-window.png)
configure_file(${here}/brindlework.metainfo.xml.in
               ${BRINDLE_PACKAGING_DIR}/${BRINDLE_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${BRINDLE_PACKAGING_DIR}/${BRINDLE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian's changelog, in its own format with the date of the release.
execute_process(COMMAND date -R -u -d ${BRINDLE_RELEASE_DATE}
                OUTPUT_VARIABLE BRINDLE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${here}/debian/changelog.in ${BRINDLE_PACKAGING_DIR}/changelog @ONLY)
configure_file(${here}/brindlework.1.in ${BRINDLE_PACKAGING_DIR}/brindlework.1 @ONLY)
# The control file that dpkg-gencontrol completes (Depends, Static-Built-Using, Installed-Size).
configure_file(${here}/debian/control.in ${BRINDLE_PACKAGING_DIR}/control @ONLY)

# Debian's copyright file: its stanzas, then LICENSE as the text of the last one, AGPL-3+ (each
# line indented by one blank, an empty line written as " .").
configure_file(${here}/debian/copyright.in ${BRINDLE_PACKAGING_DIR}/copyright.head @ONLY)
file(READ ${BRINDLE_PACKAGING_DIR}/copyright.head copyright)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
# Twice: neighbouring empty lines share a newline, so one pass marks only every other one.
string(REPLACE "\n \n" "\n .\n" licence "${licence}")
string(REPLACE "\n \n" "\n .\n" licence "${licence}")
file(CONFIGURE OUTPUT ${BRINDLE_PACKAGING_DIR}/copyright CONTENT "${copyright}${licence}\n" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)

# The manual page and the changelog go compressed, without time stamps (gzip -n).
set(compressed)
foreach(name brindlework.1 changelog)
  add_custom_command(OUTPUT ${BRINDLE_PACKAGING_DIR}/${name}.gz
    COMMAND gzip -9nkf ${name}
    DEPENDS ${BRINDLE_PACKAGING_DIR}/${name}
    WORKING_DIRECTORY ${BRINDLE_PACKAGING_DIR}
    VERBATIM)
  list(APPEND compressed ${BRINDLE_PACKAGING_DIR}/${name}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${compressed})
install(FILES ${BRINDLE_PACKAGING_DIR}/brindlework.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${BRINDLE_PACKAGING_DIR}/changelog.gz ${BRINDLE_PACKAGING_DIR}/copyright
        DESTINATION ${BRINDLE_DOC_DIR})
install(FILES ${here}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME brindlework)
