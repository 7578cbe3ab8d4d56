# JSON-RPC, the catalogue, the session, the stdio transport and the tool set frame.
mossgate_test(NAME mcp_jsonrpc_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/JSONRPCTests.cpp
  LIBS mossgate_mcp)
mossgate_test(NAME mcp_tools_frame_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MCPToolsFrameTests.cpp
  LIBS mossgate_mcp)
mossgate_test(NAME mcp_server_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MCPServerTests.cpp ${CMAKE_CURRENT_LIST_DIR}/MCPTransportStdioTests.cpp
  LIBS mossgate_mcp)
