# test-connection and a serve session with a server name whose name server never answers, in a
# private network and mount namespace (needs root; skipped, saying why, elsewhere).
mossgate_test(NAME cli_unanswered_lookup_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CLIUnansweredLookupTests.cpp
  LIBS mossgate_cli LABELS integration PRIVATE_NETWORK)
target_compile_definitions(cli_unanswered_lookup_tests PRIVATE MOSSGATE_CLI_PATH="$<TARGET_FILE:mossgate-cli>")
add_dependencies(cli_unanswered_lookup_tests mossgate-cli)
mossgate_use_keyring(cli_unanswered_lookup_tests)
