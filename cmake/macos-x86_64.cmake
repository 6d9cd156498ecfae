# Cross build for macOS on Intel processors (x86_64) with Zig's toolchain;
# see zig-macos.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TEXTKIT_ZIG_TARGET x86_64-macos)
include("${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake")
