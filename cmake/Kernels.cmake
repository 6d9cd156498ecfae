# How the three deliverables add their kernels and their fuzz targets: one
# way for all three, so that a kernel's file, its flags and its condition are
# written once.  (Build scripts only: the deliverables still share no code.)

# The family of kernels this build has, as the interface headers' conditions
# (RUVANE_KERNELS_X86, PELKIN_KERNELS_NEON and the like) decide it in C++:
# x86 on x86-64, neon on little-endian 64-bit ARM, none elsewhere and in the
# portable build.  A cross build whose byte order CMake could not probe
# (Zig's, for macOS) counts as little-endian, as every arm64 system is.
if(TEXTKIT_PORTABLE)
  set(TEXTKIT_KERNEL_FAMILY none)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(TEXTKIT_KERNEL_FAMILY x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$"
       AND NOT CMAKE_CXX_BYTE_ORDER STREQUAL "BIG_ENDIAN")
  set(TEXTKIT_KERNEL_FAMILY neon)
else()
  set(TEXTKIT_KERNEL_FAMILY none)
endif()

# textkit_add_kernel(<sources-var> <family> <file> [<compile option>...])
# Appends <file> to the list in <sources-var> where this build has kernels of
# <family>, compiled with the options given for that file alone (the
# instruction set it is written for, beyond the family's baseline).
#
# Every function of a kernel's file starts on a 64-byte line.  A hot loop
# that crosses a line where it did not before runs measurably slower on some
# processors (8% for ruvane's scan on AMD's Zen 5), and without this a change
# anywhere else in the program could move it there.
function(textkit_add_kernel var family file)
  if(NOT family STREQUAL TEXTKIT_KERNEL_FAMILY)
    return()
  endif()
  set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-falign-functions=64;${ARGN}")
  set(${var} ${${var}} ${file} PARENT_SCOPE)
endfunction()

# textkit_add_fuzzer(<name> <source> SOURCES <file>... [INCLUDE_DIRS <dir>...]
#                    [DEFINITIONS <def>...] [LINK_OPTIONS <option>...])
# A libFuzzer target fuzz_<name>. The product's sources are compiled into it
# rather than linked from their library, so that they carry the coverage
# instrumentation that guides the fuzzer. Every target lands in tests/fuzz
# of the build tree, and is a test of its own, fuzz.<name>: it runs for
# TEXTKIT_FUZZ_SECONDS from the corpus that its earlier runs in this build
# tree have left (tests/fuzz/corpus_<name>), and fails on the first fault.
function(textkit_add_fuzzer name source)
  cmake_parse_arguments(PARSE_ARGV 2 _fuzz "" "" "SOURCES;INCLUDE_DIRS;DEFINITIONS;LINK_OPTIONS")
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TEXTKIT_FUZZ needs clang (libFuzzer)")
  endif()
  add_executable(fuzz_${name} ${source} ${_fuzz_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${_fuzz_INCLUDE_DIRS})
  target_compile_definitions(fuzz_${name} PRIVATE ${_fuzz_DEFINITIONS})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${_fuzz_LINK_OPTIONS})
  set_target_properties(fuzz_${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/fuzz)
  set(corpus ${PROJECT_BINARY_DIR}/tests/fuzz/corpus_${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz.${name}
    COMMAND fuzz_${name} -max_total_time=${TEXTKIT_FUZZ_SECONDS} -print_final_stats=1 ${corpus})
  # The time-out leaves room for the start-up and for the last input's run.
  math(EXPR timeout "${TEXTKIT_FUZZ_SECONDS} + 120")
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT ${timeout} LABELS fuzz)
endfunction()
