# The test and CI scripts' own checks: what a run did not run is listed with its reasons, and CI
# removes what earlier runs left and nothing in use. No server needed.
add_test(NAME skipped_tests_check COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/skipped-tests-check.sh)
add_test(NAME ci_sweep_check COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ci-sweep-check.sh)
set_tests_properties(skipped_tests_check ci_sweep_check PROPERTIES LABELS unit TIMEOUT 120)
