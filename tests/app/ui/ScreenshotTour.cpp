// The screenshot tour of the window, the onboarding screens, home, the guide sheet, the About
// dialog and the notice, in each state the screens distinguish.
#include "app/ui/ScreenshotTour.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <QQmlExtensionPlugin>
#include <string_view>

#include "app/ui/IconProvider.hpp"
#include "app/ui/IconTable.hpp"
#include "app/ui/MossgateApp.hpp"
#include "imap/IMAPError.hpp"

// Imports the statically linked QML module so the app's QML types resolve in this binary.
Q_IMPORT_QML_PLUGIN(MossgatePlugin)

namespace mossgate::testing {
namespace {
// Set by main from the command line before any test runs; the default is relative to the working
// directory.
QString& outputDir() {
    static QString dir = QStringLiteral("screenshots");
    return dir;
}
// False unless main was given "dark".
bool& dark() {
    static bool on = false;
    return on;
}
}  // namespace

// Gives code outside this file the directory main chose.
QString screenshotDir() {
    return outputDir();
}

bool darkTour() {
    return dark();
}

namespace {

using Step = AppState::FlowStep;

// Each Tour test is parameterised by a language code, "en" or "ja" from the instantiation at the
// end.
class Tour : public ShotTest {
  protected:
    // goTo jumps straight to the sign-in step. An ASSERT inside this helper only returns from the
    // helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
    void startOnSignIn() {
        startIn(GetParam());
        state().goTo(Step::SignIn);
        ASSERT_TRUE(waitForScreen("signInView"));
    }
    // The address, the password unless empty, then Connect.
    void connectWith(const QString& password) {
        typeText("emailField", "someone@icloud.com");
        if (!password.isEmpty()) typeText("passwordField", password);
        click("connectButton");
    }
};

// A default AppConfig is written and the language is set before startApp, so the app opens on the
// chosen language.
TEST_P(Tour, Language) {
    AppConfig none;
    fixture.writeConfig(none);
    language = QString::fromLatin1(GetParam());
    startApp();
    state().setLanguage(language);  // outlines that row; the screen stays
    state().goTo(Step::ChooseLanguage);
    ASSERT_TRUE(waitForScreen("languageView"));
    shoot("01-language");
}

TEST_P(Tour, Welcome) {
    startIn(GetParam());
    ASSERT_TRUE(waitForScreen("welcomeView"));
    shoot("02-welcome");
}

TEST_P(Tour, SignIn) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    shoot("03-signin");
    typeText("emailField", "someone@icloud.com");
    typeText("passwordField", "abcd-efgh");
    shoot("03-signin-typed");
}

TEST_P(Tour, SignInTesting) {
    // The gate holds the server's connection test until it is opened, so the Testing state lasts
    // long enough to be shot; the final wait keeps a test from still running when the test ends.
    fixture.server->gate = std::make_shared<Gate>();
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    typeText("emailField", "someone@icloud.com");
    typeText("passwordField", "abcd-efgh-ijkl-mnop");
    // Return submits the form from the keyboard instead of the button.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return state().connectionState() == AppState::ConnectionState::Testing; }));
    shoot("04-signin-testing");
    fixture.server->gate->open();
    ASSERT_TRUE(waitUntil([&] { return state().connectionState() != AppState::ConnectionState::Testing; }));
}

// The password still on its way into a keyring that answers slowly: the button already works.
TEST_P(Tour, SignInSaving) {
    // A keyring that takes three seconds keeps saving() true right after Connect; the final wait
    // lets the save finish before the test ends.
    fixture.keychainOverride = std::make_shared<SlowKeychain>(fixture.keychainBackend, std::chrono::seconds(3));
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    connectWith("abcd-efgh-ijkl-mnop");
    ASSERT_TRUE(state().saving());
    shoot("04-signin-saving");
    ASSERT_TRUE(waitUntil([&] { return !state().saving(); }));
}

// Quitting while the password is still on its way into the keyring: the window waits and says so.
TEST_P(Tour, QuitWaitingForTheKeyring) {
    auto gate = std::make_shared<Gate>();
    // The gated keyring holds the add until the gate opens; waiting for adding ensures the add has
    // begun before close is tried, and close is turned down while it runs.
    auto keyring = std::make_shared<GatedKeychain>(fixture.keychainBackend, gate);
    fixture.keychainOverride = keyring;
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    connectWith("abcd-efgh-ijkl-mnop");
    ASSERT_TRUE(waitUntil([&] { return keyring->adding.load(); }));
    window()->close();
    ASSERT_TRUE(window()->isVisible());
    shoot("04-signin-quit-waiting");
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !state().quitting(); }));
}

TEST_P(Tour, SignInFailed) {
    // The server refuses the sign-in, so the state becomes Failure.
    fixture.server->connectError = IMAPError::authenticationFailed();
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    connectWith("abcd-efgh-ijkl-mnop");
    ASSERT_TRUE(waitUntil([&] { return state().connectionState() == AppState::ConnectionState::Failure; }));
    shoot("05-signin-failed");
}

TEST_P(Tour, SignInNoPassword) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    // An empty password leaves the password field untyped.
    connectWith({});
    ASSERT_TRUE(waitUntil([&] { return state().connectionState() == AppState::ConnectionState::Failure; }));
    shoot("05-signin-no-password");
}

TEST_P(Tour, SignInSucceededAndBack) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    connectWith("abcd-efgh-ijkl-mnop");
    ASSERT_TRUE(waitForScreen("modeView"));
    state().goTo(Step::SignIn);  // coming back shows the last result and the saved placeholder
    ASSERT_TRUE(waitForScreen("signInView"));
    shoot("06-signin-succeeded-saved");
}

TEST_P(Tour, EmptyAddressNotice) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    // Connect with both fields still empty brings up the notice.
    click("connectButton");
    shoot("07-signin-notice");
}

TEST_P(Tour, PasswordGuide) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    click("guideButton");
    shoot("08-guide-top");
    // The guide's last button is scrolled into view for the second shot.
    QQuickItem* last = item("gotItButton");
    ASSERT_TRUE(last);
    revealInScrollView(last);
    shoot("08-guide-bottom");
}

TEST_P(Tour, Mode) {
    startIn(GetParam(), signedInConfig());
    state().goTo(Step::ChooseMode);
    ASSERT_TRUE(waitForScreen("modeView"));
    shoot("09-mode-read-only");
    // Clicking the card switches the choice, so the second shot shows the other mode selected.
    click("allowChangesCard");
    shoot("09-mode-allow-changes");
}

TEST_P(Tour, ConnectNotInstalled) {
    // The AI client is reported as not installed.
    fixture.client->installed = false;
    startIn(GetParam(), signedInConfig());
    ASSERT_TRUE(waitForScreen("connectAIView"));
    shoot("10-connect-not-found");
}

TEST_P(Tour, ConnectReady) {
    startIn(GetParam(), signedInConfig());
    ASSERT_TRUE(waitForScreen("connectAIView"));
    shoot("11-connect-ready");
    click("otherAppsDisclosure");
    QQuickItem* copy = item("copyConfigButton");
    revealInScrollView(copy);
    shoot("11-connect-other-apps");
    click("copyCommandButton");
    shoot("11-connect-command-copied");
    // Tab reaches the command, which shows whole with its focus ring; Ctrl+A selects it. The copy's
    // notice has gone by then.
    ASSERT_TRUE(waitUntil([&] { return state().toast().isEmpty(); }));
    // At most 20 presses of Tab; the assertion after the loop fails if the command was never
    // reached.
    for (int i = 0; i < 20 && focused() != item("commandText"); ++i) key(Qt::Key_Tab);
    ASSERT_EQ(focused(), item("commandText"));
    key(Qt::Key_A, Qt::ControlModifier);
    shoot("11-connect-command-focused");
}

TEST_P(Tour, ConnectRegistered) {
    fixture.registerWithClaude();
    startIn(GetParam(), signedInConfig());
    // With a registration present the app opens on home, as HomeRegistered shows, so the Connect
    // step has to be reached with goTo.
    state().goTo(Step::Connect);
    ASSERT_TRUE(waitForScreen("connectAIView"));
    shoot("12-connect-registered");
}

TEST_P(Tour, HomeRegistered) {
    fixture.registerWithClaude();
    AppConfig config = signedInConfig();
    config.lastConnectionTestSuccess = true;
    startIn(GetParam(), config);
    ASSERT_TRUE(waitForScreen("homeView"));
    shoot("13-home-registered");
    revealInScrollView(item("homeRestartButton"));
    shoot("13-home-registered-bottom");
}

TEST_P(Tour, HomeNotRegistered) {
    AppConfig config = signedInConfig();
    config.lastConnectionTestSuccess = false;
    // Turning off read-only puts the allow-changes mode on the home screen.
    config.safety.readOnly = false;
    startIn(GetParam(), config);
    state().goTo(Step::Home);
    ASSERT_TRUE(waitForScreen("homeView"));
    shoot("14-home-not-registered");
}

TEST_P(Tour, HomeNeverChecked) {
    AppConfig config = signedInConfig();
    // The last test result is left as signedInConfig gives it.
    startIn(GetParam(), config);
    state().goTo(Step::Home);
    ASSERT_TRUE(waitForScreen("homeView"));
    shoot("14-home-never-checked");
}

TEST_P(Tour, AdvancedSheet) {
    fixture.registerWithClaude();
    startIn(GetParam(), signedInConfig());
    ASSERT_TRUE(waitForScreen("homeView"));
    click("advancedButton");
    shoot("15-advanced-sheet");
}

TEST_P(Tour, AboutDialog) {
    startIn(GetParam());
    ASSERT_TRUE(waitForScreen("welcomeView"));
    // Triggering the action directly opens the dialog without going through the menu.
    QMetaObject::invokeMethod(find("aboutAction"), "trigger");
    shoot("16-about");
}

// The menus opened from the keyboard: F10 the first, Alt+H the Help menu; the mnemonics underlined.
TEST_P(Tour, MenusFromTheKeyboard) {
    startIn(GetParam());
    ASSERT_TRUE(waitForScreen("welcomeView"));
    // The menu bar has to exist before the keys can open it.
    ASSERT_TRUE(waitUntil([&] { return find("helpMenu") != nullptr; }));
    key(Qt::Key_F10);
    ASSERT_TRUE(waitUntil([&] { return find("appMenu")->property("opened").toBool(); }));
    shoot("16-menu-app");
    key(Qt::Key_Escape);
    key(Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return find("helpMenu")->property("opened").toBool(); }));
    shoot("16-menu-help");
    key(Qt::Key_Escape);
}

TEST_P(Tour, MinimumWindow) {
    fixture.registerWithClaude();
    startIn(GetParam(), signedInConfig());
    // The window is set to 760 by 560 before the screens are shot at that size.
    window()->resize(760, 560);
    ASSERT_TRUE(waitForScreen("homeView"));
    shoot("17-home-minimum-size");
    state().goTo(Step::SignIn);
    ASSERT_TRUE(waitForScreen("signInView"));
    shoot("17-signin-minimum-size");
    click("guideButton");
    shoot("17-guide-minimum-size");
}

// Every symbol of the icon table with its name, for a review of the mapping.
TEST(TourIcons, Table) {
    const auto entries = IconTable::entries();
    const int columns = 4, cellWidth = 300, cellHeight = 48;
    // Rounds up so a part-filled last row still fits: 10 entries in 4 columns give (10 + 3) / 4 =
    // 3 rows.
    const int rows = static_cast<int>((entries.size() + columns - 1) / columns);
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    IconProvider provider;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Each cell is 300 by 48; the 32-pixel icon sits 8 pixels in from the cell's corner, and
        // the name starts at 48 in a box 248 wide.
        const int x = static_cast<int>(i % columns) * cellWidth, y = static_cast<int>(i / columns) * cellHeight;
        QSize size;
        // The same "symbol/colour" request form the icon tests use.
        painter.drawImage(x + 8, y + 8, provider.requestImage(entries[i].symbol.toString() + "/2f6fde", &size, QSize(32, 32)));
        painter.drawText(QRect(x + 48, y, cellWidth - 52, cellHeight), Qt::AlignVCenter | Qt::TextWordWrap,
                         entries[i].symbol.toString());
    }
    painter.end();
    // The output directory is created if missing, since save would fail without it.
    QDir().mkpath(screenshotDir());
    EXPECT_TRUE(sheet.save(screenshotDir() + QStringLiteral("/00-icons.png")));
}

// Every Tour test runs once in English and once in Japanese.
INSTANTIATE_TEST_SUITE_P(Languages, Tour, ::testing::Values("en", "ja"));

}  // namespace
}  // namespace mossgate::testing

int main(int argc, char** argv) {
    // The callback sets the output directory from the first argument after the program name, and
    // turns on the dark tour only when the second is exactly "dark".
    return mossgate::testing::runUiTests(argc, argv, [](int left, char** args) {
        if (left > 1) mossgate::testing::outputDir() = QString::fromLocal8Bit(args[1]);
        if (left > 2) mossgate::testing::dark() = std::string_view(args[2]) == "dark";
    });
}
