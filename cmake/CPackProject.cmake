# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE).
#
# The Debian packages take their one-line summaries from the first line of
# each component's description; CPack would put the project's summary in
# front of those, so the .deb files go without it.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
