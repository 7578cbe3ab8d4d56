# End-to-end tests: the official MCP TypeScript SDK client (installed by `npm ci` in this folder)
# drives the built mossgate-cli over stdio, against the test Dovecot, with the password in the
# session's gnome-keyring (run ctest under scripts/with-keyring.sh). Node's own test runner prints
# its summary into the ctest log.
find_program(MOSSGATE_NODE node)
if(NOT MOSSGATE_NODE)
  message(WARNING "node not found: the end-to-end tests are not registered")
  return()
endif()

add_test(NAME e2e_mcp_sdk
  COMMAND ${MOSSGATE_NODE} --test --test-reporter=spec ${CMAKE_CURRENT_LIST_DIR}/mcp.test.mjs
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(e2e_mcp_sdk PROPERTIES LABELS e2e TIMEOUT 300
  ENVIRONMENT "MOSSGATE_CLI=$<TARGET_FILE:mossgate-cli>")
mossgate_use_dovecot(e2e_mcp_sdk dovecot)
mossgate_use_keyring(e2e_mcp_sdk)
