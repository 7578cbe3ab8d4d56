# test-connection and a tool call through a host name whose first address drops every packet, in
# a private network namespace with a Dovecot of its own (needs root; skipped, saying why, elsewhere).
mossgate_test(NAME cli_dropping_address_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CLIDroppingAddressTests.cpp
  LIBS mossgate_cli LABELS integration PRIVATE_NETWORK)
target_compile_definitions(cli_dropping_address_tests PRIVATE MOSSGATE_CLI_PATH="$<TARGET_FILE:mossgate-cli>")
add_dependencies(cli_dropping_address_tests mossgate-cli)
mossgate_use_test_ca(cli_dropping_address_tests)
mossgate_use_keyring(cli_dropping_address_tests)
