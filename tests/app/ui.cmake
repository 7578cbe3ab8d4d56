# The setup app's window: UI tests in a real Qt Quick window on the offscreen platform (any Qt
# warning fails them), the icon table, the screen-reader check over AT-SPI, the light and dark
# appearance, and the screenshot tour, which writes a PNG of every screen and sheet in both
# languages, light and dark, into <build>/screenshots.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test Quick)
set(_ui ${CMAKE_CURRENT_LIST_DIR}/ui)

mossgate_test(NAME app_ui_tests
  SOURCES ${_ui}/UiFlowTests.cpp ${_ui}/LineBalanceTests.cpp
  LIBS mossgate_ui_test_main mossgate_app_ui mossgate_app_uiplugin Qt6::Test
  LABELS integration TIMEOUT 600)
mossgate_use_dovecot(app_ui_tests dovecot)

mossgate_test(NAME app_icon_tests
  SOURCES ${_ui}/IconTests.cpp
  LIBS mossgate_ui_test_main mossgate_app_ui mossgate_app_uiplugin Qt6::Test)

# A stand-in for the desktop portal's appearance setting, on the test's own session bus.
add_executable(mossgate_portal_standin ${_ui}/PortalStandIn.cpp)
target_link_libraries(mossgate_portal_standin PRIVATE Qt6::Core Qt6::DBus)

# Light or dark, as the portal and the desktop's palette decide, and the contrast of both palettes.
mossgate_test(NAME app_appearance_tests
  SOURCES ${_ui}/AppearanceTests.cpp
  LIBS mossgate_ui_test_main mossgate_app_ui mossgate_app_uiplugin Qt6::Test Qt6::GuiPrivate
  TIMEOUT 600 OWN_BUS)
target_compile_definitions(app_appearance_tests PRIVATE
  MOSSGATE_PORTAL_STANDIN="$<TARGET_FILE:mossgate_portal_standin>" MOSSGATE_APP_PATH="$<TARGET_FILE:Mossgate>")
add_dependencies(app_appearance_tests mossgate_portal_standin Mossgate)

# The tour: ScreenshotTour.cpp and every *Shots.cpp beside it (each adds its own screens), once on
# a desktop with no appearance setting (light) and once on one that asks for dark.
file(GLOB _shots CONFIGURE_DEPENDS ${_ui}/*Shots.cpp)
add_executable(mossgate_screenshots ${_ui}/ScreenshotTour.cpp ${_shots})
target_link_libraries(mossgate_screenshots PRIVATE mossgate_app_ui mossgate_app_uiplugin Qt6::Test GTest::gtest)
target_include_directories(mossgate_screenshots PRIVATE ${PROJECT_SOURCE_DIR}/tests)
add_dependencies(mossgate_screenshots mossgate_portal_standin)
add_test(NAME app_screenshots
  COMMAND bash ${_ui}/with-portal.sh $<TARGET_FILE:mossgate_portal_standin> none
          $<TARGET_FILE:mossgate_screenshots> ${CMAKE_BINARY_DIR}/screenshots)
add_test(NAME app_screenshots_dark
  COMMAND bash ${_ui}/with-portal.sh $<TARGET_FILE:mossgate_portal_standin> 1
          $<TARGET_FILE:mossgate_screenshots> ${CMAKE_BINARY_DIR}/screenshots dark)
set_tests_properties(app_screenshots app_screenshots_dark PROPERTIES LABELS unit TIMEOUT 600)

# A screen reader's view over AT-SPI (a private X display, D-Bus session and accessibility bus).
add_test(NAME app_accessibility COMMAND bash ${_ui}/accessibility.sh $<TARGET_FILE:Mossgate>)
set_tests_properties(app_accessibility PROPERTIES LABELS integration TIMEOUT 120)
add_test(NAME app_accessibility_cleanup COMMAND bash ${_ui}/accessibility-cleanup-check.sh)
set_tests_properties(app_accessibility_cleanup PROPERTIES LABELS integration TIMEOUT 120)

# Quit from the menu while the password is on its way into a keyring held still: the app waits for
# it, and the password is stored.
add_test(NAME app_quit_keyring
  COMMAND bash ${_ui}/accessibility.sh $<TARGET_FILE:Mossgate> ${_ui}/quit_check.py
          [=[{"language": "en", "imapHost": "127.0.0.1", "imapPort": 9}]=])
set_tests_properties(app_quit_keyring PROPERTIES LABELS integration TIMEOUT 120
  ENVIRONMENT MOSSGATE_A11Y_KEYRING=1)

# On a Wayland session (a headless Weston) the app starts on Qt's Wayland platform by itself.
add_test(NAME app_wayland COMMAND bash ${_ui}/wayland-check.sh $<TARGET_FILE:Mossgate>)
set_tests_properties(app_wayland PROPERTIES LABELS integration TIMEOUT 120)

# The real window on a private X display under Qt's GTK platform theme with GTK's dark Adwaita:
# dark and readable, and light and readable again when the portal prefers light.
add_test(NAME app_dark_desktop
  COMMAND bash ${_ui}/dark-desktop.sh $<TARGET_FILE:Mossgate> $<TARGET_FILE:mossgate_portal_standin>)
set_tests_properties(app_dark_desktop PROPERTIES LABELS integration TIMEOUT 180)

# cmake --install: both programs, the desktop entry and the icon.
add_test(NAME app_install COMMAND bash ${_ui}/install-check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(app_install PROPERTIES LABELS unit TIMEOUT 120)

# Under the sanitizers: Qt's own process-long caches are not the app's leaks.
foreach(_t app_ui_tests app_icon_tests app_appearance_tests app_screenshots app_screenshots_dark)
  set_property(TEST ${_t} APPEND PROPERTY ENVIRONMENT "LSAN_OPTIONS=suppressions=${_ui}/lsan.supp")
endforeach()
