# Cross build for 64-bit RISC-V Linux (riscv64: RV64GC, no vector
# extension in Debian's baseline; g++-riscv64-linux-gnu, qemu-riscv64).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TEXTKIT_CROSS_TRIPLE riscv64-linux-gnu)
set(TEXTKIT_CROSS_QEMU qemu-riscv64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
