# The setup app's window: UI tests in a real Qt Quick window on the offscreen platform (any Qt
# warning fails them), the icon table, the screen-reader check over AT-SPI, and the screenshot
# tour, which writes a PNG of every screen and sheet in both languages into <build>/screenshots.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test Quick)
set(_ui ${CMAKE_CURRENT_LIST_DIR}/ui)

mossgate_test(NAME app_ui_tests
  SOURCES ${_ui}/UiFlowTests.cpp ${_ui}/LineBalanceTests.cpp ${_ui}/UiTestMain.cpp
  LIBS mossgate_app_ui mossgate_app_uiplugin Qt6::Test
  LABELS integration TIMEOUT 600)
mossgate_use_dovecot(app_ui_tests dovecot)

mossgate_test(NAME app_icon_tests
  SOURCES ${_ui}/IconTests.cpp ${_ui}/UiTestMain.cpp
  LIBS mossgate_app_ui mossgate_app_uiplugin Qt6::Test)

# The tour: ScreenshotTour.cpp and every *Shots.cpp beside it (each adds its own screens).
file(GLOB _shots CONFIGURE_DEPENDS ${_ui}/*Shots.cpp)
add_executable(mossgate_screenshots ${_ui}/ScreenshotTour.cpp ${_shots})
target_link_libraries(mossgate_screenshots PRIVATE mossgate_app_ui mossgate_app_uiplugin Qt6::Test GTest::gtest)
target_include_directories(mossgate_screenshots PRIVATE ${PROJECT_SOURCE_DIR}/tests)
add_test(NAME app_screenshots COMMAND mossgate_screenshots ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(app_screenshots PROPERTIES LABELS unit TIMEOUT 600)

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

# cmake --install: both programs, the desktop entry and the icon.
add_test(NAME app_install COMMAND bash ${_ui}/install-check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(app_install PROPERTIES LABELS unit TIMEOUT 120)

# Under the sanitizers: Qt's own process-long caches are not the app's leaks.
foreach(_t app_ui_tests app_icon_tests app_screenshots)
  set_property(TEST ${_t} APPEND PROPERTY ENVIRONMENT "LSAN_OPTIONS=suppressions=${_ui}/lsan.supp")
endforeach()
