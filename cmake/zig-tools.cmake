# Included by the Zig toolchain files (zig-macos.cmake, zig-linux-musl.cmake)
# once they have found TEXTKIT_ZIG.
# The archiver and the index must write archives that Zig's linker reads;
# its own do.  CMake takes a program, not a command, for them, so each is a
# small script next to the build that starts Zig.
foreach(_tool ar ranlib)
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/zig-${_tool}"
       CONTENT "#!/bin/sh\nexec '${TEXTKIT_ZIG}' ${_tool} \"$@\"\n")
  file(CHMOD "${CMAKE_BINARY_DIR}/zig-${_tool}"
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
endforeach()
set(CMAKE_AR "${CMAKE_BINARY_DIR}/zig-ar" CACHE FILEPATH "Zig's archiver" FORCE)
set(CMAKE_RANLIB "${CMAKE_BINARY_DIR}/zig-ranlib" CACHE FILEPATH "Zig's archive index" FORCE)

# Every build with Zig is made as its release archive is (cmake/dist/), so
# that a build that was tested can be packed as it is: paths of this machine
# stay out of the objects and the programs. Zig emits debug information
# unless told not to (-g0), and it names its own folder for every header of
# the C++ library; the prefix maps rewrite the file names that are left, and
# the programs are stripped (-s), since the C and C++ libraries that Zig
# builds into its cache would carry debug information too.
#
# Zig builds musl, libc++ and the rest into its cache once for each way of
# linking: optimised or not, stripped or not, with link-time optimisation
# or without. CMake's first look at the compiler compiles and links a
# program in one command with these flags alone, which Zig would link with
# link-time optimisation and debug information, and so build the libraries
# a second time for nothing else; -O2 -s -fno-lto make it link as every
# other link of the build does (-O3, later on the line, wins where both
# come). -s and -fno-lto are Zig's own and change no object.
file(REAL_PATH "${TEXTKIT_ZIG}" _textkit_zig_real)
get_filename_component(_textkit_zig_dir "${_textkit_zig_real}" DIRECTORY)
set(_textkit_zig_flags "-O2 -g0 -s -fno-lto -ffile-prefix-map=${_textkit_zig_dir}=zig")
string(APPEND _textkit_zig_flags " -ffile-prefix-map=${CMAKE_BINARY_DIR}=build"
              " -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
set(CMAKE_C_FLAGS_INIT "${_textkit_zig_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_textkit_zig_flags}")
