# Static build for Linux on 64-bit ARM with musl and Zig's toolchain; see
# zig-linux-musl.cmake.  The programs and tests run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TEXTKIT_ZIG_TARGET aarch64-linux-musl)
set(TEXTKIT_MUSL_EMULATOR qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/zig-linux-musl.cmake")
