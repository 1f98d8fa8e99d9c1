# cmake -DAR=ar -DOBJCOPY=objcopy -DLIBRARY=libmupdf.a -DFONTS=a.otf,b.cff -DOUT=folder -P ExtractMuPdfFonts.cmake
#
# Copies faces out of MuPDF's static library: each face is a member NAME.o whose .data section
# holds the font file's bytes.
string(REPLACE "," ";" FONTS "${FONTS}")
file(MAKE_DIRECTORY ${OUT})
foreach(font IN LISTS FONTS)
  execute_process(COMMAND ${AR} x ${LIBRARY} ${font}.o WORKING_DIRECTORY ${OUT} RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND ${OBJCOPY} -O binary -j .data ${font}.o ${font} WORKING_DIRECTORY ${OUT}
      RESULT_VARIABLE failed)
  endif()
  file(REMOVE ${OUT}/${font}.o)
  if(failed OR NOT EXISTS ${OUT}/${font})
    message(FATAL_ERROR "${LIBRARY} holds no face ${font}")
  endif()
  file(SIZE ${OUT}/${font} size)
  if(size EQUAL 0)
    message(FATAL_ERROR "${LIBRARY}: the face ${font} is empty")
  endif()
endforeach()
