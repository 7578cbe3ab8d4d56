# The pure half of the IMAP client: data model, response parser, decoders, HTML flattening and
# mailbox mapper, checked against responses captured from Dovecot (data/).
mossgate_test(NAME imap_model_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPModelsTests.cpp
              LIBS mossgate_imap nlohmann_json::nlohmann_json)
mossgate_test(NAME imap_tokenizer_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPTokenizerTests.cpp LIBS mossgate_imap)
mossgate_test(NAME imap_response_parser_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPResponseParserTests.cpp
              LIBS mossgate_imap)
mossgate_test(NAME imap_decoding_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPDecodingTests.cpp LIBS mossgate_imap)
mossgate_test(NAME imap_html_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/IMAPHTMLTests.cpp
              LIBS mossgate_imap ICU::i18n ICU::uc)
mossgate_test(NAME imap_mailbox_mapper_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/MailboxMapperTests.cpp
              LIBS mossgate_imap)
