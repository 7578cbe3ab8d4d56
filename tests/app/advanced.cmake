# The Advanced sheet in a real Qt Quick window on the offscreen platform (any Qt warning fails a
# test): its tabs, the save rule, the steppers, the log list, the keyboard and the screen reader's
# view. Its screenshots are part of the tour (ui/AdvancedShots.cpp).
find_package(Qt6 6.4 REQUIRED COMPONENTS Test Quick)

mossgate_test(NAME app_advanced_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/AdvancedViewTests.cpp
  LIBS mossgate_ui_test_main mossgate_app_ui mossgate_app_uiplugin Qt6::Test
  TIMEOUT 600)
# Under the sanitizers: Qt's own process-long caches are not the app's leaks.
set_property(TEST app_advanced_ui_tests APPEND PROPERTY ENVIRONMENT
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/ui/lsan.supp")

mossgate_test(NAME app_date_format_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SystemDateFormatTests.cpp LIBS mossgate_app_state)
set_tests_properties(app_date_format_tests PROPERTIES ENVIRONMENT "TZ=UTC")

# The sheet as a screen reader meets it over AT-SPI, opened from the home screen of a signed-in
# user whose server Claude Desktop lists.
add_test(NAME app_advanced_accessibility
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ui/accessibility.sh $<TARGET_FILE:Mossgate>
          ${CMAKE_CURRENT_LIST_DIR}/ui/advanced_accessibility_check.py
          [=[{"language": "en", "email": "user@example.com"}]=]
          [=[{"mcpServers": {"mossgate-mcp": {"command": "/usr/bin/mossgate-cli", "args": ["serve"]}}}]=])
set_tests_properties(app_advanced_accessibility PROPERTIES LABELS integration TIMEOUT 120)
