# Compiler and linker hardening, on by default (TEXTKIT_HARDENING=OFF turns it
# off): _FORTIFY_SOURCE (3 where the compiler and C library support it, else
# 2; only in optimised builds and not under the sanitizers), the strong stack
# protector, stack clash protection, control-flow protection on x86-64, full
# RELRO with immediate binding, a non-executable stack and PIE programs.
#
# Every flag is first tried on this compiler and linker and left out where it
# is not accepted. The flags are put in front of CMAKE_<LANG>_FLAGS and the
# linker flags of this directory and below, so anything given through
# CXXFLAGS, LDFLAGS or -DCMAKE_CXX_FLAGS=... comes later and wins
# (-fno-stack-protector, -U_FORTIFY_SOURCE, -Wl,-z,lazy ...).
#
# Include it from the top-level CMakeLists.txt before the targets are made.

option(TEXTKIT_HARDENING "Build with the compiler and linker hardening flags" ON)

# Programs are position-independent executables where the toolchain can link
# them (policy CMP0083 adds -pie at link time); libraries get -fPIC anyway.
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE _textkit_pie_message LANGUAGES CXX)
if(TEXTKIT_HARDENING)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

if(NOT TEXTKIT_HARDENING)
  message(STATUS "Hardening flags: off (TEXTKIT_HARDENING=OFF)")
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

set(_textkit_cflags "")
set(_textkit_ldflags "")
set(_textkit_user_flags "${CMAKE_CXX_FLAGS}")

# Accepts FLAG for the compile step when the compiler takes it without a
# warning; the cache variable VAR remembers the answer.
function(_textkit_try_cflag flag var)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_compiler_flag("${flag}" ${var})
  if(${var})
    list(APPEND _textkit_cflags "${flag}")
    set(_textkit_cflags "${_textkit_cflags}" PARENT_SCOPE)
  endif()
endfunction()

function(_textkit_try_ldflag flag var)
  set(CMAKE_REQUIRED_QUIET ON)
  check_linker_flag(CXX "${flag}" ${var})
  if(${var})
    list(APPEND _textkit_ldflags "${flag}")
    set(_textkit_ldflags "${_textkit_ldflags}" PARENT_SCOPE)
  endif()
endfunction()

# _FORTIFY_SOURCE needs optimisation (glibc warns without it) and gets in the
# way of the sanitizers' interceptors; a level given by the user is kept.
set(_textkit_optimised FALSE)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   OR _textkit_user_flags MATCHES "(^| )-O([1-9sgz]|fast)?( |$)")
  set(_textkit_optimised TRUE)
endif()
if(_textkit_user_flags MATCHES "-O0")
  set(_textkit_optimised FALSE)
endif()
set(_textkit_fortify "")
if(_textkit_user_flags MATCHES "_FORTIFY_SOURCE")
  set(_textkit_fortify "as given in CXXFLAGS")
elseif(_textkit_user_flags MATCHES "-fsanitize=")
  set(_textkit_fortify "off: sanitizer build")
elseif(NOT _textkit_optimised)
  set(_textkit_fortify "off: not an optimised build")
else()
  # Level 3 is real only where the C library turns it on (glibc 2.34 with
  # GCC 12 or clang 9); elsewhere it would silently mean less.
  foreach(_level 3 2)
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${_level} -Werror")
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("
#include <cstdio>
#include <cstring>
#if defined(__USE_FORTIFY_LEVEL) && __USE_FORTIFY_LEVEL < ${_level}
#error this level of _FORTIFY_SOURCE is not supported
#endif
int main(int argc, char** argv)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, \"%d\", argc);
    return static_cast<int>(std::strlen(buffer)) + (argv[0] != nullptr);
}" TEXTKIT_HAVE_FORTIFY_${_level})
    unset(CMAKE_REQUIRED_FLAGS)
    if(TEXTKIT_HAVE_FORTIFY_${_level})
      list(APPEND _textkit_cflags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${_level})
      set(_textkit_fortify "${_level}")
      break()
    endif()
  endforeach()
  if(_textkit_fortify STREQUAL "")
    set(_textkit_fortify "off: not supported")
  endif()
endif()

_textkit_try_cflag(-fstack-protector-strong TEXTKIT_HAVE_STACK_PROTECTOR_STRONG)
_textkit_try_cflag(-fstack-clash-protection TEXTKIT_HAVE_STACK_CLASH_PROTECTION)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  _textkit_try_cflag(-fcf-protection TEXTKIT_HAVE_CF_PROTECTION)
endif()

# RELRO, immediate binding and the stack note are ELF's; a linker for another
# format (Mach-O) may take the options and silently do nothing with them.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  _textkit_try_ldflag("LINKER:-z,relro" TEXTKIT_HAVE_RELRO)
  _textkit_try_ldflag("LINKER:-z,now" TEXTKIT_HAVE_BIND_NOW)
  _textkit_try_ldflag("LINKER:-z,noexecstack" TEXTKIT_HAVE_NOEXECSTACK)
endif()

# check_linker_flag understands the LINKER: prefix; the *_LINKER_FLAGS
# variables do not, so spell it out for the compiler driver.
list(TRANSFORM _textkit_ldflags REPLACE "^LINKER:" "-Wl,")

list(JOIN _textkit_cflags " " _textkit_cflags)
list(JOIN _textkit_ldflags " " _textkit_ldflags)
string(STRIP "${_textkit_cflags} ${CMAKE_CXX_FLAGS}" CMAKE_CXX_FLAGS)
foreach(_kind EXE SHARED MODULE)
  string(STRIP "${_textkit_ldflags} ${CMAKE_${_kind}_LINKER_FLAGS}" CMAKE_${_kind}_LINKER_FLAGS)
endforeach()

message(STATUS "Hardening flags: ${_textkit_cflags} ${_textkit_ldflags}"
               " (_FORTIFY_SOURCE: ${_textkit_fortify})")
