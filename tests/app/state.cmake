# The setup app's state without a window, under a Qt application on the offscreen platform: the
# state with stand-ins for the desktop, Claude Desktop's processes and the IMAP client; Claude
# Desktop's file and process control for real; the connection test against the test Dovecot; the
# password in the session's gnome-keyring.
mossgate_test(NAME app_state_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppStateTests.cpp LIBS mossgate_app_state mossgate_app_test_main)

mossgate_test(NAME app_registration_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClaudeDesktopRegistrationTests.cpp LIBS mossgate_app_state mossgate_app_test_main)
target_compile_definitions(app_registration_tests PRIVATE
  MOSSGATE_CLI_PATH="$<TARGET_FILE:mossgate-cli>" MOSSGATE_INSTALL_BINDIR="${CMAKE_INSTALL_FULL_BINDIR}")
add_dependencies(app_registration_tests mossgate-cli)

mossgate_test(NAME app_desktop_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopClientTests.cpp LIBS mossgate_app_state mossgate_app_test_main)

mossgate_test(NAME app_connection_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppStateDovecotTests.cpp LIBS mossgate_app_state mossgate_app_test_main
  LABELS integration)
mossgate_use_dovecot(app_connection_tests dovecot)

mossgate_test(NAME app_keyring_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppStateKeyringTests.cpp LIBS mossgate_app_state mossgate_app_test_main
  LABELS keyring)
# The desktop tests declare a QObject of their own.
set_target_properties(app_desktop_tests PROPERTIES AUTOMOC ON)

# Locks its keyring: in a session of its own.
mossgate_test(NAME app_locked_keyring_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppStateLockedKeyringTests.cpp LIBS mossgate_app_state mossgate_app_test_main
  LABELS keyring OWN_KEYRING)
