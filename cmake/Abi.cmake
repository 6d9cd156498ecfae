# The ABI of the shared Lexorin against the baseline kept in the repository,
# lexorin/abi/liblexorin.so.1.abi (written by abidw from abigail-tools).
#
#   ctest -R lexorin.abi                    compares this build with it (abidiff);
#                                           fails on an incompatible change
#   cmake --build <dir> --target abi-baseline
#                                           writes it anew from this build, for
#                                           a change of the interface on purpose
#
# Only for a shared build (BUILD_SHARED_LIBS=ON) with TEXTKIT_ABI_CHECK=ON, as
# in the package preset. The library is then compiled with -g so that abidw
# sees its types; the packages are stripped of it.
#
# Include it from the top-level CMakeLists.txt after the lexorin directory.

option(TEXTKIT_ABI_CHECK
       "Check the ABI of the shared Lexorin against lexorin/abi/ (needs abigail-tools)" OFF)
if(NOT TEXTKIT_ABI_CHECK)
  return()
endif()
if(NOT BUILD_SHARED_LIBS)
  message(FATAL_ERROR
          "TEXTKIT_ABI_CHECK needs the shared library: configure with -DBUILD_SHARED_LIBS=ON")
endif()

# Debug information for abidw, with the source paths relative to the
# source tree so that they do not depend on where it was checked out.
target_compile_options(Lexorin PRIVATE -g "-fdebug-prefix-map=${PROJECT_SOURCE_DIR}/=")

set(TEXTKIT_ABI_BASELINE
    "${PROJECT_SOURCE_DIR}/lexorin/abi/liblexorin.so.${PROJECT_VERSION_MAJOR}.abi")
# Options that keep the baseline free of this machine's paths, so that it
# only changes when the interface does.
set(TEXTKIT_ABIDW_OPTIONS --no-corpus-path --no-comp-dir-path --no-show-locs
    --no-elf-needed --drop-undefined-syms --type-id-style hash)

find_program(TEXTKIT_ABIDW abidw)
find_program(TEXTKIT_ABIDIFF abidiff)

add_custom_target(abi-baseline
  COMMAND "${CMAKE_COMMAND}" -DABIDW=${TEXTKIT_ABIDW}
          -DLIBRARY=$<TARGET_FILE:Lexorin> -DOUTPUT=${TEXTKIT_ABI_BASELINE}
          "-DOPTIONS=${TEXTKIT_ABIDW_OPTIONS}"
          -P "${CMAKE_CURRENT_LIST_DIR}/AbiBaseline.cmake"
  DEPENDS Lexorin
  COMMENT "Writing the ABI baseline ${TEXTKIT_ABI_BASELINE}"
  VERBATIM)

# The package build checks the library that the packages ship: the one
# dpkg-buildpackage built (with -g, from dpkg-buildflags), not a build of
# its own.
set(_abi_library "$<TARGET_FILE:Lexorin>")
if(TEXTKIT_PACKAGE_TESTS)
  set(_abi_library "${PROJECT_BINARY_DIR}/debian-build/textkit/obj-${CMAKE_LIBRARY_ARCHITECTURE}/\
lexorin/$<TARGET_FILE_NAME:Lexorin>")
endif()
if(TEXTKIT_TESTS OR TEXTKIT_PACKAGE_TESTS)
  enable_testing()
  add_test(NAME lexorin.abi
    COMMAND bash "${PROJECT_SOURCE_DIR}/tests/package/abi_check.sh"
            "${TEXTKIT_ABI_BASELINE}" "${_abi_library}")
  set_tests_properties(lexorin.abi PROPERTIES
    LABELS "package;abi" SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
