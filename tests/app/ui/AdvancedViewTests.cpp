// The Advanced sheet in the real window: the tab picker, the Status rows and their colours, the
// Safety controls and the save rule, the steppers' bounds, the log list, the Manage actions, the
// keyboard and what a screen reader is told.
#include <QAccessible>
#include <QClipboard>
#include <QColor>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <map>

#include "app/ThemePalette.hpp"
#include "app/ui/UiTestSupport.hpp"
#include "core/AppLogger.hpp"
#include "core/LogBuffer.hpp"
#include "imap/IMAPError.hpp"

namespace mossgate::testing {
namespace {

namespace fs = std::filesystem;
using Step = AppState::FlowStep;
using Connection = AppState::ConnectionState;

// The theme's named colours (the light palette's, which these tests run in), by the name the
// screens give them.
QString colourName(const QColor& c) {
    // Returns the palette name when the colour matches one of the light theme's colours exactly,
    // alpha included; otherwise the colour in #AARRGGBB form, so a failing expectation shows the
    // real colour.
    const ThemePalette theme = ThemePalette::light();
    const std::map<QString, QColor> palette = {
        {"primary", theme.label}, {"secondary", theme.secondary}, {"green", theme.green}, {"orange", theme.orange},
        {"red", theme.red},       {"blue", theme.tint},
    };
    // std::map walks its keys in alphabetical order, so if two theme colours had the same value
    // the first name in that order would win.
    for (const auto& [name, colour] : palette)
        if (c.rgba() == colour.rgba()) return name;
    return c.name(QColor::HexArgb);
}

// Each test starts the real app window over a config of its own and drives the Advanced sheet with
// clicks, keys and accessibility actions.
class AdvancedSheet : public UiTest {
  protected:
    // The app over `config` (written first unless none is given), the sheet open on its first tab.
    void openSheet(std::optional<AppConfig> config = signedInConfig()) {
        // With std::nullopt no file is written before start, which is how a fresh installation is
        // set up; the default argument gives a signed-in config instead.
        if (config) fixture.writeConfig(*config);
        startApp();
        state().setShowAdvanced(true);
        ASSERT_TRUE(waitForScreen("statusView"));
    }

    // Indexed by tab number, so this order must match the segment order in the tab picker.
    static constexpr const char* views[] = {"statusView", "safetyView", "logsView", "manageView"};
    void chooseTab(int index) {
        click(QStringLiteral("segment%1").arg(index), "tabPicker");
        // The view's name is streamed into the failure, so a tab that never shows is named in the
        // output.
        ASSERT_TRUE(waitForScreen(views[index])) << views[index];
    }

    std::string value(const QString& row) const { return text("statusValue", row).toStdString(); }
    // A missing row gives "<no row>" instead of a colour, so the comparison fails with the row's
    // name rather than dereferencing null.
    std::string valueColour(const QString& row) const {
        QObject* o = find("statusValue", row);
        return (o ? colourName(o->property("color").value<QColor>()) : QStringLiteral("<no %1>").arg(row))
            .toStdString();
    }
    std::string shownText(const QString& name, const QString& within = {}) const {
        return text(name, within).toStdString();
    }

    // The raw bytes, so a test can prove a file was left unchanged byte for byte, not merely equal
    // after parsing.
    std::string configBytes() const { return readFile(fixture.store().configURL()); }

    // Logs a line and waits until the state has mirrored it.
    void logLine(const std::string& message, LogLevel level = LogLevel::info) {
        const int before = state().logs()->count();
        AppLogger::log(level, AppLogger::Category::app, message);
        ASSERT_TRUE(waitUntil([&] {
            const auto entries = state().logs()->entries();
            // When the count was already 500 before, it may stay the same, so in that case the
            // newest message alone ends the wait.
            return !entries.empty() && entries.back().message == message &&
                   (state().logs()->count() != before || before == 500);
        }));
        // A short settle lets the views redraw after the state has changed.
        settle(50);
    }

    // The visible items named `name`, top to bottom.
    std::vector<QQuickItem*> shownItems(const QString& name) const {
        // Searches every object in the app, keeps those with this name whose own item and every
        // ancestor are visible, and orders them by their top edge in the scene.
        std::vector<QQuickItem*> out;
        for (QObject* o : everything()) {
            auto* i = qobject_cast<QQuickItem*>(o);
            if (!i || o->objectName() != name) continue;
            bool visible = true;
            // An item hidden only through a parent, such as a row on a tab that is not shown, is
            // left out this way.
            for (QQuickItem* p = i; p; p = p->parentItem()) visible = visible && p->isVisible();
            if (visible) out.push_back(i);
        }
        // std::sort is not stable, so items with the same top edge come back in no fixed order;
        // e.g. on the Status tab, front() is the topmost recent line.
        std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF(0, 0)).y() < b->mapToScene(QPointF(0, 0)).y();
        });
        return out;
    }

    void clickItem(QQuickItem* i) {
        ASSERT_TRUE(i);
        // The item's centre is mapped to scene coordinates, because the mouse click is sent to the
        // window rather than the item.
        const QPointF centre = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle(50);
    }
    // The up or down button of a stepper row.
    void clickStepper(const QString& row, const char* button) {
        // Each row holds one item named "stepper", and the row's name picks it.
        QQuickItem* spin = item("stepper", row);
        ASSERT_TRUE(spin) << row.toStdString();
        // Scrolls the stepper into sight first, or the click at its indicator's centre could land
        // on other content or outside the view.
        revealInScrollView(spin);
        // button is "up" or "down"; the spin box's up and down objects each carry the indicator
        // item to click.
        auto* control = spin->property(button).value<QObject*>();
        ASSERT_TRUE(control);
        clickItem(control->property("indicator").value<QQuickItem*>());
    }

    // The log buffer is shared by the whole process, so clearing it keeps the lines of one test
    // out of the next one's Status and Logs tabs.
    void SetUp() override { LogBuffer::shared().clear(); }
};

TEST_F(AdvancedSheet, OpensOnStatusEveryTimeAndClosesWithCloseOrEscape) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    EXPECT_EQ(shownText("advancedTitle"), "Advanced");
    EXPECT_EQ(shownText("segment0", "tabPicker"), "Status");
    EXPECT_EQ(shownText("segment1", "tabPicker"), "Safety");
    EXPECT_EQ(shownText("segment2", "tabPicker"), "Logs");
    EXPECT_EQ(shownText("segment3", "tabPicker"), "Manage");
    ASSERT_NO_FATAL_FAILURE(chooseTab(2));

    // Escape both clears the state flag and hides the sheet item; the two checks below cover each.
    key(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(state().showAdvanced());
    EXPECT_FALSE(find("advancedSheet")->property("visible").toBool());

    // Reopened after closing on the Logs tab, the sheet comes up on Status again, not on the tab
    // last shown.
    state().setShowAdvanced(true);
    ASSERT_TRUE(waitForScreen("statusView"));
    ASSERT_NO_FATAL_FAILURE(chooseTab(3));
    click("closeButton");
    settle();
    EXPECT_FALSE(state().showAdvanced());
    state().setShowAdvanced(true);
    EXPECT_TRUE(waitForScreen("statusView"));
}

// The sheet lies inside the content area under the menu bar at the default and the minimum window
// size, and every Japanese paragraph of its tabs breaks in balance (no last line of one to three
// characters, no katakana word split).
TEST_F(AdvancedSheet, FitsTheContentAreaAndBreaksJapaneseInBalance) {
    AppConfig config = signedInConfig();
    config.language = AppLanguage::japanese;
    ASSERT_NO_FATAL_FAILURE(openSheet(config));
    // The first size is the default window and the second the minimum, per the test's own comment;
    // each is checked for every tab.
    for (const QSize size : {QSize(880, 640), QSize(760, 560)}) {
        window()->resize(size);
        settle(150);
        const QRectF sheet = sheetRect(find("advancedSheet"));
        // Half a pixel on each side allows for fractional layout positions.
        EXPECT_TRUE(contentArea().adjusted(-0.5, -0.5, 0.5, 0.5).contains(sheet))
            << size.width() << "x" << size.height() << ": the sheet from y " << sheet.top() << " to " << sheet.bottom()
            << ", the content area from " << contentArea().top();
        for (int tab : {0, 1, 2, 3}) {
            ASSERT_NO_FATAL_FAILURE(chooseTab(tab));
            // Each fault from the Japanese line-break check is reported separately with the tab it
            // was found on.
            for (const std::string& fault : unbalancedJapanese()) ADD_FAILURE() << views[tab] << ": " << fault;
        }
    }
}

TEST_F(AdvancedSheet, ShowingTheTabsWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    // With the file gone, any save while the tabs are being shown would recreate it, which the
    // final check would catch.
    fs::remove(fixture.store().configURL());
    for (int tab : {1, 2, 3, 0}) ASSERT_NO_FATAL_FAILURE(chooseTab(tab));
    settle();
    EXPECT_FALSE(fixture.configFileExists());
}

TEST_F(AdvancedSheet, StatusOfAFreshInstallation) {
    // No config is written, so the app starts as on a fresh installation and every row shows its
    // unset value and colour.
    ASSERT_NO_FATAL_FAILURE(openSheet(std::nullopt));
    const std::vector<std::tuple<const char*, const char*, const char*>> rows = {
        {"statusConnectionRow", "Not checked", "secondary"},
        {"statusLastCheckedRow", "Never", "secondary"},
        {"statusAccountRow", "Not set", "secondary"},
        {"statusPasswordRow", "Not saved", "orange"},
        {"statusAvailableRow", "Setup needed", "orange"},
        {"statusModeRow", "Read-only", "green"},
        {"statusClaudeDesktopRow", "Not connected", "secondary"},
    };
    for (const auto& [row, shown, colour] : rows) {
        EXPECT_EQ(value(row), shown) << row;
        EXPECT_EQ(valueColour(row), colour) << row;
    }
    // The recent lines run newest first, so the bottom one is the oldest, the line logged at
    // launch.
    const auto lines = shownItems("recentMessage");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()->property("text").toString().toStdString(), "GUI launched");
    // Opening the sheet on a fresh installation creates no config file.
    EXPECT_FALSE(fixture.configFileExists());
}

TEST_F(AdvancedSheet, StatusOfAReturningUser) {
    // The spaces around the address are kept in the Account row exactly as stored, not trimmed.
    AppConfig config = signedInConfig("  spaced@example.com ");
    config.lastConnectionTestSuccess = false;
    config.lastConnectionTestDate = std::chrono::system_clock::now();
    config.safety.readOnly = false;
    fixture.keychain().save("abcd-efgh-ijkl-mnop", config.email);
    fixture.registerWithClaude();
    ASSERT_NO_FATAL_FAILURE(openSheet(config));
    // The saved password is found only after start, so the Password and Available rows are read
    // once the state reports it.
    ASSERT_TRUE(waitUntil([&] { return state().hasSavedPassword(); }));
    settle(50);
    const std::vector<std::tuple<const char*, const char*, const char*>> rows = {
        {"statusConnectionRow", "Last failed", "secondary"}, {"statusAccountRow", "  spaced@example.com ", "primary"},
        {"statusPasswordRow", "Saved (keyring)", "green"},   {"statusAvailableRow", "Yes (set up)", "green"},
        {"statusModeRow", "Changes allowed", "orange"},      {"statusClaudeDesktopRow", "Connected", "green"},
    };
    for (const auto& [row, shown, colour] : rows) {
        EXPECT_EQ(value(row), shown) << row;
        EXPECT_EQ(valueColour(row), colour) << row;
    }
    // The date text depends on the system locale and the current time, so only its not being
    // "Never" is checked.
    EXPECT_NE(value("statusLastCheckedRow"), "Never");
    EXPECT_EQ(valueColour("statusLastCheckedRow"), "secondary");

    config.lastConnectionTestSuccess = true;
    // Setting the config model updates the Status rows in place, with the sheet still open.
    state().config()->setValue(config);
    settle(50);
    EXPECT_EQ(value("statusConnectionRow"), "Last OK");
    EXPECT_EQ(valueColour("statusConnectionRow"), "green");
}

TEST_F(AdvancedSheet, TestConnectionFromManageShowsItsProgressAndResultInStatus) {
    // The gate holds the server, so the state stays in Testing long enough for the Status tab to
    // be read mid-check.
    fixture.server->gate = std::make_shared<Gate>();
    fixture.keychain().save("abcd-efgh-ijkl-mnop", "user@example.com");
    ASSERT_NO_FATAL_FAILURE(openSheet());
    EXPECT_EQ(value("statusLastCheckedRow"), "Never");
    ASSERT_NO_FATAL_FAILURE(chooseTab(3));
    click("testConnectionRow");
    // The click starts the check at once and leaves the sheet open.
    EXPECT_EQ(state().connectionState(), Connection::Testing);
    EXPECT_TRUE(state().showAdvanced());

    ASSERT_NO_FATAL_FAILURE(chooseTab(0));
    EXPECT_EQ(value("statusConnectionRow"), "Checking…");
    EXPECT_EQ(valueColour("statusConnectionRow"), "orange");
    // Releasing the gate lets the held connection finish, and the wait below is for its success.
    fixture.server->gate->open();
    ASSERT_TRUE(waitUntil([&] { return state().connectionState() == Connection::Success; }));
    settle(50);
    EXPECT_EQ(value("statusConnectionRow"), "Connected");
    EXPECT_EQ(valueColour("statusConnectionRow"), "green");
    EXPECT_NE(value("statusLastCheckedRow"), "Never");
}

TEST_F(AdvancedSheet, SignInAgainAfterAFailedTestShowsSignInWithoutTheBanner) {
    // The server rejects the login, so the check started below ends in Failure.
    fixture.server->connectError = IMAPError::authenticationFailed();
    fixture.keychain().save("wrong", "user@example.com");
    fixture.registerWithClaude();
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(chooseTab(3));
    click("testConnectionRow");
    ASSERT_TRUE(waitUntil([&] { return state().connectionState() == Connection::Failure; }));
    ASSERT_NO_FATAL_FAILURE(chooseTab(0));
    EXPECT_EQ(value("statusConnectionRow"), "Failed");
    EXPECT_EQ(valueColour("statusConnectionRow"), "red");

    ASSERT_NO_FATAL_FAILURE(chooseTab(3));
    // The row closes the sheet, goes back to the sign-in step and resets the connection state to
    // Idle, which is why the failure banner is hidden; the saved address stays.
    click("signInAgainRow");
    ASSERT_TRUE(waitForScreen("signInView"));
    EXPECT_FALSE(state().showAdvanced());
    EXPECT_EQ(state().flowStep(), Step::SignIn);
    EXPECT_EQ(state().connectionState(), Connection::Idle);
    EXPECT_FALSE(item("resultBanner")->isVisible());
    EXPECT_EQ(fixture.savedConfig().email, "user@example.com");
}

TEST_F(AdvancedSheet, RedoAIConnectionClosesTheSheetAndShowsTheConnectStep) {
    fixture.registerWithClaude();
    const AppConfig before = signedInConfig();
    ASSERT_NO_FATAL_FAILURE(openSheet(before));
    ASSERT_NO_FATAL_FAILURE(chooseTab(3));
    // The config saved before must be unchanged afterwards: going back to the connect step writes
    // nothing.
    click("redoAIConnectionRow");
    ASSERT_TRUE(waitForScreen("connectAIView"));
    EXPECT_FALSE(state().showAdvanced());
    EXPECT_EQ(state().connectionState(), Connection::Idle);
    EXPECT_EQ(fixture.savedConfig(), before);
}

TEST_F(AdvancedSheet, CopyRowsSettingsFolderAndPasswordDeletion) {
    fixture.keychain().save("abcd-efgh-ijkl-mnop", "user@example.com");
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_TRUE(waitUntil([&] { return state().hasSavedPassword(); }));
    ASSERT_NO_FATAL_FAILURE(chooseTab(3));

    click("copyClaudeCodeCommandRow");
    ASSERT_EQ(fixture.desktop->copied.size(), 1u);
    EXPECT_EQ(fixture.desktop->copied.back(), state().claudeCodeCommand().toStdString());
    click("copyConfigJSONRow");
    ASSERT_EQ(fixture.desktop->copied.size(), 2u);
    EXPECT_EQ(fixture.desktop->copied.back(), state().mcpConfigJSON().toStdString());

    // The file need not exist yet.
    fs::remove(fixture.store().configURL());
    // The path handed over is config.json in the config directory even though the file was just
    // removed.
    click("openSettingsFolderRow");
    ASSERT_EQ(fixture.desktop->revealed.size(), 1u);
    EXPECT_EQ(fixture.desktop->revealed.back(), fixture.configDir() / "config.json");

    // Deleting the password empties the keychain entry and the state's flag, and leaves the sheet
    // open.
    click("deletePasswordRow");
    EXPECT_FALSE(fixture.keychain().read("user@example.com"));
    EXPECT_FALSE(state().hasSavedPassword());
    EXPECT_TRUE(state().showAdvanced());
    ASSERT_NO_FATAL_FAILURE(chooseTab(0));
    EXPECT_EQ(value("statusPasswordRow"), "Not saved");
}

TEST_F(AdvancedSheet, LanguageSwitchRelabelsTheSheetKeepsManageAndIsSavedWithoutAnAddress) {
    // A default config has no address; the test shows the language is still saved.
    AppConfig config;
    config.language = AppLanguage::english;
    ASSERT_NO_FATAL_FAILURE(openSheet(config));
    ASSERT_NO_FATAL_FAILURE(chooseTab(3));
    EXPECT_EQ(shownText("segment0", "languagePicker"), "English");
    EXPECT_EQ(shownText("segment1", "languagePicker"), "日本語");
    click("segment1", "languagePicker");
    settle();

    EXPECT_EQ(state().languageCode().toStdString(), "ja");
    EXPECT_EQ(fixture.savedConfig().language, AppLanguage::japanese);
    EXPECT_TRUE(shown("manageView"));
    EXPECT_EQ(shownText("advancedTitle"), "詳細設定");
    EXPECT_EQ(shownText("closeButton"), "閉じる");
    EXPECT_EQ(shownText("segment0", "tabPicker"), "状態");
    EXPECT_EQ(shownText("segment1", "tabPicker"), "安全設定");
    EXPECT_EQ(shownText("segment2", "tabPicker"), "ログ");
    EXPECT_EQ(shownText("segment3", "tabPicker"), "管理");
    EXPECT_EQ(shownText("signInAgainRow"), "もう一度サインイン");
    EXPECT_EQ(shownText("deletePasswordRow"), "アプリ用パスワードを削除");
    // The language picker's two labels stay in their own languages whatever language the sheet is
    // in.
    EXPECT_EQ(shownText("segment0", "languagePicker"), "English");
    EXPECT_EQ(shownText("segment1", "languagePicker"), "日本語");

    ASSERT_NO_FATAL_FAILURE(chooseTab(0));
    EXPECT_EQ(value("statusConnectionRow"), "未確認");
    EXPECT_EQ(value("statusAccountRow"), "未設定");
    EXPECT_EQ(value("statusClaudeDesktopRow"), "未連携");
}

struct ToggleCase {
    const char* name;
    // A pointer to one bool member of SafetySettings, so one loop can read, flip and compare each
    // toggle's own field.
    bool SafetySettings::*field;
};

TEST_F(AdvancedSheet, EachToggleChangesOnlyItsOwnFieldAndIsSavedAtOnce) {
    AppConfig expected = signedInConfig();
    ASSERT_NO_FATAL_FAILURE(openSheet(expected));
    ASSERT_NO_FATAL_FAILURE(chooseTab(1));
    const ToggleCase toggles[] = {
        {"readOnlyToggle", &SafetySettings::readOnly},
        {"allowMoveToggle", &SafetySettings::allowMove},
        {"allowMarkReadToggle", &SafetySettings::allowMarkRead},
        {"allowTrashToggle", &SafetySettings::allowTrash},
        {"allowCopyMoveFallbackToggle", &SafetySettings::allowCopyMoveFallback},
        {"blockAuthCodeBodiesToggle", &SafetySettings::blockAuthCodeBodies},
    };
    // Read-only goes first: turning it off leaves the permissions as they were.
    for (const ToggleCase& toggle : toggles) {
        // The control must start out showing the field's current value before it is clicked.
        EXPECT_EQ(item(toggle.name)->property("checked").toBool(), expected.safety.*toggle.field) << toggle.name;
        click(toggle.name);
        // The expected config is flipped in the same field only, so comparing the whole saved
        // config proves no other field was touched.
        expected.safety.*toggle.field = !(expected.safety.*toggle.field);
        EXPECT_EQ(fixture.savedConfig(), expected) << toggle.name;
        EXPECT_EQ(item(toggle.name)->property("checked").toBool(), expected.safety.*toggle.field) << toggle.name;
    }
}

// With no address in the config, edits change the working copy in memory, and the file keeps its
// bytes.
TEST_F(AdvancedSheet, WithoutAnAddressTheSafetyControlsChangeOnlyTheWorkingCopy) {
    AppConfig config;
    config.language = AppLanguage::english;
    ASSERT_NO_FATAL_FAILURE(openSheet(config));
    const std::string before = configBytes();
    ASSERT_NO_FATAL_FAILURE(chooseTab(1));
    click("allowTrashToggle");
    // One step of 1 up on the fetch limit, hence the 51 expected below.
    clickStepper("maxFetchStepper", "up");
    EXPECT_TRUE(state().config()->value().safety.allowTrash);
    EXPECT_EQ(state().config()->value().safety.maxFetch, 51);
    EXPECT_EQ(configBytes(), before);
}

// An edit that cannot be written says so, with the reason, in the current language; the control
// then shows the setting the helper goes on with, read from the file.
TEST_F(AdvancedSheet, AnEditThatCannotBeSavedSaysSoAndTheControlShowsTheSettingInForce) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(chooseTab(1));
    const fs::path file = fixture.store().configURL();
    fs::remove(file);
    fs::create_symlink(file.filename(), file);  // a link to itself: nothing can be written there
    // Read through the store after the file became unreadable, this is the setting the app goes on
    // with.
    const SafetySettings inForce = fixture.store().load().safety;

    click("allowTrashToggle");
    // After the failed write the toggle falls back to the setting in force rather than keeping the
    // click.
    EXPECT_EQ(item("allowTrashToggle")->property("checked").toBool(), inForce.allowTrash);
    EXPECT_TRUE(waitUntil([&] { return text("toastText").startsWith("Couldn't save: "); }))
        << text("toastText").toStdString();
    clickStepper("maxFetchStepper", "up");
    EXPECT_EQ(shownText("stepperValue", "maxFetchStepper"), std::to_string(inForce.maxFetch));
    // The working copy is rolled back as well, not only the controls.
    EXPECT_EQ(state().config()->value().safety, inForce);

    // The failure message is built in the language current at the time of the failed edit.
    state().setLanguage(QStringLiteral("ja"));
    settle(100);
    click("readOnlyToggle");
    EXPECT_EQ(item("readOnlyToggle")->property("checked").toBool(), inForce.readOnly);
    EXPECT_TRUE(waitUntil([&] { return text("toastText").startsWith("保存に失敗しました: "); }))
        << text("toastText").toStdString();
    EXPECT_EQ(state().config()->value().safety, inForce);
    state().setLanguage(QStringLiteral("en"));
}

TEST_F(AdvancedSheet, SteppersKeepTheirRangesAndSteps) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(chooseTab(1));
    // Start values are set through the model, not the file, so each case begins from a known
    // value.
    SafetySettingsModel* safety = state().config()->safety();
    struct Case {
        const char* row;
        void (SafetySettingsModel::*set)(qint64);
        std::int64_t SafetySettings::*field;
        qint64 start;
        const char* button;
        qint64 after;
    };
    // The table pins the steps and ranges: body characters go in steps of 200 between 200 and
    // 10000, messages per call in steps of 1 between 1 and 100, and the fetch limit in steps of 1
    // between 1 and 200; at a bound the click leaves the value as it was, e.g. 10000 up stays
    // 10000.
    const Case cases[] = {
        {"maxBodyCharsStepper", &SafetySettingsModel::setMaxBodyChars, &SafetySettings::maxBodyChars, 4000, "up", 4200},
        {"maxBodyCharsStepper", &SafetySettingsModel::setMaxBodyChars, &SafetySettings::maxBodyChars, 4000, "down",
         3800},
        {"maxBodyCharsStepper", &SafetySettingsModel::setMaxBodyChars, &SafetySettings::maxBodyChars, 10000, "up",
         10000},
        {"maxBodyCharsStepper", &SafetySettingsModel::setMaxBodyChars, &SafetySettings::maxBodyChars, 200, "down", 200},
        {"maxMessagesPerCallStepper", &SafetySettingsModel::setMaxMessagesPerCall, &SafetySettings::maxMessagesPerCall,
         20, "up", 21},
        {"maxMessagesPerCallStepper", &SafetySettingsModel::setMaxMessagesPerCall, &SafetySettings::maxMessagesPerCall,
         100, "up", 100},
        {"maxMessagesPerCallStepper", &SafetySettingsModel::setMaxMessagesPerCall, &SafetySettings::maxMessagesPerCall,
         1, "down", 1},
        {"maxFetchStepper", &SafetySettingsModel::setMaxFetch, &SafetySettings::maxFetch, 50, "down", 49},
        {"maxFetchStepper", &SafetySettingsModel::setMaxFetch, &SafetySettings::maxFetch, 200, "up", 200},
        {"maxFetchStepper", &SafetySettingsModel::setMaxFetch, &SafetySettings::maxFetch, 1, "down", 1},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.row) + " " + std::to_string(c.start) + " " + c.button;
        (safety->*c.set)(c.start);
        settle(50);
        EXPECT_EQ(shownText("stepperValue", c.row), std::to_string(c.start)) << label;
        clickStepper(c.row, c.button);
        // After each click the new value must be in the working copy, in the saved file and on the
        // stepper's label.
        EXPECT_EQ(state().config()->value().safety.*c.field, c.after) << label;
        EXPECT_EQ(fixture.savedConfig().safety.*c.field, c.after) << label;
        EXPECT_EQ(shownText("stepperValue", c.row), std::to_string(c.after)) << label;
    }
}

TEST_F(AdvancedSheet, SteppersShowPlainDigitsInAnyLocale) {
    const QLocale previous;
    // In a German locale a number formatter would group 10000 as 10.000; the stepper must show the
    // bare digits regardless.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AppConfig config = signedInConfig();
    config.safety.maxBodyChars = 10000;
    ASSERT_NO_FATAL_FAILURE(openSheet(config));
    ASSERT_NO_FATAL_FAILURE(chooseTab(1));
    EXPECT_EQ(shownText("stepperValue", "maxBodyCharsStepper"), "10000");
    clickStepper("maxBodyCharsStepper", "down");
    EXPECT_EQ(shownText("stepperValue", "maxBodyCharsStepper"), "9800");
    // Restores the default locale the test started with.
    QLocale::setDefault(previous);
}

TEST_F(AdvancedSheet, AHandEditedValueOutsideTheRangeIsShownButNeverWrittenBack) {
    AppConfig config = signedInConfig();
    // Both values lie outside their ranges, as a hand-edited file could hold.
    config.safety.maxBodyChars = 50000;
    config.safety.maxFetch = 0;
    ASSERT_NO_FATAL_FAILURE(openSheet(config));
    ASSERT_NO_FATAL_FAILURE(chooseTab(1));
    EXPECT_EQ(shownText("stepperValue", "maxBodyCharsStepper"), "50000");
    EXPECT_EQ(shownText("stepperValue", "maxFetchStepper"), "0");
    // Opening the sheet leaves such values in the file as they are.
    EXPECT_EQ(fixture.savedConfig(), config);

    // Up from 50000 leaves the value unchanged, since it is already above the maximum.
    clickStepper("maxBodyCharsStepper", "up");
    EXPECT_EQ(state().config()->value().safety.maxBodyChars, 50000);
    // Down brings it back into range and then takes one step: 10000 minus 200 gives 9800, which is
    // saved.
    clickStepper("maxBodyCharsStepper", "down");
    EXPECT_EQ(fixture.savedConfig().safety.maxBodyChars, 9800);

    // Down from 0 leaves it unchanged; up raises it to the minimum of 1 and then takes one step,
    // giving 2.
    clickStepper("maxFetchStepper", "down");
    EXPECT_EQ(state().config()->value().safety.maxFetch, 0);
    clickStepper("maxFetchStepper", "up");
    EXPECT_EQ(fixture.savedConfig().safety.maxFetch, 2);
}

TEST_F(AdvancedSheet, StatusShowsTheEightNewestLinesNewestFirst) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    // Twelve lines, of which the Status tab shows only the eight newest.
    for (int i = 1; i <= 12; ++i) ASSERT_NO_FATAL_FAILURE(logLine("line " + std::to_string(i)));
    const auto lines = shownItems("recentMessage");
    ASSERT_EQ(lines.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i)]->property("text").toString(),
                  QStringLiteral("line %1").arg(12 - i));
}

// New lines replacing the oldest recent ones, then the window resized, with the sheet open and
// after it closed.
TEST_F(AdvancedSheet, RecentLinesComingAndGoingSurviveResizing) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    // Twenty lines replace the shown recent lines more than twice over before the window is
    // resized.
    for (int i = 1; i <= 20; ++i) ASSERT_NO_FATAL_FAILURE(logLine("line " + std::to_string(i)));
    window()->resize(760, 560);
    settle();
    window()->resize(880, 640);
    settle();
    key(Qt::Key_Escape);
    settle();
    // Twenty more lines arrive while the sheet is closed, and the window shrinks before it is
    // reopened.
    for (int i = 21; i <= 40; ++i) ASSERT_NO_FATAL_FAILURE(logLine("line " + std::to_string(i)));
    window()->resize(760, 560);
    settle();
    state().setShowAdvanced(true);
    ASSERT_TRUE(waitForScreen("statusView"));
    // After reopening, the top recent line must be the newest of all 40.
    EXPECT_EQ(shownItems("recentMessage").front()->property("text").toString().toStdString(), "line 40");
}

TEST_F(AdvancedSheet, LogsShowTimeCategoryAndMessageInTheLevelsColour) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(chooseTab(2));
    // Clearing removes the lines logged at launch, so only the four lines below are in the list.
    state().clearLogs();
    settle(50);
    ASSERT_NO_FATAL_FAILURE(logLine("a debug line", LogLevel::debug));
    ASSERT_NO_FATAL_FAILURE(logLine("an info line", LogLevel::info));
    ASSERT_NO_FATAL_FAILURE(logLine("a notice line", LogLevel::notice));
    ASSERT_NO_FATAL_FAILURE(logLine("an error line\nwith a second line of text that goes on", LogLevel::error));
    const auto messages = shownItems("logMessage");
    ASSERT_EQ(messages.size(), 4u);
    // The colour of each level in logging order: debug secondary, info primary, notice blue, error
    // red.
    const char* colours[] = {"secondary", "primary", "blue", "red"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(colourName(messages[i]->property("color").value<QColor>()).toStdString(), colours[i]) << i;
    // The two-line message makes its row taller; time and category stay at the top.
    EXPECT_GT(messages[3]->height(), messages[2]->height() * 1.5);
    const auto times = shownItems("logTime");
    const auto categories = shownItems("logCategory");
    ASSERT_EQ(times.size(), 4u);
    ASSERT_EQ(categories.size(), 4u);
    // Times must be two-digit hours, minutes and seconds with colons.
    const QRegularExpression hhmmss(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(hhmmss.match(times[i]->property("text").toString()).hasMatch());
        EXPECT_EQ(categories[i]->property("text").toString().toStdString(), "app");
        // Each row's time and message tops lie within 2 pixels, even for the taller two-line row.
        EXPECT_NEAR(times[i]->mapToScene(QPointF(0, 0)).y(), messages[i]->mapToScene(QPointF(0, 0)).y(), 2);
    }
    // Selectable, so the user can copy a line.
    EXPECT_TRUE(messages[0]->property("selectByMouse").toBool());
    EXPECT_TRUE(messages[0]->property("readOnly").toBool());
}

TEST_F(AdvancedSheet, LogListOpensAtTheTopAndFollowsNewLines) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    // Some rows wrap onto several lines, so their heights differ.
    for (int i = 1; i <= 60; ++i)
        AppLogger::info(AppLogger::Category::app,
                        i % 3 ? "filler " + std::to_string(i)
                              : "a long filler line that wraps onto a second line and a third one in the log list, " +
                                    std::string(120, 'x') + " " + std::to_string(i));
    // At least 61 lines: the 60 just logged and at least one more already in the buffer.
    ASSERT_TRUE(waitUntil([&] { return state().logs()->count() >= 61; }));
    ASSERT_NO_FATAL_FAILURE(chooseTab(2));
    QQuickItem* list = item("logList");
    ASSERT_TRUE(list);
    // The list opens at its first line and not at the end, even though it holds more than fits.
    EXPECT_TRUE(list->property("atYBeginning").toBool());
    EXPECT_FALSE(list->property("atYEnd").toBool());

    ASSERT_NO_FATAL_FAILURE(logLine("the newest line"));
    settle(100);
    const auto messages = shownItems("logMessage");
    ASSERT_FALSE(messages.empty());
    QQuickItem* newest = nullptr;
    for (QQuickItem* m : messages)
        if (m->property("text").toString() == "the newest line") newest = m;
    ASSERT_TRUE(newest);
    // The newest line's bottom edge in the list's coordinates must be within the list and no more
    // than 30 pixels above its bottom, so the list has scrolled to follow it.
    const qreal bottom = newest->mapToItem(list, QPointF(0, newest->height())).y();
    EXPECT_LE(bottom, list->height());
    EXPECT_GE(bottom, list->height() - 30);
}

TEST_F(AdvancedSheet, ClearEmptiesBufferListAndStatusAndTheNextLineBringsTheListBack) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(chooseTab(2));
    EXPECT_TRUE(item("logList")->isVisible());
    click("clearButton");
    EXPECT_EQ(state().logs()->count(), 0);
    EXPECT_TRUE(LogBuffer::shared().snapshot().empty());
    // With no lines, the list is hidden and the empty message is shown in its place.
    EXPECT_FALSE(item("logList")->isVisible());
    EXPECT_TRUE(item("emptyLogs")->isVisible());
    EXPECT_EQ(shownText("emptyLogs"), "No log entries yet.");
    click("clearButton");  // still enabled, changes nothing
    EXPECT_TRUE(item("emptyLogs")->isVisible());

    ASSERT_NO_FATAL_FAILURE(chooseTab(0));
    // Clearing also empties the Status tab's recent activity, which shows its own empty notice.
    EXPECT_TRUE(item("noActivity")->isVisible());
    EXPECT_TRUE(shownItems("recentMessage").empty());

    ASSERT_NO_FATAL_FAILURE(chooseTab(2));
    // The next line brings the list back, holding only that line.
    ASSERT_NO_FATAL_FAILURE(logLine("after clearing"));
    EXPECT_TRUE(item("logList")->isVisible());
    EXPECT_FALSE(item("emptyLogs")->isVisible());
    const auto messages = shownItems("logMessage");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->property("text").toString().toStdString(), "after clearing");
}

// Tab moves through every control of a tab; Space (or Return) works each.
TEST_F(AdvancedSheet, EveryControlIsReachedWithTabAndWorksWithTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(openSheet());
    auto tabTo = [&](const QString& name) {
        // Checks focus before each press, so a control that already has focus is found without
        // moving on; 40 presses bound the search.
        for (int i = 0; i < 40; ++i) {
            if (focusedName() == name) return true;
            key(Qt::Key_Tab);
        }
        return false;
    };
    ASSERT_TRUE(tabTo("segment1"));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitForScreen("safetyView"));

    ASSERT_TRUE(tabTo("allowTrashToggle"));
    key(Qt::Key_Space);
    EXPECT_TRUE(fixture.savedConfig().safety.allowTrash);
    // Every stepper is named "stepper", so the search stops at the first one in Tab order, the
    // body characters stepper.
    ASSERT_TRUE(tabTo("stepper"));  // the first stepper: body characters
    // Up takes one step of 200: 4000 becomes 4200, saved at once.
    key(Qt::Key_Up);
    EXPECT_EQ(fixture.savedConfig().safety.maxBodyChars, 4200);
    for (const char* name : {"readOnlyToggle", "allowMoveToggle", "allowMarkReadToggle", "allowCopyMoveFallbackToggle",
                             "blockAuthCodeBodiesToggle"})
        EXPECT_TRUE(tabTo(name)) << name;

    ASSERT_TRUE(tabTo("segment3"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForScreen("manageView"));
    for (const char* name :
         {"segment0", "signInAgainRow", "redoAIConnectionRow", "testConnectionRow", "copyClaudeCodeCommandRow",
          "copyConfigJSONRow", "openSettingsFolderRow", "deletePasswordRow", "closeButton"})
        EXPECT_TRUE(tabTo(name)) << name;
    // The search starts from Close, so it must come round the Tab chain again to reach the row.
    ASSERT_TRUE(tabTo("copyConfigJSONRow"));
    key(Qt::Key_Space);
    EXPECT_EQ(fixture.desktop->copied.size(), 1u);
    ASSERT_TRUE(tabTo("copyClaudeCodeCommandRow"));
    key(Qt::Key_Return);
    EXPECT_EQ(fixture.desktop->copied.size(), 2u);

    ASSERT_TRUE(tabTo("segment2"));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitForScreen("logsView"));
    EXPECT_TRUE(tabTo("clearButton"));
}

// The Status values and the log lines, which the user can select and copy, are reached with Tab and
// worked with the keyboard alone: Ctrl+A or Shift and the arrows select, Ctrl+C copies; the focused
// one shows its ring and is named by its text. The log list is one stop: the arrows move from line
// to line, and Shift+Tab leaves it.
TEST_F(AdvancedSheet, SelectableTextIsReachedSelectedAndCopiedWithTheKeyboard) {
    // Accessibility must be switched on before the items are queried, so that interfaces for them
    // exist.
    QAccessible::setActive(true);
    ASSERT_NO_FATAL_FAILURE(openSheet());
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto tabToItem = [&](QQuickItem* target) {
        // Compares the item itself, because every Status value carries the same name.
        for (int i = 0; i < 40 && focused() != target; ++i) key(Qt::Key_Tab);
        return focused() == target;
    };
    // Looks only at direct children for the one named focusRing and reports whether it is visible.
    auto ringShown = [](QQuickItem* i) {
        for (QQuickItem* child : i->childItems())
            if (child->objectName() == "focusRing") return child->isVisible();
        return false;
    };

    QQuickItem* account = item("statusValue", "statusAccountRow");
    ASSERT_TRUE(account);
    ASSERT_TRUE(tabToItem(account)) << "Tab never reaches the account value";
    EXPECT_TRUE(ringShown(account));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(account);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), "user@example.com");
    EXPECT_TRUE(iface->state().focusable);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "user@example.com");
    key(Qt::Key_Home);
    for (int i = 0; i < 4; ++i) key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "user");
    // Tab moves on to the next value, the password row's, and the ring leaves the account value.
    key(Qt::Key_Tab);
    EXPECT_FALSE(ringShown(account));
    EXPECT_EQ(item("statusValue", "statusPasswordRow"), focused()) << "the next value is the next stop";

    // More lines than the list shows: it follows the newest, and Tab lands on a line in sight.
    ASSERT_NO_FATAL_FAILURE(chooseTab(2));
    // Forty lines, more than the list shows, so it has scrolled to follow the newest.
    for (int i = 1; i <= 40; ++i) ASSERT_NO_FATAL_FAILURE(logLine("line " + std::to_string(i)));
    QQuickItem* list = item("logList");
    QQuickItem* clear = item("clearButton");
    ASSERT_TRUE(tabToItem(clear));
    // Tab from Clear goes into the list and lands on a line within sight.
    key(Qt::Key_Tab);
    auto focusedLine = [&]() -> QQuickItem* {
        QQuickItem* f = window()->activeFocusItem();
        return f && f->objectName() == "logMessage" ? f : nullptr;
    };
    QQuickItem* line = focusedLine();
    ASSERT_TRUE(line) << "Tab from Clear does not reach a log line";
    EXPECT_TRUE(ringShown(line));
    const qreal top = line->mapToItem(list, QPointF(0, 0)).y();
    // The focused line lies wholly within the list's visible height.
    EXPECT_GE(top, 0);
    EXPECT_LE(top + line->height(), list->height());
    const QString first = line->property("text").toString();
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), first);
    // Down moves focus to another line inside the list rather than out of it.
    key(Qt::Key_Down);
    QQuickItem* next = focusedLine();
    ASSERT_TRUE(next) << "Down leaves the log lines";
    EXPECT_NE(next->property("text").toString(), first);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), next->property("text").toString());
    iface = QAccessible::queryAccessibleInterface(next);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), next->property("text").toString());
    // Shift+Tab leaves the list in one step, back to Clear, because the list is a single stop.
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), clear) << "Shift+Tab does not leave the log list";
    // Switches accessibility back off for the tests that follow.
    QAccessible::setActive(false);
}

// What a screen reader is told, and that its press action works.
TEST_F(AdvancedSheet, ScreenReadersGetNamesRolesValuesAndThePressAction) {
    QAccessible::setActive(true);
    ASSERT_NO_FATAL_FAILURE(openSheet());
    auto iface = [&](const QString& name, const QString& within = {}) {
        QQuickItem* i = item(name, within);
        return i ? QAccessible::queryAccessibleInterface(i) : nullptr;
    };

    // The open tab reads as selected, the others not (checked too, over AT-SPI: Qt passes a
    // button's own states on only with a screen reader on the bus).
    QAccessibleInterface* statusTab = iface("segment0", "tabPicker");
    // The tabs are page tabs; the open one reads as selected, and pressing another through its
    // action interface opens it.
    QAccessibleInterface* logsTab = iface("segment2", "tabPicker");
    ASSERT_TRUE(statusTab && logsTab);
    EXPECT_TRUE(statusTab->state().selected);
    EXPECT_EQ(logsTab->role(), QAccessible::PageTab);
    EXPECT_EQ(logsTab->text(QAccessible::Name), "Logs");
    EXPECT_FALSE(logsTab->state().checked);
    EXPECT_FALSE(logsTab->state().selected);
    logsTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitForScreen("logsView"));
    EXPECT_TRUE(logsTab->state().selected);
    EXPECT_FALSE(statusTab->state().selected);

    ASSERT_NO_FATAL_FAILURE(chooseTab(0));
    // The Status values read as static text named by what they show.
    QAccessibleInterface* mode = iface("statusValue", "statusModeRow");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->role(), QAccessible::StaticText);
    EXPECT_EQ(mode->text(QAccessible::Name), "Read-only");

    ASSERT_NO_FATAL_FAILURE(chooseTab(1));
    QAccessibleInterface* trash = iface("allowTrashToggle");
    ASSERT_TRUE(trash);
    // Pressing the check box through its action interface saves the change just as a click does.
    EXPECT_EQ(trash->role(), QAccessible::CheckBox);
    EXPECT_EQ(trash->text(QAccessible::Name), "Allow moving to Trash");
    trash->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle(50);
    EXPECT_TRUE(fixture.savedConfig().safety.allowTrash);

    QAccessibleInterface* body = iface("stepper", "maxBodyCharsStepper");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->role(), QAccessible::SpinBox);
    EXPECT_EQ(body->text(QAccessible::Name), "Max body characters");
    ASSERT_TRUE(body->valueInterface());
    // The value interface reports the current value 4000, the range 200 to 10000 and the step 200;
    // the increase action then saves 4200.
    EXPECT_EQ(body->valueInterface()->currentValue().toInt(), 4000);
    EXPECT_EQ(body->valueInterface()->minimumValue().toInt(), 200);
    EXPECT_EQ(body->valueInterface()->maximumValue().toInt(), 10000);
    EXPECT_EQ(body->valueInterface()->minimumStepSize().toInt(), 200);
    body->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    settle(50);
    EXPECT_EQ(fixture.savedConfig().safety.maxBodyChars, 4200);

    ASSERT_NO_FATAL_FAILURE(chooseTab(3));
    QAccessibleInterface* copy = iface("copyConfigJSONRow");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->role(), QAccessible::Button);
    EXPECT_EQ(copy->text(QAccessible::Name), "Copy config JSON");
    copy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle(50);
    EXPECT_EQ(fixture.desktop->copied.size(), 1u);
    // The language picker's segments read as radio buttons named in their own language.
    QAccessibleInterface* japanese = iface("segment1", "languagePicker");
    ASSERT_TRUE(japanese);
    EXPECT_EQ(japanese->role(), QAccessible::RadioButton);
    EXPECT_EQ(japanese->text(QAccessible::Name), "日本語");

    ASSERT_NO_FATAL_FAILURE(chooseTab(2));
    const auto messages = shownItems("logMessage");
    ASSERT_FALSE(messages.empty());
    // A log line reads as static text whose name is the line's text.
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(messages[0]);
    EXPECT_EQ(line->role(), QAccessible::StaticText);
    EXPECT_EQ(line->text(QAccessible::Name), messages[0]->property("text").toString());
}

}  // namespace
}  // namespace mossgate::testing
