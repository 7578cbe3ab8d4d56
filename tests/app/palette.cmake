# Both palettes as drawn in a real window on the offscreen platform, light and dark as a stand-in
# desktop portal on the test's own session bus asks: hints, the open tab, focus rings, hover and
# press, the push buttons, the notice, the menus' separators and the shades of Qt's palette.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test Quick)

mossgate_test(NAME app_palette_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/DrawnPaletteTests.cpp
  LIBS mossgate_ui_test_main mossgate_app_ui mossgate_app_uiplugin Qt6::Test
  TIMEOUT 600 OWN_BUS)
target_compile_definitions(app_palette_tests PRIVATE
  MOSSGATE_PORTAL_STANDIN="$<TARGET_FILE:mossgate_portal_standin>")
add_dependencies(app_palette_tests mossgate_portal_standin)
# Under the sanitizers: Qt's own process-long caches are not the app's leaks.
set_property(TEST app_palette_tests APPEND PROPERTY ENVIRONMENT
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/ui/lsan.supp")
