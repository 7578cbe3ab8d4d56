# The helper program itself, run as a child process in a private HOME: usage, exit statuses,
# print-config, status, the raw stdio line rules, and test-connection against the test Dovecot
# with the password in the session's gnome-keyring.
mossgate_test(NAME cli_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CLITests.cpp LIBS mossgate_core mossgate_mcp)
target_compile_definitions(cli_tests PRIVATE MOSSGATE_CLI_PATH="$<TARGET_FILE:mossgate-cli>")
add_dependencies(cli_tests mossgate-cli)

mossgate_test(NAME cli_connection_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CLIConnectionTests.cpp
  LIBS mossgate_cli LABELS integration)
target_compile_definitions(cli_connection_tests PRIVATE MOSSGATE_CLI_PATH="$<TARGET_FILE:mossgate-cli>")
add_dependencies(cli_connection_tests mossgate-cli)
mossgate_use_dovecot(cli_connection_tests dovecot dovecot_nomove)
mossgate_use_keyring(cli_connection_tests)

# Locks its keyring: in a session of its own.
mossgate_test(NAME cli_locked_keyring_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CLILockedKeyringTests.cpp
  LIBS mossgate_core mossgate_mcp LABELS keyring OWN_KEYRING)
target_compile_definitions(cli_locked_keyring_tests PRIVATE MOSSGATE_CLI_PATH="$<TARGET_FILE:mossgate-cli>")
add_dependencies(cli_locked_keyring_tests mossgate-cli)

# No bus of the user's, on a private X display (GLib could start one over it), with buses of the
# test's own where the rule does not take them.
mossgate_test(NAME cli_nobus_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CLINoBusTests.cpp LIBS mossgate_core mossgate_mcp)
target_compile_definitions(cli_nobus_tests PRIVATE MOSSGATE_CLI_PATH="$<TARGET_FILE:mossgate-cli>")
add_dependencies(cli_nobus_tests mossgate-cli)

# Ends and restarts its keyring daemon under a running serve session: in a session of its own.
mossgate_test(NAME cli_keyring_restart_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CLIKeyringRestartTests.cpp
  LIBS mossgate_core mossgate_mcp LABELS keyring OWN_KEYRING)
target_compile_definitions(cli_keyring_restart_tests PRIVATE MOSSGATE_CLI_PATH="$<TARGET_FILE:mossgate-cli>")
add_dependencies(cli_keyring_restart_tests mossgate-cli)
