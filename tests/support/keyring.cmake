# The test keyring as a CTest fixture:
#   keyring   gnome-keyring in the private D-Bus session of scripts/with-keyring.sh; its setup only
#             checks that ctest runs inside that session, so the tests that need it fail at once
#             (not run, with the check's message) instead of waiting on a bus that never answers.
#
# mossgate_use_keyring(<test>) makes a test require it.

add_executable(test_peers_check ${CMAKE_CURRENT_LIST_DIR}/TestPeersCheck.cpp)
target_include_directories(test_peers_check PRIVATE ${PROJECT_SOURCE_DIR}/tests)

add_test(NAME keyring_check COMMAND test_peers_check)
set_tests_properties(keyring_check PROPERTIES FIXTURES_SETUP keyring LABELS fixture TIMEOUT 30)

function(mossgate_use_keyring test)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED keyring)
endfunction()

# store_secret_bytes: stores any bytes as a password, as another program may (secret-tool refuses
# what is no UTF-8). Tests find it at MOSSGATE_STORE_SECRET_BYTES.
add_executable(store_secret_bytes ${CMAKE_CURRENT_LIST_DIR}/StoreSecretBytes.cpp)
target_link_libraries(store_secret_bytes PRIVATE PkgConfig::LIBSECRET)

function(mossgate_use_store_secret_bytes test)
  target_compile_definitions(${test} PRIVATE MOSSGATE_STORE_SECRET_BYTES="$<TARGET_FILE:store_secret_bytes>")
  add_dependencies(${test} store_secret_bytes)
endfunction()
