# Run by CPack on the staged install tree before it is packed into the
# tarball (see Packaging.cmake). It makes that tree the union of the three
# Debian packages by adding what dh adds to each of them:
#   usr/share/doc/<package>/copyright             from debian/copyright
#   usr/share/doc/<package>/changelog.Debian.gz   from debian/changelog
# and it compresses the manual pages (gzip -9n: no name, no time stamp, so
# the same sources make the same archive) and strips the binaries the way
# dh_strip does: programs and shared libraries lose their symbol tables and
# the .comment and .note sections (not .note.gnu.*: build id, CET marks),
# static libraries their debugging information. Last, as dh_fixperms and
# dpkg-deb do, it makes the permissions independent of the umask and sets
# every file time to CPACK_TEXTKIT_EPOCH.

find_program(_gzip gzip REQUIRED)

set(_usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(_stage_docs package)
  set(docdir "${_usr}/share/doc/${package}")
  file(MAKE_DIRECTORY "${docdir}")
  configure_file("${CPACK_TEXTKIT_DEBIAN_DIR}/copyright" "${docdir}/copyright" COPYONLY)
  execute_process(COMMAND "${_gzip}" -9nc "${CPACK_TEXTKIT_DEBIAN_DIR}/changelog"
                  OUTPUT_FILE "${docdir}/changelog.Debian.gz"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${CPACK_TEXTKIT_DEBIAN_DIR}/changelog")
  endif()
endfunction()

function(_stage_manpages)
  file(GLOB_RECURSE pages LIST_DIRECTORIES false "${_usr}/share/man/*")
  foreach(page IN LISTS pages)
    if(NOT page MATCHES "\\.gz$")
      execute_process(COMMAND "${_gzip}" -9nf "${page}" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${page}")
      endif()
    endif()
  endforeach()
endfunction()

function(_stage_strip)
  if(NOT CPACK_TEXTKIT_STRIP)
    return()
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${_usr}/bin/*" "${_usr}/lib/*")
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

foreach(_package IN LISTS CPACK_TEXTKIT_PACKAGES)
  _stage_docs("${_package}")
endforeach()
_stage_manpages()
_stage_strip()

# Permissions as dh_fixperms leaves them: readable by all, writable by the
# owner only, executable where the owner may execute.
execute_process(COMMAND chmod -R u+rwX,go+rX,go-w "${CPACK_TEMPORARY_DIRECTORY}"
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "chmod failed on ${CPACK_TEMPORARY_DIRECTORY}")
endif()
if(CPACK_TEXTKIT_EPOCH)
  execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}"
                          -exec touch -h -d "@${CPACK_TEXTKIT_EPOCH}" {} +
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not set the file times in ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
endif()
