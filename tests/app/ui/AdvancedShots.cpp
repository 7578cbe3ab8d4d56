// The screenshot tour of the Advanced sheet: each tab after a fresh installation and for a signed-in
// user, the Status tab while a test runs and after a failed one, and a long log.
#include <string>

#include "app/ui/ScreenshotTour.hpp"
#include "core/AppLogger.hpp"
#include "core/LogBuffer.hpp"
#include "imap/IMAPError.hpp"

namespace mossgate::testing {
namespace {

// Every test here runs once per language given to INSTANTIATE_TEST_SUITE_P below ("en" and "ja");
// GetParam() hands that code to startIn, so each shot name is saved once for each language.
class AdvancedShots : public ShotTest {
  protected:
    // LogBuffer::shared() is one buffer for the whole process, so lines logged by an earlier test
    // would otherwise show up in this test's Status and Logs shots.
    void SetUp() override { LogBuffer::shared().clear(); }

    // The sheet is opened through the state rather than a click, and always comes up on the Status
    // tab, which is why the wait is for statusView.
    void openSheet() {
        state().setShowAdvanced(true);
        ASSERT_TRUE(waitForScreen("statusView"));
    }
    // For the one shot where a text is cut on purpose: the Status tab keeps each recent line to one
    // line, however long.
    void shootWithCutRecentLines(const QString& name) {
        // This skips shoot() and saves the grab directly, after letting the layout and any toast
        // settle first.
        settle(400);
        settleToast();
        save(name, grab());
    }
    // Segment indexes follow the tab order used throughout: 0 Status, 1 Safety, 2 Logs, 3 Manage.
    // An ASSERT inside a void helper only returns from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    void chooseTab(int index, const char* view) {
        click(QStringLiteral("segment%1").arg(index), "tabPicker");
        ASSERT_TRUE(waitForScreen(view));
    }
    // Seven shots: each of the four tabs as it opens, plus Safety and Manage scrolled down to
    // their last control, because those two tabs are taller than the sheet.
    void shootEveryTab(const QString& prefix) {
        shoot(prefix + QStringLiteral("-status"));
        ASSERT_NO_FATAL_FAILURE(chooseTab(1, "safetyView"));
        shoot(prefix + QStringLiteral("-safety"));
        // Several rows contain an item named "stepper", so the row name picks the one for the
        // fetch limit, which sits lowest on the Safety tab.
        QQuickItem* tip = item("stepper", "maxFetchStepper");
        ASSERT_TRUE(tip);
        revealInScrollView(tip);
        shoot(prefix + QStringLiteral("-safety-bottom"));
        ASSERT_NO_FATAL_FAILURE(chooseTab(2, "logsView"));
        shoot(prefix + QStringLiteral("-logs"));
        ASSERT_NO_FATAL_FAILURE(chooseTab(3, "manageView"));
        shoot(prefix + QStringLiteral("-manage"));
        QQuickItem* last = item("deletePasswordRow");
        ASSERT_TRUE(last);
        revealInScrollView(last);
        shoot(prefix + QStringLiteral("-manage-bottom"));
    }
};

TEST_P(AdvancedShots, FreshInstallation) {
    AppConfig config;
    startIn(GetParam(), config);
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(shootEveryTab(QStringLiteral("30-advanced-fresh")));
}

// A returning user: registered with the AI client, a successful check just now, and a password
// saved under the account's address, so every Status row shows its set-up value.
TEST_P(AdvancedShots, SignedIn) {
    fixture.registerWithClaude();
    AppConfig config = signedInConfig("someone@icloud.com");
    config.lastConnectionTestSuccess = true;
    config.lastConnectionTestDate = std::chrono::system_clock::now();
    fixture.keychain().save("abcd-efgh-ijkl-mnop", config.email);
    startIn(GetParam(), config);
    // The state learns of the saved password only after start, so the shots would otherwise catch
    // the Password row before it changes.
    ASSERT_TRUE(waitUntil([&] { return state().hasSavedPassword(); }));
    // Gives the Status tab's recent activity a line beyond the ones logged at launch.
    AppLogger::notice(AppLogger::Category::app, "Installed into Claude Desktop config");
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(shootEveryTab(QStringLiteral("31-advanced-signed-in")));
}

// The gate holds the server's reply, so the test can shoot the Status tab while the check is still
// running; once released, the server rejects the login with an authentication error.
TEST_P(AdvancedShots, TestRunningAndFailed) {
    fixture.registerWithClaude();
    fixture.server->gate = std::make_shared<Gate>();
    fixture.server->connectError = IMAPError::authenticationFailed();
    AppConfig config = signedInConfig("someone@icloud.com");
    fixture.keychain().save("wrong-password", config.email);
    startIn(GetParam(), config);
    ASSERT_NO_FATAL_FAILURE(openSheet());
    // The check is started from the Manage tab, and the test then switches back to Status while
    // the gate is still closed.
    ASSERT_NO_FATAL_FAILURE(chooseTab(3, "manageView"));
    click("testConnectionRow");
    ASSERT_NO_FATAL_FAILURE(chooseTab(0, "statusView"));
    shoot("32-advanced-status-testing");
    // Releasing the gate lets the held connection go on and fail, and the wait below is for the
    // state to reach Failure before the second shot.
    fixture.server->gate->open();
    ASSERT_TRUE(waitUntil([&] { return state().connectionState() == AppState::ConnectionState::Failure; }));
    shoot("33-advanced-status-failed");
}

TEST_P(AdvancedShots, LongLog) {
    fixture.registerWithClaude();
    startIn(GetParam(), signedInConfig("someone@icloud.com"));
    // Six lines of different lengths, including one long enough to wrap in the log list and to be
    // cut on the Status tab.
    const char* messages[] = {
        "tool call: search_inbox",
        "tool call: get_message_body",
        "Body withheld: looks like a verification-code mail",
        "write move_message: dry-run",
        "Connection to imap.mail.me.com:993 timed out after 30 seconds while waiting for the server's "
        "greeting; the next call opens a new connection",
        "capabilities: IMAP4rev1 MOVE UIDPLUS",
    };
    // levels and categories run parallel to messages: index i of all three arrays forms one log
    // line, so the three must keep the same length.
    const LogLevel levels[] = {LogLevel::info,   LogLevel::info,  LogLevel::notice,
                               LogLevel::notice, LogLevel::error, LogLevel::debug};
    const AppLogger::Category categories[] = {AppLogger::Category::tool,     AppLogger::Category::tool,
                                              AppLogger::Category::security, AppLogger::Category::tool,
                                              AppLogger::Category::imap,     AppLogger::Category::imap};
    // Eight rounds of six lines give 48 lines, more than either tab can show at once.
    for (int round = 0; round < 8; ++round)
        for (std::size_t i = 0; i < std::size(messages); ++i) AppLogger::log(levels[i], categories[i], messages[i]);
    // The state mirrors the buffer only after logging, so the shots wait until it holds at least
    // the 48 lines just written.
    ASSERT_TRUE(waitUntil([&] { return state().logs()->count() >= 48; }));
    ASSERT_NO_FATAL_FAILURE(openSheet());
    shootWithCutRecentLines("34-advanced-long-log-status");
    // Scrolls the Status tab down to the recent activity group for a second shot of the cut lines.
    revealInScrollView(item("recentActivityGroup"));
    shootWithCutRecentLines("34-advanced-long-log-status-bottom");
    ASSERT_NO_FATAL_FAILURE(chooseTab(2, "logsView"));
    shoot("34-advanced-long-log-top");
    // One newer error line, taking the count to at least 49, shows how the list follows a line
    // arriving while it is open.
    AppLogger::error(AppLogger::Category::app, "Claude Desktop install failed");
    ASSERT_TRUE(waitUntil([&] { return state().logs()->count() >= 49; }));
    shoot("34-advanced-long-log-newest");
    // Clear empties the list, so the last shot shows the tab's empty state.
    click("clearButton");
    shoot("35-advanced-logs-cleared");
}

// The other language chosen while the Safety tab is open: every text relabelled and rewrapped in place.
TEST_P(AdvancedShots, RelabelledWhileOpen) {
    startIn(GetParam(), signedInConfig("someone@icloud.com"));
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(chooseTab(1, "safetyView"));
    // language holds this run's parameter; switching to the other language while the sheet is open
    // shows the texts relabelled in place, and switching back on Manage shows the same in the
    // other direction.
    state().setLanguage(language == u"ja" ? QStringLiteral("en") : QStringLiteral("ja"));
    shoot("36-advanced-safety-relabelled");
    ASSERT_NO_FATAL_FAILURE(chooseTab(3, "manageView"));
    state().setLanguage(language);
    shoot("36-advanced-manage-relabelled");
}

// Keyboard focus on a status value, a log line, a segment, a row, a check box and a stepper shows
// its ring; a value and a line selected with Ctrl+A.
TEST_P(AdvancedShots, KeyboardFocus) {
    startIn(GetParam(), signedInConfig("someone@icloud.com"));
    ASSERT_NO_FATAL_FAILURE(openSheet());
    // Presses Tab at most 40 times, so a control that is never reached fails the assertion instead
    // of looping for ever.
    auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 40 && focusedName() != name; ++i) key(Qt::Key_Tab);
        return focusedName() == name;
    };
    // Every Status value is named statusValue, so the search compares the focused item itself with
    // the account row's value rather than a name.
    for (int i = 0; i < 40 && focused() != item("statusValue", "statusAccountRow"); ++i) key(Qt::Key_Tab);
    ASSERT_EQ(focused(), item("statusValue", "statusAccountRow"));
    shoot("37-advanced-focus-status-value");
    // Ctrl+A selects the whole value, so the next shot shows the selection together with the focus
    // ring.
    key(Qt::Key_A, Qt::ControlModifier);
    shoot("37-advanced-focus-status-value-selected");
    ASSERT_TRUE(tabTo("segment2"));
    // Space activates the focused segment, which switches the sheet to the Logs tab.
    key(Qt::Key_Space);
    ASSERT_TRUE(waitForScreen("logsView"));
    ASSERT_TRUE(tabTo("logMessage"));
    key(Qt::Key_A, Qt::ControlModifier);
    shoot("37-advanced-focus-log-line");
    ASSERT_TRUE(tabTo("segment3"));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitForScreen("manageView"));
    ASSERT_TRUE(tabTo("testConnectionRow"));
    shoot("37-advanced-focus-row");
    ASSERT_TRUE(tabTo("segment1"));
    shoot("37-advanced-focus-segment");
    key(Qt::Key_Space);
    ASSERT_TRUE(waitForScreen("safetyView"));
    ASSERT_TRUE(tabTo("allowMoveToggle"));
    shoot("37-advanced-focus-toggle");
    ASSERT_TRUE(tabTo("stepper"));
    shoot("37-advanced-focus-stepper");
}

// A Safety edit that could not be written: the notice with the reason, the switch as in force.
TEST_P(AdvancedShots, SafetyEditNotSaved) {
    // The sheet is opened on Safety first, and only then is the config file made unwritable, so
    // the toggle's edit is the write that fails.
    startIn(GetParam(), signedInConfig("someone@icloud.com"));
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(chooseTab(1, "safetyView"));
    const std::filesystem::path file = fixture.store().configURL();
    std::filesystem::remove(file);
    // The link's target is its own file name, so the path points at itself and any attempt to open
    // it for writing fails.
    std::filesystem::create_symlink(file.filename(), file);
    click("allowTrashToggle");
    // The notice must be up before the shot, or the shot would show only the toggle.
    ASSERT_FALSE(state().toast().isEmpty());
    shoot("38-advanced-safety-not-saved");
}

// Each TEST_P above runs twice, once with "en" and once with "ja".
INSTANTIATE_TEST_SUITE_P(Languages, AdvancedShots, ::testing::Values("en", "ja"));

}  // namespace
}  // namespace mossgate::testing
