# The network half of the IMAP client: line framing and engine helpers (pure), fault transcripts
# against an in-process TLS server, and the mail operations against a real Dovecot.
mossgate_test(NAME imap_line_reader_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPLineReaderTests.cpp ${CMAKE_CURRENT_LIST_DIR}/IMAPCommandEngineTests.cpp
  LIBS mossgate_imap)

add_library(mossgate_scripted_tls_server STATIC ${CMAKE_CURRENT_LIST_DIR}/ScriptedTLSServer.cpp)
target_include_directories(mossgate_scripted_tls_server PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(mossgate_scripted_tls_server PUBLIC Boost::headers OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
target_compile_definitions(mossgate_scripted_tls_server PRIVATE BOOST_ASIO_NO_DEPRECATED)

mossgate_test(NAME imap_client_scripted_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPClientScriptedTests.cpp
  LIBS mossgate_imap mossgate_scripted_tls_server)
mossgate_use_test_ca(imap_client_scripted_tests)

mossgate_test(NAME imap_client_dovecot_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPClientDovecotTests.cpp
  LIBS mossgate_imap LABELS integration)
mossgate_use_dovecot(imap_client_dovecot_tests dovecot dovecot_nomove)

mossgate_test(NAME imap_connection_opening_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPConnectionOpeningTests.cpp
  LIBS mossgate_imap mossgate_scripted_tls_server)
mossgate_use_test_ca(imap_connection_opening_tests)

# Opening by a host name that is unknown or whose name server never answers, in a private network
# and mount namespace (needs root; skipped, saying why, elsewhere).
mossgate_test(NAME imap_name_lookup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPNameLookupTests.cpp
  LIBS mossgate_imap LABELS integration PRIVATE_NETWORK)
