# Cross build for 32-bit ARM Linux (armhf: ARMv7, hard float, NEON not
# guaranteed; g++-arm-linux-gnueabihf, qemu-arm).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TEXTKIT_CROSS_TRIPLE arm-linux-gnueabihf)
set(TEXTKIT_CROSS_QEMU qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
