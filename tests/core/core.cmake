mossgate_test(NAME core_constants_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConstantsAndLanguageTests.cpp LIBS mossgate_core)
mossgate_test(NAME core_config_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigStoreTests.cpp LIBS mossgate_core)
mossgate_test(NAME core_logging_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoggingTests.cpp LIBS mossgate_core)
mossgate_test(NAME core_safety_policy_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SafetyPolicyTests.cpp LIBS mossgate_core)
mossgate_test(NAME core_risk_detector_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/EmailRiskDetectorTests.cpp LIBS mossgate_core)
mossgate_test(NAME core_keychain_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeychainStoreTests.cpp LIBS mossgate_core)
mossgate_test(NAME core_secret_service_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretServiceTests.cpp
              LIBS mossgate_core LABELS keyring)
mossgate_use_keyring(core_secret_service_tests)
mossgate_use_store_secret_bytes(core_secret_service_tests)
mossgate_test(NAME core_secret_service_unreachable_tests
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretServiceUnreachableTests.cpp LIBS mossgate_core)
# A session bus address that leads nowhere: the Secret Service cannot be reached.
set_tests_properties(core_secret_service_unreachable_tests PROPERTIES
  ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/mossgate-test-bus")
# No bus anywhere: none announced, an empty runtime folder (the test sets it), no display.
mossgate_test(NAME core_secret_service_nobus_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretServiceNoBusTests.cpp
              LIBS mossgate_core)
set_tests_properties(core_secret_service_nobus_tests PROPERTIES
  ENVIRONMENT_MODIFICATION "DBUS_SESSION_BUS_ADDRESS=unset:;DISPLAY=unset:;WAYLAND_DISPLAY=unset:")
mossgate_test(NAME core_session_bus_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionBusTests.cpp LIBS mossgate_core)
# Many reads in one process; every GLib block a plain malloc, so the heap count sees each.
mossgate_test(NAME core_secret_service_memory_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretServiceMemoryTests.cpp
              LIBS mossgate_core LABELS keyring)
mossgate_use_keyring(core_secret_service_memory_tests)
set_tests_properties(core_secret_service_memory_tests PROPERTIES ENVIRONMENT "G_SLICE=always-malloc")
mossgate_test(NAME core_json_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/JSONValueTests.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientConfigBlockTests.cpp
  LIBS mossgate_core)
# Locks its keyring: in a session of its own.
mossgate_test(NAME core_secret_service_locked_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretServiceLockedTests.cpp
              LIBS mossgate_core LABELS keyring OWN_KEYRING)
# Ends and restarts its keyring daemon: in a session of its own.
mossgate_test(NAME core_secret_service_restart_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretServiceRestartTests.cpp
              LIBS mossgate_core LABELS keyring OWN_KEYRING)
# Locks its keyring in the middle of a read: in a session of its own.
mossgate_test(NAME core_secret_service_lock_race_tests
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretServiceLockRaceTests.cpp
              LIBS mossgate_core LABELS keyring OWN_KEYRING)
