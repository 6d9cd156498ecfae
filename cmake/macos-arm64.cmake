# Cross build for macOS on Apple silicon (arm64) with Zig's toolchain; see
# zig-macos.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(TEXTKIT_ZIG_TARGET aarch64-macos)
include("${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake")
