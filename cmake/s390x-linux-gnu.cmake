# Cross build for IBM Z Linux (s390x: 64-bit and big-endian) with Debian's
# cross compiler (g++-s390x-linux-gnu); the programs and tests run under
# qemu-user, which finds the target's C and C++ libraries under the cross
# compiler's sysroot.  No binfmt set-up is needed: CMake starts every program
# of the build through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(_sysroot /usr/s390x-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L ${_sysroot})

# Libraries and headers come from the target's folders only; programs that
# the build runs (Python for the terminal tests, the shells) from the host.
set(CMAKE_FIND_ROOT_PATH ${_sysroot} /usr/lib/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
