# Run by CPack after it has made the tarball (see Packaging.cmake). CPack's
# gzip stream records the time it was written; compressed again with
# `gzip -9n` the archive holds no time but the file times inside it, which
# DebianStaging.cmake has set, so the same sources make the same bytes.

find_program(_gzip gzip REQUIRED)
foreach(_file IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _file MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  execute_process(COMMAND "${_gzip}" -dc "${_file}" OUTPUT_FILE "${_file}.tar" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip -d failed on ${_file}")
  endif()
  execute_process(COMMAND "${_gzip}" -9nc "${_file}.tar" OUTPUT_FILE "${_file}" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${_file}.tar")
  endif()
  file(REMOVE "${_file}.tar")
endforeach()
