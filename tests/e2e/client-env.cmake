# The helper and the setup app started as MCP clients start a stdio server (six variables of the
# client's environment), with the user's bus and keyring only at /run/user/<uid>/bus: in a mount
# namespace of its own (root; skipped elsewhere, with the reason), against the test Dovecot.
# Read before e2e.cmake (the files go in name order), so it looks for node itself.
find_program(MOSSGATE_NODE node)
if(NOT MOSSGATE_NODE)
  return()
endif()
set(_client_env "MOSSGATE_CLI=$<TARGET_FILE:mossgate-cli>")
if(TARGET Mossgate)
  list(APPEND _client_env "MOSSGATE_APP=$<TARGET_FILE:Mossgate>")
endif()
add_test(NAME e2e_client_environment COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/client-env.sh)
set_tests_properties(e2e_client_environment PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77
  ENVIRONMENT "${_client_env}")
mossgate_use_dovecot(e2e_client_environment dovecot)
