# Run by CPack on each staged install tree before it is packed (see
# Packaging.cmake). For each Debian package it adds what Debian asks of every
# package and a plain install does not need:
#   usr/share/doc/<package>/copyright     machine-readable, from LICENSE
#   usr/share/doc/<package>/changelog.gz  (a native package's changelog)
# and it compresses the manual pages (gzip -9n: no name, no time stamp, so
# the same sources make the same package) and strips the binaries the way
# dh_strip does: programs and shared libraries lose their symbol tables and
# the .comment and .note sections (not .note.gnu.*: build id, CET marks),
# static libraries their debugging information.
#
# The DEB generator stages one tree per component (<tmp>/<component>/usr);
# the tarball has a single tree (<tmp>/usr), which gets the documents of
# every package, so that it is the union of the .deb files.

find_program(_gzip gzip REQUIRED)

function(_stage_docs root package)
  set(docdir "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${package}")
  file(MAKE_DIRECTORY "${docdir}")
  configure_file("${CPACK_TEXTKIT_COPYRIGHT}" "${docdir}/copyright" COPYONLY)
  execute_process(COMMAND "${_gzip}" -9nc "${CPACK_TEXTKIT_CHANGELOG}"
                  OUTPUT_FILE "${docdir}/changelog.gz"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${CPACK_TEXTKIT_CHANGELOG}")
  endif()
  file(CHMOD "${docdir}/copyright" "${docdir}/changelog.gz"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(_stage_manpages root)
  file(GLOB_RECURSE pages LIST_DIRECTORIES false
       "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/*")
  foreach(page IN LISTS pages)
    if(NOT page MATCHES "\\.gz$")
      execute_process(COMMAND "${_gzip}" -9nf "${page}" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${page}")
      endif()
    endif()
  endforeach()
endfunction()

function(_stage_strip root)
  if(NOT CPACK_TEXTKIT_STRIP)
    return()
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false
       "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*"
       "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*")
  foreach(f IN LISTS files)
    if(IS_SYMLINK "${f}")
      continue()
    endif()
    file(READ "${f}" magic LIMIT 8 HEX)
    if(magic MATCHES "^7f454c46")             # ELF: program or shared library
      set(options --remove-section=.comment --remove-section=.note --strip-unneeded)
    elseif(magic STREQUAL "213c617263683e0a") # "!<arch>\n": static library
      set(options --strip-debug --remove-section=.comment --remove-section=.note
                  --enable-deterministic-archives)
    else()
      continue()
    endif()
    execute_process(COMMAND "${CPACK_TEXTKIT_STRIP}" ${options} "${f}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "strip failed on ${f}")
    endif()
  endforeach()
endfunction()

set(_tmp "${CPACK_TEMPORARY_DIRECTORY}")
set(_names "")
foreach(_component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${_component}" _upper)
  set(_package "${CPACK_DEBIAN_${_upper}_PACKAGE_NAME}")
  if(NOT _package)
    message(FATAL_ERROR "no Debian package name for the component ${_component}")
  endif()
  list(APPEND _names "${_package}")
  if(CPACK_GENERATOR STREQUAL "DEB" AND IS_DIRECTORY "${_tmp}/${_component}")
    _stage_docs("${_tmp}/${_component}" "${_package}")
    _stage_manpages("${_tmp}/${_component}")
    _stage_strip("${_tmp}/${_component}")
  endif()
endforeach()

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  foreach(_package IN LISTS _names)
    _stage_docs("${_tmp}" "${_package}")
  endforeach()
  _stage_manpages("${_tmp}")
  _stage_strip("${_tmp}")
endif()
