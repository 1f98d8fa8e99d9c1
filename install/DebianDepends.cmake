# Run by cpack once the files of the Debian package are staged: computes the package's Depends
# with dpkg-shlibdeps from every ELF file the package carries and from the converter, which
# travels inside the program's embedded archive where no scan of the staged files can see it.
# One run over all of them gives each library package once, at the highest version any file
# needs (cpack's own scan would list the converter's libraries a second time beside it).
if(NOT EXISTS "${CPACK_BRINDLE_CONVERTER}")
  message(FATAL_ERROR "The converter ${CPACK_BRINDLE_CONVERTER} is not built: build the project first")
endif()

set(binaries "${CPACK_BRINDLE_CONVERTER}")
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND binaries "${file}")
    endif()
  endif()
endforeach()

# dpkg-shlibdeps runs in a source package's folder: an empty debian/control makes one.
set(scan_dir "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${scan_dir}")
file(WRITE "${scan_dir}/debian/control" "")
execute_process(
  COMMAND dpkg-shlibdeps -O ${binaries}
  WORKING_DIRECTORY "${scan_dir}"
  OUTPUT_VARIABLE substvars
  ERROR_VARIABLE scan_errors
  RESULT_VARIABLE scan_result)
file(REMOVE_RECURSE "${scan_dir}")
if(NOT scan_result EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed:\n${scan_errors}")
endif()
if(NOT substvars MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps found no libraries:\n${substvars}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
list(LENGTH binaries count)
message(STATUS "Depends, computed from ${count} binaries: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
