# Read by ctest in the package build (dh_auto_test), which runs the tests
# that this build can change. Left out: the tests that configure, build and
# install the whole tree once more in a scratch folder (the package build has
# just done all of that itself, so they would only double its time), and
# those that read the source tree alone, which the README's test command
# runs (the label "source" in tests/CMakeLists.txt).
set(CTEST_CUSTOM_TESTS_IGNORE
  install.without-gtest
  lexorin.package.static
  lexorin.package.shared
  completions.bash
  completions.zsh
  completions.fish
  completions.installed
  docs.manpages
  docs.benchmarks
  precommit.ruvane-hook
  harness.every-test-has-a-time-out)
