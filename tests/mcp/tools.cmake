mossgate_test(NAME mcp_cleanup_heuristics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CleanupHeuristicsTests.cpp LIBS mossgate_mcp)
