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
