mossgate_test(NAME core_text_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextTests.cpp LIBS mossgate_core)
