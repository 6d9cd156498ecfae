# Cross build for 32-bit ARM Linux (armhf: ARMv7, hard float, NEON not
# guaranteed) with Debian's cross compiler (g++-arm-linux-gnueabihf); the
# programs and tests run under qemu-user, which finds the target's C and C++
# libraries under the cross compiler's sysroot.  No binfmt set-up is needed:
# CMake starts every program of the build through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

set(_sysroot /usr/arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${_sysroot})

# Libraries and headers come from the target's folders only; programs that
# the build runs (Python for the terminal tests, the shells) from the host.
set(CMAKE_FIND_ROOT_PATH ${_sysroot} /usr/lib/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
