# Cross build for macOS with Zig's toolchain, which bundles clang, LLVM's
# libc++, the macOS system headers and a Mach-O linker: no Mac and no Apple
# SDK are needed.  Included by macos-arm64.cmake and macos-x86_64.cmake,
# which set TEXTKIT_ZIG_TARGET.  Nothing built here can run on this machine,
# so such a build has no tests.
#
# Zig is found on PATH, or where -DTEXTKIT_ZIG=... says; .ci/run installs a
# pinned release of it.
set(CMAKE_SYSTEM_NAME Darwin)

find_program(TEXTKIT_ZIG zig REQUIRED)
# CMake's probe of the compiler's ABI hands -v to the linker, which Zig's
# refuses, so the probe cannot tell the pointer size; both targets are
# 64-bit.
set(CMAKE_SIZEOF_VOID_P 8)
set(CMAKE_C_COMPILER "${TEXTKIT_ZIG}" cc -target ${TEXTKIT_ZIG_TARGET})
set(CMAKE_CXX_COMPILER "${TEXTKIT_ZIG}" c++ -target ${TEXTKIT_ZIG_TARGET})

include("${CMAKE_CURRENT_LIST_DIR}/zig-tools.cmake")
