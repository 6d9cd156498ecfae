# Cross build for IBM Z Linux (s390x: 64-bit and big-endian;
# g++-s390x-linux-gnu, qemu-s390x).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TEXTKIT_CROSS_TRIPLE s390x-linux-gnu)
set(TEXTKIT_CROSS_QEMU qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
