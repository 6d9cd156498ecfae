# Static build for Linux on x86-64 with musl and Zig's toolchain; see
# zig-linux-musl.cmake.  The programs run here natively.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TEXTKIT_ZIG_TARGET x86_64-linux-musl)
include("${CMAKE_CURRENT_LIST_DIR}/zig-linux-musl.cmake")
