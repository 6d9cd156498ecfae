# Makes the Debian packages: copies the source tree to WORK_DIR/textkit,
# runs `dpkg-buildpackage -b -us -uc` there (debian/ drives debhelper), and
# copies the .deb files of textkit, liblexorin1 and liblexorin-dev into
# OUTPUT_DIR. The -dbgsym packages, the .buildinfo and the .changes file stay
# in WORK_DIR. Then CPack packs the tarball into OUTPUT_DIR from the build
# that dpkg-buildpackage left (obj-<triplet>), or, without
# dpkg-buildpackage, from BINARY_DIR.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DOUTPUT_DIR=... -DBINARY_DIR=...
#         -DDPKG_BUILDPACKAGE=... -DDH=... -DCPACK=... -P BuildDebs.cmake
#
# dpkg-buildpackage writes its results next to the tree it builds, and
# leaves its work in the tree; on a copy neither reaches the checkout. The
# packages come out the same from any folder: the changelog's date sets every
# file time, and dpkg-buildflags maps the build path away. DEB_BUILD_OPTIONS
# is passed on (nocheck skips the tests); without a parallel= in it,
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs.

# Packs the tarball from the build in $1 into OUTPUT_DIR.
function(_tarball build)
  file(GLOB _old "${OUTPUT_DIR}/textkit-*.tar.gz")
  if(_old)
    file(REMOVE ${_old})
  endif()
  execute_process(COMMAND "${CPACK}" --config "${build}/CPackConfig.cmake" -B "${OUTPUT_DIR}"
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "cpack failed (${_rc}) on ${build}")
  endif()
  file(REMOVE_RECURSE "${OUTPUT_DIR}/_CPack_Packages")
endfunction()

if(NOT DPKG_BUILDPACKAGE)
  message(STATUS "dpkg-buildpackage not found (not Debian?): no .deb files, only the tarball")
  _tarball("${BINARY_DIR}")
  return()
endif()
if(NOT DH)
  message(FATAL_ERROR "dh not found: install debhelper to make the Debian packages")
endif()

set(_packages textkit liblexorin1 liblexorin-dev)
set(_tree "${WORK_DIR}/textkit")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${_tree}")

# What .gitignore leaves out, and what an earlier dpkg-buildpackage run at
# the top of the checkout may have left there.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" _src "${SOURCE_DIR}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${_tree}"
  REGEX "^${_src}/(\\.git|build|bench/out|obj-[^/]*)$" EXCLUDE
  REGEX "^${_src}/debian/(\\.debhelper|tmp|files|debhelper-build-stamp)$" EXCLUDE
  REGEX "^${_src}/debian/([^/]*\\.substvars|[^/]*\\.debhelper\\.log)$" EXCLUDE
  REGEX "^${_src}/debian/(textkit|liblexorin1|liblexorin-dev|[^/]*-dbgsym)$" EXCLUDE)

set(_options -b -us -uc)
if(NOT "$ENV{DEB_BUILD_OPTIONS}" MATCHES "(^| )parallel=" AND
   "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}" MATCHES "^[1-9][0-9]*$")
  list(APPEND _options "-J$ENV{CMAKE_BUILD_PARALLEL_LEVEL}")
endif()
execute_process(COMMAND "${DPKG_BUILDPACKAGE}" ${_options}
                WORKING_DIRECTORY "${_tree}"
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "dpkg-buildpackage failed (${_rc})")
endif()

foreach(_package IN LISTS _packages)
  file(GLOB _old "${OUTPUT_DIR}/${_package}_*.deb")
  if(_old)
    file(REMOVE ${_old})
  endif()
  file(GLOB _deb "${WORK_DIR}/${_package}_*.deb")
  list(LENGTH _deb _n)
  if(NOT _n EQUAL 1)
    message(FATAL_ERROR "expected one ${_package}_*.deb in ${WORK_DIR}, found ${_n}")
  endif()
  file(COPY ${_deb} DESTINATION "${OUTPUT_DIR}")
  get_filename_component(_name "${_deb}" NAME)
  message(STATUS "Made ${OUTPUT_DIR}/${_name}")
endforeach()

# The tarball, from the same build as the packages.
file(GLOB _obj "${_tree}/obj-*/CPackConfig.cmake")
list(LENGTH _obj _n)
if(NOT _n EQUAL 1)
  message(FATAL_ERROR "expected the build of dpkg-buildpackage in ${_tree}/obj-*, found ${_n}")
endif()
get_filename_component(_obj "${_obj}" DIRECTORY)
_tarball("${_obj}")
