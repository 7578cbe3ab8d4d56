mossgate_test(NAME mcp_cleanup_heuristics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CleanupHeuristicsTests.cpp LIBS mossgate_mcp)
# The mail tools over a scripted mailbox: argument readings, limits, result shapes, the gate and
# the write decisions.
mossgate_test(NAME mcp_mail_tools_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReadToolsTests.cpp ${CMAKE_CURRENT_LIST_DIR}/ChangingToolsTests.cpp
  LIBS mossgate_mcp)
