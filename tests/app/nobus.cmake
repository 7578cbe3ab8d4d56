# No bus of the user's, on a private X display over which GLib or libdbus could start one: the
# state's keyring calls, and the real window on X11 (Qt's own D-Bus use included).
mossgate_test(NAME app_state_nobus_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppStateNoBusTests.cpp LIBS mossgate_app_state mossgate_app_test_main)
set_tests_properties(app_state_nobus_tests PROPERTIES ENVIRONMENT_MODIFICATION "DBUS_SESSION_BUS_ADDRESS=unset:")

if(TARGET Mossgate)
  mossgate_test(NAME app_nobus_window_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppNoBusWindowTests.cpp
    LABELS integration TIMEOUT 180)
  target_compile_definitions(app_nobus_window_tests PRIVATE MOSSGATE_APP_PATH="$<TARGET_FILE:Mossgate>")
  add_dependencies(app_nobus_window_tests Mossgate)
  # Under the sanitizers the program's exit reports 112 bytes lost in a module unloaded by then (with
  # a bus as without one), which no suppression can name; the state tests see the app's own leaks.
  set_property(TEST app_nobus_window_tests APPEND PROPERTY ENVIRONMENT "LSAN_OPTIONS=detect_leaks=0")
endif()
