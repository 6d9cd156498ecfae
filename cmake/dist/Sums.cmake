# Writes DIR/SHA256SUMS, the sums of the release archives in the form that
# `sha256sum -c SHA256SUMS` checks (see cmake/Dist.cmake, which runs it):
#
#   cmake -DDIR=... -DARCHIVES=a.tar.gz,b.tar.gz -DSHA256SUM=... -P Sums.cmake
#
# The names are relative, so the file checks the archives wherever the two
# are put side by side.
cmake_minimum_required(VERSION 3.21)

string(REPLACE "," ";" _archives "${ARCHIVES}")
if(NOT _archives)
  message(FATAL_ERROR "Sums.cmake: no archives (-DARCHIVES=...)")
endif()
execute_process(COMMAND "${SHA256SUM}" ${_archives}
                WORKING_DIRECTORY "${DIR}"
                OUTPUT_FILE "${DIR}/SHA256SUMS.part"
                COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${DIR}/SHA256SUMS.part" "${DIR}/SHA256SUMS")
file(READ "${DIR}/SHA256SUMS" _sums)
message(STATUS "${DIR}/SHA256SUMS:\n${_sums}")
