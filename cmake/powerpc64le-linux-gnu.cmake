# Cross build for 64-bit little-endian POWER Linux (ppc64el: POWER8 and
# later; g++-powerpc64le-linux-gnu, qemu-ppc64le).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(TEXTKIT_CROSS_TRIPLE powerpc64le-linux-gnu)
set(TEXTKIT_CROSS_QEMU qemu-ppc64le)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
