# Release packages made by CPack (`cmake --workflow --preset package`):
#
#   textkit          the programs ruvane and pelkin, their manual pages and
#                    shell completions                  (component programs)
#   liblexorin1      the shared library liblexorin.so.1 (component runtime)
#   liblexorin-dev   Lexorin.h, liblexorin.a, the liblexorin.so link, the
#                    CMake package, lexorin.pc, lexorin.3
#                                                       (component development)
#
# and one .tar.gz of the whole install tree. The Debian packages follow the
# conventions for a C++ library: the runtime package is named after the
# SONAME and carries a shlibs file, the -dev package depends on exactly its
# version of it, and dpkg-shlibdeps works out what the binaries need.
#
# Every package gets /usr/share/doc/<package>/copyright (machine-readable,
# from LICENSE) and changelog.gz, and its manual pages gzipped, by
# DebianStaging.cmake, which CPack runs on each staged tree; a plain
# `cmake --install` is left as it is.
#
# Include it from the top-level CMakeLists.txt after the install rules.

set(TEXTKIT_PACKAGE_MAINTAINER "textkit authors <textkit@example.org>"
    CACHE STRING "Maintainer field of the Debian packages (Name <address>)")

set(CPACK_PACKAGE_NAME textkit)
set(CPACK_PACKAGE_VENDOR "the textkit authors")
set(CPACK_PACKAGE_CONTACT "${TEXTKIT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}")
# Binaries are stripped as dh_strip would, by DebianStaging.cmake.
set(CPACK_STRIP_FILES OFF)
# The packages hold the /usr tree exactly as `cmake --install` lays it out
# for this prefix (lib/<multiarch> included); so does the tarball.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_SET_DESTDIR OFF)
set(CPACK_SOURCE_GENERATOR "")

find_program(TEXTKIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TEXTKIT_DPKG dpkg)
# CPack finds the shared objects among the packed files with file(1).
find_program(TEXTKIT_FILE_PROGRAM file)
if(TEXTKIT_DPKG)
  set(CPACK_GENERATOR DEB TGZ)
else()
  # Without dpkg (not Debian) there is no architecture name to give a .deb.
  message(STATUS "dpkg not found: only the .tar.gz is made")
  set(CPACK_GENERATOR TGZ)
endif()

# --- the tarball: one archive of every component ---------------------------
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_FILE_NAME
    "textkit-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")

# --- the Debian packages: one per component --------------------------------
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TEXTKIT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(TEXTKIT_DPKG_SHLIBDEPS AND TEXTKIT_FILE_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(TEXTKIT_DPKG)
  message(WARNING "dpkg-shlibdeps (dpkg-dev) or file not found: the Debian packages "
                  "will lack their dependencies on the C and C++ libraries")
endif()

set(CPACK_COMPONENT_PROGRAMS_DISPLAY_NAME "ruvane and pelkin")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME textkit)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
"TAB and long-line checker and hex dumper for programmers
ruvane checks source files for TAB characters and for lines longer than a
limit, with per-file summaries, optional per-line reports and colour; its
exit status sums up the run.

pelkin prints a titled, aligned, optionally coloured hexadecimal dump of
files or of standard input.

Both come with manual pages and bash, zsh and fish completions.")

set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "Lexorin shared library")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "liblexorin${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# A shlibs file for each package that holds a shared library (only this
# one), and the ldconfig trigger instead of calling ldconfig by hand.
if(TEXTKIT_FILE_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/debian/triggers")
# Later 1.x releases only add to the interface, so a program built against
# this version runs with any later one of the same SONAME.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
"ASCII string utilities and a dictionary spell checker (C++ library)
Lexorin upper-cases strings, splits lines into words and word-wraps them,
and answers questions about a dictionary file: is a word in it, its word
count and word lengths, the words that start with a letter, and the words
an acronym can stand for.

This package holds the shared library.")

set(CPACK_COMPONENT_DEVELOPMENT_DISPLAY_NAME "Lexorin development files")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblexorin-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
"ASCII string utilities and a dictionary spell checker (development files)
Lexorin upper-cases strings, splits lines into words and word-wraps them,
and answers questions about a dictionary file: is a word in it, its word
count and word lengths, the words that start with a letter, and the words
an acronym can stand for.

This package holds the header, the static library, the link to the shared
one, the CMake package (find_package(Lexorin)), lexorin.pc for pkg-config
and the manual page lexorin(3).")

# --- what DebianStaging.cmake adds to each staged tree ---------------------
set(TEXTKIT_DEB_CHANGELOG "${PROJECT_BINARY_DIR}/packaging/changelog")
string(REGEX REPLACE "^.*<([^>]*)>.*$" "\\1" _textkit_mail "${TEXTKIT_PACKAGE_MAINTAINER}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" "${TEXTKIT_DEB_CHANGELOG}" @ONLY)
set(TEXTKIT_DEB_COPYRIGHT "${PROJECT_BINARY_DIR}/packaging/copyright")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _textkit_license)
# The licence text goes into the copyright file as its License paragraph:
# every line indented by one space, and an empty line as " .".
string(REGEX REPLACE "^MIT License\n\n" "" _textkit_license "${_textkit_license}")
string(REGEX REPLACE "^Copyright[^\n]*\n\n" "" _textkit_license "${_textkit_license}")
string(STRIP "${_textkit_license}" _textkit_license)
string(REPLACE "\n\n" "\n.\n" _textkit_license "${_textkit_license}")
string(REPLACE "\n" "\n " _textkit_license "${_textkit_license}")
set(TEXTKIT_LICENSE_PARAGRAPH " ${_textkit_license}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in" "${TEXTKIT_DEB_COPYRIGHT}" @ONLY)

set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebianStaging.cmake")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake")
# Handed on to DebianStaging.cmake through CPackConfig.cmake.
set(CPACK_TEXTKIT_CHANGELOG "${TEXTKIT_DEB_CHANGELOG}")
set(CPACK_TEXTKIT_COPYRIGHT "${TEXTKIT_DEB_COPYRIGHT}")
set(CPACK_TEXTKIT_STRIP "${CMAKE_STRIP}")

include(CPack)
