# How the tests read Dovecot's rawlog (DovecotFixture.hpp): no server needed.
mossgate_test(NAME rawlog_order_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RawlogOrderTests.cpp)
