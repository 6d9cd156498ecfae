# Release packages (`cmake --workflow --preset package`), all left in
# build/package/ (the binary folder of that preset):
#
#   textkit_<v>_<arch>.deb          the programs ruvane and pelkin, their
#                                   manual pages and shell completions
#   liblexorin1_<v>_<arch>.deb      the shared library liblexorin.so.1
#   liblexorin-dev_<v>_<arch>.deb   Lexorin.h, liblexorin.a, the
#                                   liblexorin.so link, the CMake package,
#                                   lexorin.pc, lexorin.3
#   textkit-<v>-<system>-<cpu>.tar.gz   the same /usr tree in one archive
#
# The .deb files are made the way Debian makes them, by dpkg-buildpackage
# from debian/ (debhelper), on a copy of the source tree: the target `debs`
# (cmake/debian/BuildDebs.cmake), which the package preset builds. The
# tarball comes from CPack run on the build that dpkg-buildpackage made, with
# the documents each package carries added by DebianStaging.cmake.
#
# Include it from the top-level CMakeLists.txt after the install rules.

set(CPACK_PACKAGE_NAME textkit)
set(CPACK_PACKAGE_VENDOR "the textkit authors")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}")
# Binaries are stripped as dh_strip does, by DebianStaging.cmake.
set(CPACK_STRIP_FILES OFF)
# The tarball holds the /usr tree exactly as `cmake --install` lays it out
# for this prefix (lib/<multiarch> included).
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
# Staged through DESTDIR, with the prefix left as it is: what is written at
# install time (lexorin.pc) then names /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_GENERATOR TGZ)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_ALL programs runtime development)
set(CPACK_PACKAGE_FILE_NAME
    "textkit-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")

# The tarball is made reproducible as the .deb files are: every file time is
# the date of the last entry in debian/changelog (or SOURCE_DATE_EPOCH where
# set), and the archive's compression stores no time of its own.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_textkit_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_program(TEXTKIT_DPKG_PARSECHANGELOG dpkg-parsechangelog)
  set(_textkit_epoch "")
  if(TEXTKIT_DPKG_PARSECHANGELOG)
    execute_process(
      COMMAND "${TEXTKIT_DPKG_PARSECHANGELOG}" -l "${PROJECT_SOURCE_DIR}/debian/changelog"
              -STimestamp
      OUTPUT_VARIABLE _textkit_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT _textkit_epoch MATCHES "^[0-9]+$")
  message(STATUS "No date from debian/changelog (dpkg-dev missing?): "
                 "the tarball keeps the build's file times")
  set(_textkit_epoch "")
endif()

# Handed on to DebianStaging.cmake and Tarball.cmake through CPackConfig.cmake.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebianStaging.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian/Tarball.cmake")
set(CPACK_TEXTKIT_EPOCH "${_textkit_epoch}")
set(CPACK_TEXTKIT_DEBIAN_DIR "${PROJECT_SOURCE_DIR}/debian")
set(CPACK_TEXTKIT_PACKAGES textkit liblexorin${PROJECT_VERSION_MAJOR} liblexorin-dev)
set(CPACK_TEXTKIT_STRIP "${CMAKE_STRIP}")

include(CPack)

# --- the Debian packages ---------------------------------------------------
# One build makes everything: dpkg-buildpackage builds the tree (and runs
# its tests), and the tarball is packed by CPack from that same build, so
# that it holds the very files of the .deb packages. Without
# dpkg-buildpackage (not Debian) the tarball is packed from this build tree
# instead, which then has to be built first.
find_program(TEXTKIT_DPKG_BUILDPACKAGE dpkg-buildpackage)
find_program(TEXTKIT_DH dh)
add_custom_target(debs
  COMMAND "${CMAKE_COMMAND}"
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DWORK_DIR=${PROJECT_BINARY_DIR}/debian-build
          -DOUTPUT_DIR=${PROJECT_BINARY_DIR}
          -DBINARY_DIR=${PROJECT_BINARY_DIR}
          -DDPKG_BUILDPACKAGE=${TEXTKIT_DPKG_BUILDPACKAGE}
          -DDH=${TEXTKIT_DH}
          -DCPACK=${CMAKE_CPACK_COMMAND}
          -P "${CMAKE_CURRENT_LIST_DIR}/debian/BuildDebs.cmake"
  COMMENT "Making the Debian packages with dpkg-buildpackage, and the tarball"
  USES_TERMINAL
  VERBATIM)
if(NOT TEXTKIT_DPKG_BUILDPACKAGE)
  add_dependencies(debs ruvane pelkin Lexorin)
  if(TARGET Lexorin_static)
    add_dependencies(debs Lexorin_static)
  endif()
endif()
