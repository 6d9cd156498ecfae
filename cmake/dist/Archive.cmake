# Makes the release archive of one target (see cmake/Dist.cmake, which runs
# it):
#
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DTARGET=... -DTOOLCHAIN=...
#         -DVERSION=... -DOUTPUT=....tar.gz -DGENERATOR=... -DMAKE_PROGRAM=...
#         -DZIG=... -DTAR=... -DGZIP=... [-DGIT=...] [-DREUSE=...] -P Archive.cmake
#
# It configures, builds and installs the tree in BUILD_DIR with the target's
# toolchain file (or installs the build in REUSE, made by the target's own
# preset and configured as the archive needs), moves what the install rules
# put in the stage into the archive's one folder, textkit-<version>-<target>/,
# and packs that folder. Two runs from the same commit give the same bytes,
# wherever the source and Zig are: every file's time is SOURCE_DATE_EPOCH (or
# the time of the last commit), the entries are sorted and owned by 0:0 with
# fixed modes, gzip stores no name or time, and no file may hold a path of
# this machine.
cmake_minimum_required(VERSION 3.21)

foreach(_var SOURCE_DIR BUILD_DIR TARGET TOOLCHAIN VERSION OUTPUT GENERATOR ZIG TAR GZIP)
  if("${${_var}}" STREQUAL "")
    message(FATAL_ERROR "Archive.cmake: -D${_var}=... is missing")
  endif()
endforeach()

# --- the time of every file --------------------------------------------------
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(_epoch "")
  if(GIT)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(_epoch STREQUAL "")
    message(FATAL_ERROR "No time for the archive's files: ${SOURCE_DIR} is not a git "
                        "checkout (or git is missing). Set SOURCE_DATE_EPOCH to the time, "
                        "in seconds since 1970, that the files should carry.")
  endif()
endif()
if(NOT _epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${_epoch}', not a number of seconds")
endif()
# Handed to the compiler too, which then gives __DATE__ and __TIME__ that
# time should any source ever use them.
set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")

# Nothing of the caller's own set-up may reach the build: flags from the
# environment would change the bytes of the programs.
foreach(_var CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_BUILD_TYPE CMAKE_TOOLCHAIN_FILE
             CMAKE_PREFIX_PATH CMAKE_INSTALL_PREFIX DESTDIR CMAKE_GENERATOR MAKEFLAGS)
  unset(ENV{${_var}})
endforeach()
set(ENV{LC_ALL} C)

string(REGEX MATCH "macos$" _macos "${TARGET}")
set(_name "textkit-${VERSION}-${TARGET}")
set(_stage "${BUILD_DIR}/stage")
set(_work "${BUILD_DIR}/archive")
set(_root "${_work}/${_name}")

# --- configure, build, install ----------------------------------------------
# The toolchain files give every Zig build the flags that keep paths of this
# machine out of it (cmake/zig-tools.cmake); here come the rest. A suite's
# build of this target (REUSE, from TEXTKIT_DIST_REUSE) is packed as it is,
# so that the programs in the archive are the ones its tests ran: it must
# have been configured exactly as below, which is checked, not assumed, and
# two makings from one commit, one of them from scratch, give the same bytes
# (tests/dist/archives_test.sh).
file(REAL_PATH "${ZIG}" _zig)
get_filename_component(_zig_dir "${_zig}" DIRECTORY)
set(_generator -G "${GENERATOR}")
if(MAKE_PROGRAM)
  list(APPEND _generator "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
set(_options
    "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}"
    "-DTEXTKIT_ZIG=${ZIG}"
    -DCMAKE_BUILD_TYPE=Release
    # Zig builds the C++ library once for each optimisation: the checks then
    # link against the same one as the programs.
    -DCMAKE_TRY_COMPILE_CONFIGURATION=Release
    -DTEXTKIT_WARNINGS_AS_ERRORS=ON
    -DCMAKE_INSTALL_PREFIX=/usr/local
    -DCMAKE_INSTALL_LIBDIR=lib
    -DTEXTKIT_PORTABLE=OFF -DTEXTKIT_POSIX_ONLY=OFF -DBUILD_SHARED_LIBS=OFF)
set(_build "${BUILD_DIR}")
if(REUSE)
  set(_build "${REUSE}")
  # The flags that the toolchain gave that build, and nothing of the
  # environment's (CXXFLAGS) besides.
  list(APPEND _options "-DCMAKE_CXX_FLAGS=-O2 -g0 -s -fno-lto -ffile-prefix-map=${_zig_dir}=zig \
-ffile-prefix-map=${REUSE}=build -ffile-prefix-map=${SOURCE_DIR}=.")
  file(STRINGS "${REUSE}/CMakeCache.txt" _cache REGEX "^[A-Za-z_]+:[A-Z]+=")
  foreach(_option IN LISTS _options)
    string(REGEX MATCH "^-D([A-Za-z_]+)=(.*)$" _ "${_option}")
    set(_cache_var "${CMAKE_MATCH_1}")
    set(_want "${CMAKE_MATCH_2}")
    set(_have "<not set>")
    foreach(_line IN LISTS _cache)
      if(_line MATCHES "^${_cache_var}:[A-Z]+=(.*)$")
        set(_have "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    # An option left at its default is off.
    if(_have STREQUAL "<not set>" AND _want STREQUAL "OFF")
      set(_have OFF)
    endif()
    if(NOT _have STREQUAL _want)
      message(FATAL_ERROR "${REUSE} cannot be packed as the ${TARGET} archive: it has "
                          "${_cache_var}=${_have}, the archive needs ${_want}")
    endif()
  endforeach()
  message(STATUS "${TARGET}: packing the build in ${REUSE}")
else()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" ${_generator} ${_options}
            -DTEXTKIT_DIST=OFF -DTEXTKIT_TESTS=OFF -DTEXTKIT_INSTALL=ON
            -DTEXTKIT_FUZZ=OFF -DTEXTKIT_BENCH=OFF
    COMMAND_ERROR_IS_FATAL ANY)
endif()
# The programs everywhere; Lexorin is shipped for macOS, where no package
# manager of ours carries it.
set(_targets ruvane pelkin)
set(_components programs)
if(_macos)
  list(APPEND _targets Lexorin)
  list(APPEND _components development)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${_build}" --target ${_targets}
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${_stage}" "${_work}")
foreach(_component IN LISTS _components)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${_build}" --prefix "${_stage}"
                          --component ${_component}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# --- the archive's folder ----------------------------------------------------
# Each installed file is moved to its place; whatever is left in the stage
# afterwards is something new that the install rules make and this layout
# does not place yet, and stops the run rather than go missing unnoticed.
file(MAKE_DIRECTORY "${_root}/docs" "${_root}/completions")
function(_place from to)
  if(NOT EXISTS "${_stage}/${from}")
    message(FATAL_ERROR "${_name}: the install rules did not install ${from}")
  endif()
  file(RENAME "${_stage}/${from}" "${_root}/${to}")
endfunction()
foreach(_program ruvane pelkin)
  _place(bin/${_program} ${_program})
  _place(share/man/man1/${_program}.1 docs/${_program}.1)
  _place(share/bash-completion/completions/${_program} completions/${_program}.bash)
  _place(share/fish/vendor_completions.d/${_program}.fish completions/${_program}.fish)
  file(GLOB _zsh RELATIVE "${_stage}" "${_stage}/share/zsh/*/_${_program}")
  if(NOT _zsh)
    message(FATAL_ERROR "${_name}: the install rules did not install _${_program} for zsh")
  endif()
  _place(${_zsh} completions/_${_program})
endforeach()
if(_macos)
  _place(share/man/man3/lexorin.3 docs/lexorin.3)
  _place(include include)
  _place(lib lib)
  # The installed lexorin.pc names the stage; in the archive it names the
  # folder it is in, so it holds wherever the archive is unpacked.
  set(_pc "${_root}/lib/pkgconfig/lexorin.pc")
  file(READ "${_pc}" _text)
  string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=\${pcfiledir}/../.." _text "${_text}")
  file(WRITE "${_pc}" "${_text}")
endif()
file(GLOB_RECURSE _left LIST_DIRECTORIES false RELATIVE "${_stage}" "${_stage}/*")
if(_left)
  message(FATAL_ERROR "${_name}: installed but not placed in the archive: ${_left}")
endif()

foreach(_doc README.md LICENSE)
  file(COPY_FILE "${SOURCE_DIR}/${_doc}" "${_root}/${_doc}")
endforeach()
# INSTALL.txt says where each file goes; the library's part only for macOS.
set(DIST_NAME "${_name}")
if(_macos)
  set(DIST_SYSTEM "macOS on ${TARGET}")
  set(_part INSTALL-macos.txt)
else()
  set(DIST_SYSTEM "Linux on ${TARGET}")
  set(_part INSTALL-linux.txt)
endif()
string(REGEX REPLACE "-.*" "" _cpu "${TARGET}")
if(_cpu STREQUAL "x86_64")
  string(REPLACE "${TARGET}" "x86-64 (Intel and AMD)" DIST_SYSTEM "${DIST_SYSTEM}")
else()
  string(REPLACE "${TARGET}" "64-bit ARM (arm64)" DIST_SYSTEM "${DIST_SYSTEM}")
endif()
file(READ "${CMAKE_CURRENT_LIST_DIR}/${_part}" DIST_SYSTEM_PART)
set(DIST_LIBRARY_PART "")
if(_macos)
  file(READ "${CMAKE_CURRENT_LIST_DIR}/INSTALL-lexorin.txt" DIST_LIBRARY_PART)
  string(CONFIGURE "${DIST_LIBRARY_PART}" DIST_LIBRARY_PART @ONLY)
endif()
file(READ "${CMAKE_CURRENT_LIST_DIR}/INSTALL.txt.in" _text)
string(CONFIGURE "${_text}" _text @ONLY)
string(STRIP "${_text}" _text)
file(WRITE "${_root}/INSTALL.txt" "${_text}\n")

# Fixed modes, whatever the umask: programs 755, everything else 644.
file(CHMOD_RECURSE "${_work}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
file(CHMOD "${_root}/ruvane" "${_root}/pelkin"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)

# No file may name a folder of this machine: the source and build folders,
# Zig's own folder, or its cache. Such a path would make the bytes depend on
# where the build ran.
set(_paths "${SOURCE_DIR}" "${BUILD_DIR}" "${_build}" "${_zig_dir}")
if(DEFINED ENV{ZIG_GLOBAL_CACHE_DIR})
  list(APPEND _paths "$ENV{ZIG_GLOBAL_CACHE_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  list(APPEND _paths "$ENV{XDG_CACHE_HOME}/zig")
elseif(DEFINED ENV{HOME})
  list(APPEND _paths "$ENV{HOME}/.cache/zig")
endif()
file(GLOB_RECURSE _files LIST_DIRECTORIES false "${_root}/*")
foreach(_file IN LISTS _files)
  foreach(_path IN LISTS _paths)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" _pattern "${_path}")
    file(STRINGS "${_file}" _hits REGEX "${_pattern}")
    if(_hits)
      list(GET _hits 0 _hit)
      message(FATAL_ERROR "${_file} names ${_path}, a folder of this build: ${_hit}")
    endif()
  endforeach()
endforeach()

# --- the archive -------------------------------------------------------------
execute_process(
  COMMAND "${TAR}" --create --format=gnu --sort=name "--mtime=@${_epoch}"
          --owner=0 --group=0 --numeric-owner
          "--directory=${_work}" --file=- "${_name}"
  COMMAND "${GZIP}" -n -9
  OUTPUT_FILE "${OUTPUT}.part"
  COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
file(SIZE "${OUTPUT}" _size)
message(STATUS "${OUTPUT}: ${_size} bytes")
