# The seven mail tools end to end: the SDK client, mossgate-cli serve, the test Dovecot (with and
# without MOVE) and its rawlog.
if(NOT MOSSGATE_NODE)
  return()
endif()
add_test(NAME e2e_mail_tools
  COMMAND ${MOSSGATE_NODE} --test --test-reporter=spec ${CMAKE_CURRENT_LIST_DIR}/tools-mail.test.mjs
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(e2e_mail_tools PROPERTIES LABELS e2e TIMEOUT 300
  ENVIRONMENT "MOSSGATE_CLI=$<TARGET_FILE:mossgate-cli>")
mossgate_use_dovecot(e2e_mail_tools dovecot dovecot_nomove)
mossgate_use_keyring(e2e_mail_tools)

# How the tests above read the rawlog: no server, no helper.
add_test(NAME e2e_rawlog_order
  COMMAND ${MOSSGATE_NODE} --test --test-reporter=spec ${CMAKE_CURRENT_LIST_DIR}/rawlog.test.mjs
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(e2e_rawlog_order PROPERTIES LABELS e2e TIMEOUT 60)
