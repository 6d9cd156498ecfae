# Static Linux builds with Zig's toolchain, which bundles clang, LLVM's
# libc++ and musl: the programs link everything they use into themselves,
# need no C or C++ library on the machine that runs them, and so run on any
# Linux distribution of their processor.  Included by x86_64-linux-musl.cmake
# and aarch64-linux-musl.cmake, which set CMAKE_SYSTEM_PROCESSOR,
# TEXTKIT_ZIG_TARGET and, where the build machine cannot run the programs,
# TEXTKIT_MUSL_EMULATOR.
#
# Zig is found on PATH, or where -DTEXTKIT_ZIG=... says; cmake/fetch-zig.sh
# fetches the pinned release.
set(CMAKE_SYSTEM_NAME Linux)

find_program(TEXTKIT_ZIG zig REQUIRED)
set(CMAKE_C_COMPILER "${TEXTKIT_ZIG}" cc -target ${TEXTKIT_ZIG_TARGET})
set(CMAKE_CXX_COMPILER "${TEXTKIT_ZIG}" c++ -target ${TEXTKIT_ZIG_TARGET})
# Zig links a musl program statically by default; saying so keeps it that
# way, for the tests' programs too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# And as an ordinary program at a fixed address, not a position-independent
# one: a static PIE has to relocate itself at start-up, and file(1) and
# other tools call it "static-pie linked" rather than statically linked.
# Taken as the answer of check_pie_supported() (cmake/Hardening.cmake), so
# CMake adds -no-pie where it would have added -pie; the code itself is
# still compiled position-independent.
set(CMAKE_C_LINK_PIE_SUPPORTED FALSE)
set(CMAKE_CXX_LINK_PIE_SUPPORTED FALSE)
if(TEXTKIT_MUSL_EMULATOR)
  # A static program needs no sysroot under the emulator.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TEXTKIT_MUSL_EMULATOR})
endif()

include("${CMAKE_CURRENT_LIST_DIR}/zig-tools.cmake")

# Nothing is looked for on the build machine's system: every library the
# build needs is built here.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
