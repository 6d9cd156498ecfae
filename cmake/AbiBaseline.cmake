# cmake -DABIDW=... -DLIBRARY=... -DOUTPUT=... -DOPTIONS=... -P AbiBaseline.cmake
# Writes the ABI of LIBRARY to OUTPUT with abidw (the abi-baseline target).
if(NOT ABIDW)
  message(FATAL_ERROR "abidw not found: install abigail-tools and configure again")
endif()
get_filename_component(_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_dir}")
execute_process(COMMAND "${ABIDW}" ${OPTIONS} --out-file "${OUTPUT}" "${LIBRARY}"
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "abidw failed (${_rc}) on ${LIBRARY}")
endif()
message(STATUS "ABI of ${LIBRARY} written to ${OUTPUT}: review and commit it")
