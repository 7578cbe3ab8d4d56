# The localhost HTTP transport: the request reader as a table of heads and splits, then the server
# over real sockets on 127.0.0.1 (port chosen by the system), with a gated mail client stand-in
# for overlapping calls.
mossgate_test(NAME mcp_http_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HTTPRequestHeadTests.cpp ${CMAKE_CURRENT_LIST_DIR}/HTTPTransportTests.cpp
  LIBS mossgate_mcp)
