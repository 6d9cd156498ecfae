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

# The archiver and the index must write archives that Zig's linker reads;
# its own do.  CMake takes a program, not a command, for them, so each is a
# small script next to the build that starts Zig.
foreach(_tool ar ranlib)
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/zig-${_tool}"
       CONTENT "#!/bin/sh\nexec '${TEXTKIT_ZIG}' ${_tool} \"$@\"\n")
  file(CHMOD "${CMAKE_BINARY_DIR}/zig-${_tool}"
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
endforeach()
set(CMAKE_AR "${CMAKE_BINARY_DIR}/zig-ar" CACHE FILEPATH "Zig's archiver" FORCE)
set(CMAKE_RANLIB "${CMAKE_BINARY_DIR}/zig-ranlib" CACHE FILEPATH "Zig's archive index" FORCE)
