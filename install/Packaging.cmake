# What an installation carries beside the program folder (licences, manual page, AppStream
# file, Debian's changelog and copyright) and the settings of the Debian package that
# `cpack -G DEB` makes in the build folder (scripts/package).
#
# The version is project()'s; the release date below goes with it.
set(BRINDLE_RELEASE_DATE 2026-12-13)

set(BRINDLE_DOC_DIR share/doc/brindlework)
set(BRINDLE_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(here ${CMAKE_CURRENT_LIST_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY.md DESTINATION ${BRINDLE_DOC_DIR})

configure_file(${here}/brindlework.metainfo.xml.in
               ${BRINDLE_PACKAGING_DIR}/org.example.brindlework.metainfo.xml @ONLY)
install(FILES ${BRINDLE_PACKAGING_DIR}/org.example.brindlework.metainfo.xml DESTINATION share/metainfo)

# Debian's changelog, in its own format with the date of the release.
execute_process(COMMAND date -R -u -d ${BRINDLE_RELEASE_DATE}
                OUTPUT_VARIABLE BRINDLE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${here}/debian/changelog.in ${BRINDLE_PACKAGING_DIR}/changelog @ONLY)
configure_file(${here}/brindlework.1.in ${BRINDLE_PACKAGING_DIR}/brindlework.1 @ONLY)

# Debian's copyright file: its header, then LICENSE in the file's layout (each line indented
# by one blank, an empty line written as " .").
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
install(FILES ${BRINDLE_PACKAGING_DIR}/brindlework.1.gz DESTINATION share/man/man1)
install(FILES ${BRINDLE_PACKAGING_DIR}/changelog.gz ${BRINDLE_PACKAGING_DIR}/copyright
        DESTINATION ${BRINDLE_DOC_DIR})

# The Debian package: brindlework_<version>_amd64.deb, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindlework)
set(CPACK_PACKAGE_VENDOR "The Brindlework developers")
set(CPACK_PACKAGE_CONTACT "The Brindlework developers <${BRINDLE_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn MOBI e-books into numbered JPG page images")
set(CPACK_PACKAGE_DESCRIPTION
"Brindlework lays out e-books of the MOBI family (MOBI, AZW3, AZW, PRC) as
pages and saves every page as a JPG image, numbered so that name order is
page order. Books are collected in a window with a file dialog, a scan of a
folder and its subfolders, or drag and drop; the images go into one folder or
beside each book.

The converter, built on libmobi and MuPDF, travels inside the program with
MuPDF's fonts, so books in any script lay out without fonts on the machine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://brindlework.example.org/)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends is computed by dpkg-shlibdeps in DebianDepends.cmake, over the staged binaries and
# the converter inside the program together (cpack's own scan, CPACK_DEBIAN_PACKAGE_SHLIBDEPS,
# cannot see the converter).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_BRINDLE_CONVERTER ${CMAKE_BINARY_DIR}/tools/ebook-convert)
set(CPACK_PRE_BUILD_SCRIPTS ${here}/DebianDepends.cmake)
# Opening a folder or a document goes through xdg-open, a program no scan can find.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
include(CPack)
