# The fonts the converter and the page renderer carry, each program in a pack of its own
# (fontpack.cpp): MuPDF's faces, copied out of its static library, Unifont from Debian's
# fonts-unifont and DejaVu Sans Mono from fonts-dejavu-core. FontTable.cpp stands in for MuPDF's own font table, so the library's 40 MB of
# faces are never linked.

find_package(ZLIB REQUIRED)
add_executable(fontpack ${CMAKE_CURRENT_LIST_DIR}/fontpack.cpp)
target_link_libraries(fontpack PRIVATE ZLIB::ZLIB)
set_target_properties(fontpack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# MuPDF's font lookups answered from the pack; linked as objects, ahead of MuPDF's library.
add_library(brindle_fonttable OBJECT ${CMAKE_CURRENT_LIST_DIR}/FontTable.cpp ${CMAKE_CURRENT_LIST_DIR}/FontPack.cpp)
target_include_directories(brindle_fonttable PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brindle_fonttable PUBLIC ZLIB::ZLIB)

# The faces of the installation that the converter reads when a book needs them
# (InstalledFaces.h), subset for the book with HarfBuzz's subsetter.
pkg_check_modules(HB_SUBSET REQUIRED IMPORTED_TARGET harfbuzz-subset)
add_library(brindle_installedfaces STATIC ${CMAKE_CURRENT_LIST_DIR}/InstalledFaces.cpp)
target_include_directories(brindle_installedfaces PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brindle_installedfaces PUBLIC PkgConfig::HB_SUBSET brindle_mupdf)

find_file(BRINDLE_UNIFONT unifont.otf PATHS /usr/share/fonts/opentype/unifont NO_DEFAULT_PATH REQUIRED)
get_filename_component(BRINDLE_UNIFONT_DIR ${BRINDLE_UNIFONT} DIRECTORY CACHE)
find_file(BRINDLE_DEJAVU DejaVuSansMono.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
get_filename_component(BRINDLE_DEJAVU_DIR ${BRINDLE_DEJAVU} DIRECTORY CACHE)

# brindle_font_pack(TARGET PACK FILE...): packs the named faces into PACK and assembles it into
# TARGET (fontpack::Font reads it).
function(brindle_font_pack target pack)
  get_filename_component(name ${pack} NAME_WE)
  set(faces_dir ${CMAKE_BINARY_DIR}/tools/fonts/${name})
  set(mupdf_faces)
  set(inputs)
  foreach(face IN LISTS ARGN)
    if(face MATCHES "^unifont")
      list(APPEND inputs ${BRINDLE_UNIFONT_DIR}/${face})
    elseif(face MATCHES "^DejaVu")
      list(APPEND inputs ${BRINDLE_DEJAVU_DIR}/${face})
    else()
      list(APPEND mupdf_faces ${face})
      list(APPEND inputs ${faces_dir}/${face})
    endif()
  endforeach()
  list(JOIN mupdf_faces "," joined)
  add_custom_command(OUTPUT ${pack}
    COMMAND ${CMAKE_COMMAND} -DAR=${CMAKE_AR} -DOBJCOPY=${CMAKE_OBJCOPY} -DLIBRARY=${MUPDF_LIBRARY}
            -DFONTS=${joined} -DOUT=${faces_dir} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ExtractMuPdfFonts.cmake
    COMMAND fontpack ${pack} ${inputs}
    DEPENDS fontpack ${MUPDF_LIBRARY} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ExtractMuPdfFonts.cmake
    COMMENT "Packing the fonts of ${target}"
    VERBATIM)
  set(BRINDLE_FONT_PACK ${pack})
  set(assembly ${CMAKE_CURRENT_BINARY_DIR}/${name}.S)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FontPack.S.in ${assembly} @ONLY)
  set_source_files_properties(${assembly} PROPERTIES OBJECT_DEPENDS ${pack})
  target_sources(${target} PRIVATE ${assembly})
  target_link_libraries(${target} PRIVATE brindle_fonttable)
endfunction()

# The faces a program's sources name ("NotoSerif-Regular.otf" and the like), one list. A change
# to those sources configures the build again, so the pack follows them.
function(brindle_faces_named_in out)
  set(faces)
  foreach(source IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} lines REGEX "\"[A-Za-z0-9_-]+\\.(otf|ttf|cff)\"")
    foreach(line IN LISTS lines)
      string(REGEX MATCHALL "\"[A-Za-z0-9_-]+\\.(otf|ttf|cff)\"" found "${line}")
      foreach(face IN LISTS found)
        string(REPLACE "\"" "" face ${face})
        list(APPEND faces ${face})
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES faces)
  list(SORT faces)
  set(${out} ${faces} PARENT_SCOPE)
endfunction()

# The page renderer draws PDFs whose fonts are embedded; a PDF that names one of the 14 standard
# fonts without embedding it (allowed by the PDF format) still needs those.
set(BRINDLE_BASE14_FACES
  NimbusMonoPS-Regular.cff NimbusMonoPS-Italic.cff NimbusMonoPS-Bold.cff NimbusMonoPS-BoldItalic.cff
  NimbusSans-Regular.cff NimbusSans-Italic.cff NimbusSans-Bold.cff NimbusSans-BoldItalic.cff
  NimbusRoman-Regular.cff NimbusRoman-Italic.cff NimbusRoman-Bold.cff NimbusRoman-BoldItalic.cff
  StandardSymbolsPS.cff Dingbats.cff CACHE INTERNAL "the 14 standard PDF fonts")
