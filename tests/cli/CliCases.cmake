# add_cli_cases(<tool> <program-target> <cases-dir>)
# Registers one CTest test per case directory under <cases-dir>, named
# cli.<tool>.<case>, each run by run_case.sh against the built program (or,
# in a cross build, against its runner under the emulator), each with a
# time-out that leaves the driver's own per-run bound room to act first.
set(_cli_driver "${CMAKE_CURRENT_LIST_DIR}/run_case.sh")

function(add_cli_cases tool target dir)
  file(GLOB _entries LIST_DIRECTORIES true CONFIGURE_DEPENDS "${dir}/*")
  foreach(_case IN LISTS _entries)
    if(IS_DIRECTORY "${_case}")
      get_filename_component(_name "${_case}" NAME)
      textkit_runner(_program ${target})
      add_test(NAME cli.${tool}.${_name}
               COMMAND bash "${_cli_driver}" "${_program}" "${_case}")
      set_tests_properties(cli.${tool}.${_name} PROPERTIES LABELS "cli;${tool}"
                           TIMEOUT ${TEXTKIT_CASE_TIMEOUT})
    endif()
  endforeach()
endfunction()
