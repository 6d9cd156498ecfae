# Read by ctest in the package build (dh_auto_test). These tests configure,
# build and install the whole tree once more in a scratch folder; the package
# build has just done all of that itself, so they would only double its time.
set(CTEST_CUSTOM_TESTS_IGNORE
  install.without-gtest
  lexorin.package.static
  lexorin.package.shared)
