mossgate_test(NAME mcp_cleanup_heuristics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CleanupHeuristicsTests.cpp LIBS mossgate_mcp)
# The mail tools over a scripted mailbox: argument readings, limits, result shapes, the gate and
# the write decisions.
mossgate_test(NAME mcp_mail_tools_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReadToolsTests.cpp ${CMAKE_CURRENT_LIST_DIR}/ChangingToolsTests.cpp
  LIBS mossgate_mcp)
# The read tools with a real client against a scripted TLS server: the FETCH data a server sends.
mossgate_test(NAME mcp_read_tools_scripted_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReadToolsScriptedServerTests.cpp
  LIBS mossgate_mcp mossgate_scripted_tls_server)
mossgate_use_test_ca(mcp_read_tools_scripted_tests)
