# Test servers as CTest fixtures:
#   tls_certs       test CA and server certificates (openssl) in MOSSGATE_TEST_CERT_DIR
#   dovecot         a private Dovecot on 127.0.0.1 (implicit TLS); info in MOSSGATE_DOVECOT_ENV
#   dovecot_nomove  the same without MOVE, where UID MOVE is refused; MOSSGATE_DOVECOT_NOMOVE_ENV
# The env files hold KEY=VALUE lines (see dovecot/start.sh); dovecot/new-account.sh ENVFILE makes
# a fresh account seeded with tests/support/mail/*.eml and prints its login name.
#
# mossgate_use_test_ca(<test>) lets a test trust the test CA (SSL_CERT_FILE) and find the
# certificates (MOSSGATE_TEST_CERT_DIR); mossgate_use_dovecot(<test> dovecot|dovecot_nomove...)
# also starts the servers named and passes MOSSGATE_DOVECOT_ENV and MOSSGATE_DOVECOT_NOMOVE_ENV.

set(MOSSGATE_TEST_CERT_DIR ${CMAKE_BINARY_DIR}/tests/tls CACHE INTERNAL "test certificates")
set(MOSSGATE_TEST_CA_FILE ${MOSSGATE_TEST_CERT_DIR}/ca.pem CACHE INTERNAL "test CA")
set(MOSSGATE_DOVECOT_ENV ${CMAKE_BINARY_DIR}/tests/dovecot/normal.env CACHE INTERNAL "test Dovecot")
set(MOSSGATE_DOVECOT_NOMOVE_ENV ${CMAKE_BINARY_DIR}/tests/dovecot/nomove.env CACHE INTERNAL "test Dovecot, no MOVE")
set(MOSSGATE_DOVECOT_NEW_ACCOUNT ${CMAKE_CURRENT_LIST_DIR}/dovecot/new-account.sh CACHE INTERNAL "account script")

set(_dovecot_dir ${CMAKE_CURRENT_LIST_DIR}/dovecot)
set(_mail_dir ${CMAKE_CURRENT_LIST_DIR}/mail)

add_test(NAME tls_certs_make COMMAND bash ${_dovecot_dir}/make-certs.sh ${MOSSGATE_TEST_CERT_DIR})
set_tests_properties(tls_certs_make PROPERTIES FIXTURES_SETUP tls_certs LABELS fixture TIMEOUT 60)

foreach(_kind normal nomove)
  if(_kind STREQUAL normal)
    set(_fixture dovecot)
    set(_env ${MOSSGATE_DOVECOT_ENV})
  else()
    set(_fixture dovecot_nomove)
    set(_env ${MOSSGATE_DOVECOT_NOMOVE_ENV})
  endif()
  add_test(NAME ${_fixture}_start
    COMMAND bash ${_dovecot_dir}/start.sh ${_kind} ${_env} ${MOSSGATE_TEST_CERT_DIR} ${_mail_dir})
  set_tests_properties(${_fixture}_start PROPERTIES
    FIXTURES_SETUP ${_fixture} FIXTURES_REQUIRED tls_certs LABELS fixture TIMEOUT 60)
  add_test(NAME ${_fixture}_stop COMMAND bash ${_dovecot_dir}/stop.sh ${_env})
  set_tests_properties(${_fixture}_stop PROPERTIES FIXTURES_CLEANUP ${_fixture} LABELS fixture TIMEOUT 60)
endforeach()

# A configuration that Dovecot refuses ends start.sh at once, with Dovecot's message once.
add_test(NAME dovecot_start_refused
  COMMAND bash ${_dovecot_dir}/start-refused-check.sh ${MOSSGATE_TEST_CERT_DIR})
set_tests_properties(dovecot_start_refused PROPERTIES FIXTURES_REQUIRED tls_certs LABELS integration TIMEOUT 60)

function(mossgate_use_test_ca test)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED tls_certs)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "SSL_CERT_FILE=${MOSSGATE_TEST_CA_FILE}" "MOSSGATE_TEST_CERT_DIR=${MOSSGATE_TEST_CERT_DIR}")
endfunction()

function(mossgate_use_dovecot test)
  mossgate_use_test_ca(${test})
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${ARGN})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "MOSSGATE_DOVECOT_ENV=${MOSSGATE_DOVECOT_ENV}" "MOSSGATE_DOVECOT_NOMOVE_ENV=${MOSSGATE_DOVECOT_NOMOVE_ENV}")
endfunction()
