# A cross build for Linux with one of Debian's cross compilers
# (g++-TRIPLE); the programs and tests run under qemu-user, which finds the
# target's C and C++ libraries under the cross compiler's sysroot.  No
# binfmt set-up is needed: CMake starts every program of the build through
# the emulator.  Included by the toolchain files of each target, which set
# CMAKE_SYSTEM_PROCESSOR, TEXTKIT_CROSS_TRIPLE and TEXTKIT_CROSS_QEMU.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TEXTKIT_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TEXTKIT_CROSS_TRIPLE}-g++)

set(_sysroot /usr/${TEXTKIT_CROSS_TRIPLE})
set(CMAKE_CROSSCOMPILING_EMULATOR ${TEXTKIT_CROSS_QEMU} -L ${_sysroot})

# Libraries and headers come from the target's folders only; programs that
# the build runs (Python for the terminal tests, the shells) from the host.
set(CMAKE_FIND_ROOT_PATH ${_sysroot} /usr/lib/${TEXTKIT_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
