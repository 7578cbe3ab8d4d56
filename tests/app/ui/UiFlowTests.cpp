// The onboarding and home screens in a real window: language, welcome, sign-in against the test
// Dovecot, mode, connect (every card state) and home, with the mouse and with the keyboard alone.
#include <QQuickWindow>
#include <QSignalSpy>

#include "app/ui/UiTestSupport.hpp"
#include "support/DovecotFixture.hpp"

namespace mossgate::testing {
namespace {

using Step = AppState::FlowStep;

class UiFlow : public UiTest {
  protected:
    // An English user not signed in yet, on the sign-in screen.
    void startOnSignIn() {
        AppConfig config;
        config.language = AppLanguage::english;
        fixture.writeConfig(config);
        startApp();
        state().goTo(Step::SignIn);
        ASSERT_TRUE(waitForScreen("signInView"));
    }
};

TEST_F(UiFlow, WindowHasTheProductTitleAndItsSizes) {
    startApp();
    QQuickWindow* w = window();
    EXPECT_EQ(w->title(), "Mossgate");
    EXPECT_EQ(w->width(), 880);
    EXPECT_EQ(w->height(), 640);
    EXPECT_EQ(w->minimumSize(), QSize(760, 560));
    // The application id that names the desktop entry (and so its icon).
    EXPECT_EQ(QGuiApplication::desktopFileName(), "com.brackwell.mossgate");
}

TEST_F(UiFlow, MenusOfferAboutQuitAndHelpButNoNewWindow) {
    startApp();
    QStringList texts;
    for (QObject* o : everything())
        if (o->inherits("QQuickAction")) texts << o->property("text").toString();
    EXPECT_EQ(texts.size(), 3) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("About Mossgate"));
    EXPECT_TRUE(texts.contains("Quit Mossgate"));
    EXPECT_TRUE(texts.contains("How to create an Apple app-specific password"));
    EXPECT_EQ(find("quitAction")->property("shortcut").toString(), "Ctrl+Q");

    QMetaObject::invokeMethod(find("aboutAction"), "trigger");
    settle();
    QObject* about = find("aboutDialog");
    ASSERT_TRUE(about->property("visible").toBool());
    EXPECT_EQ(text("aboutVersion"), "Version 0.1.0");
    EXPECT_TRUE(text("aboutCredits").contains("stays in the desktop keyring and is never sent anywhere but Apple's IMAP server."));
    key(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(about->property("visible").toBool());

    // Ctrl+Q quits, from any screen.
    QObject::disconnect(engine.get(), &QQmlEngine::quit, nullptr, nullptr);  // the test process stays
    QSignalSpy quit(engine.get(), &QQmlEngine::quit);
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);

    QMetaObject::invokeMethod(find("helpAction"), "trigger");
    ASSERT_EQ(fixture.desktop->opened.size(), 1u);
    EXPECT_EQ(fixture.desktop->opened[0], "https://support.apple.com/en-us/102654");
}

TEST_F(UiFlow, FirstStartChoosesALanguageAndSavesIt) {
    startApp();
    ASSERT_TRUE(waitForScreen("languageView"));
    // The row of the current language is outlined.
    const QString current = state().languageCode();
    EXPECT_GT(item("languageRow_" + current)->property("borderWidth").toReal(), 0);
    click("languageRow_ja");
    ASSERT_TRUE(waitForScreen("welcomeView"));
    EXPECT_EQ(text("heroTitle", "welcomeView"), "iCloud メールを AI につなぐ");
    ASSERT_TRUE(fixture.savedConfig().language.has_value());
    EXPECT_EQ(*fixture.savedConfig().language, AppLanguage::japanese);
}

TEST_F(UiFlow, LanguageScreenWorksWithTheKeyboardAlone) {
    startApp();
    ASSERT_TRUE(waitForScreen("languageView"));
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "languageRow_en");
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "languageRow_ja");
    key(Qt::Key_Backtab);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitForScreen("welcomeView"));
    EXPECT_EQ(text("heroTitle", "welcomeView"), "Connect iCloud Mail to your AI");
    // Return works on the main button too.
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "getStartedButton");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForScreen("signInView"));
}

// Tab walks the controls in reading order; Space and Return press them; no mouse.
TEST_F(UiFlow, SignInAndModeWithTheKeyboardAlone) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    const QStringList order{"emailField", "passwordField", "guideButton", "connectButton", "backButton"};
    for (const QString& name : order) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focusedName(), name);
    }
    key(Qt::Key_Tab);  // around again
    EXPECT_EQ(focusedName(), "emailField");
    typeText("emailField", "someone@example.com");
    key(Qt::Key_Tab);
    typeText("passwordField", "secret");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForScreen("modeView"));
    EXPECT_EQ(fixture.server->lastPassword, "secret");

    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "readOnlyCard");
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "allowChangesCard");
    key(Qt::Key_Space);
    EXPECT_TRUE(item("allowChangesCard")->property("selected").toBool());
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "continueButton");
    key(Qt::Key_Space);
    ASSERT_TRUE(waitForScreen("connectAIView"));
    EXPECT_FALSE(fixture.savedConfig().safety.readOnly);
}

TEST_F(UiFlow, EmptyAddressGivesTheNoticeAndNoTest) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    typeText("emailField", "  \t");
    click("connectButton");
    EXPECT_EQ(state().toast(), "Please enter your email.");
    EXPECT_TRUE(waitUntil([&] { return text("toastText") == "Please enter your email."; }));
    EXPECT_FALSE(item("resultBanner")->isVisible());
    EXPECT_EQ(fixture.server->clientsMade, 0);
}

// The whole onboarding against the real Dovecot: a wrong password shows the red banner, the right
// one moves on to the mode step; then mode, connect (stand-in Claude Desktop) and home.
TEST_F(UiFlow, OnboardingAgainstTheTestDovecot) {
    const auto dovecot = testsupport::DovecotServer::fromEnvironment();
    const std::string user = dovecot.newAccount();
    AppConfig config;
    config.language = AppLanguage::english;
    config.imapHost = dovecot.host;
    config.imapPort = dovecot.port;
    fixture.writeConfig(config);
    fixture.factoryOverride = [](const AppConfig& c, const std::string& p) { return IMAPClient::forConfig(c, p); };
    fixture.client->installed = true;
    startApp();
    ASSERT_TRUE(waitForScreen("welcomeView"));
    click("getStartedButton");
    ASSERT_TRUE(waitForScreen("signInView"));

    typeText("emailField", QString::fromStdString(user));
    typeText("passwordField", "wrong-password");
    key(Qt::Key_Return);  // Return in the password field connects
    ASSERT_TRUE(waitUntil([&] { return state().connectionState() == AppState::ConnectionState::Failure; },
                          std::chrono::seconds(20)));
    settle(100);
    ASSERT_TRUE(item("resultBanner")->isVisible());
    EXPECT_EQ(item("resultBanner")->property("tone").value<QColor>(), QColor("#d93025"));
    EXPECT_FALSE(text("resultMessage").isEmpty());
    EXPECT_TRUE(shown("signInView"));
    // The typed password went to the keychain and the field is empty again, with the saved placeholder.
    EXPECT_EQ(text("passwordField"), "");
    EXPECT_EQ(item("passwordField")->property("placeholderText").toString(), "(saved — enter only to change)");

    typeText("passwordField", QString::fromStdString(dovecot.password));
    click("connectButton");
    ASSERT_TRUE(waitForScreen("modeView", 20000));
    EXPECT_TRUE(fixture.savedConfig().lastConnectionTestSuccess.value_or(false));

    // Mode: the choice starts at read-only; Continue saves it.
    EXPECT_TRUE(item("readOnlyCard")->property("selected").toBool());
    click("allowChangesCard");
    EXPECT_TRUE(item("allowChangesCard")->property("selected").toBool());
    click("continueButton");
    ASSERT_TRUE(waitForScreen("connectAIView"));
    EXPECT_FALSE(fixture.savedConfig().safety.readOnly);

    EXPECT_EQ(item("claudeDesktopCard")->property("state").toString(), "connect");
    click("connectClaudeButton");
    EXPECT_TRUE(waitUntil([&] { return item("claudeDesktopCard")->property("state").toString() == "registered"; }));
    EXPECT_TRUE(item("connectedBadge")->isVisible());
    EXPECT_EQ(text("finishButton"), "Done");
    EXPECT_TRUE(std::filesystem::exists(fixture.claudeFile()));
    click("finishButton");
    ASSERT_TRUE(waitForScreen("homeView"));
    EXPECT_EQ(text("heroTitle", "homeView"), "All set!");
    EXPECT_EQ(text("value", "iCloudRow"), "Signed in");
    EXPECT_EQ(text("value", "modeRow"), "Changes allowed");
}

TEST_F(UiFlow, BackButtonsGoWhereTheyShould) {
    fixture.writeConfig(signedInConfig());
    startApp();
    state().goTo(Step::ChooseMode);
    ASSERT_TRUE(waitForScreen("modeView"));
    click("allowChangesCard");
    click("backButton", "modeView");
    ASSERT_TRUE(waitForScreen("signInView"));
    EXPECT_TRUE(fixture.savedConfig().safety.readOnly);  // back saves nothing
    click("backButton", "signInView");
    ASSERT_TRUE(waitForScreen("welcomeView"));
}

struct CardCase {
    bool installed;
    bool registered;
    const char* cardState;
    bool badge;
    const char* finish;
};

class ConnectCard : public UiTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(ConnectCard, ShowsTheStateOfClaudeDesktop) {
    const CardCase c = GetParam();
    fixture.writeConfig(signedInConfig());
    if (c.registered) fixture.registerWithClaude();
    fixture.client->installed = c.installed;
    startApp();
    state().goTo(Step::Connect);
    ASSERT_TRUE(waitForScreen("connectAIView"));
    EXPECT_EQ(item("claudeDesktopCard")->property("state").toString(), c.cardState);
    EXPECT_EQ(item("connectedBadge")->isVisible(), c.badge);
    EXPECT_EQ(text("finishButton"), c.finish);
    click("finishButton");
    ASSERT_TRUE(waitForScreen("homeView"));
}

INSTANTIATE_TEST_SUITE_P(States, ConnectCard,
                         ::testing::Values(CardCase{false, false, "notFound", false, "Set up later"},
                                           CardCase{false, true, "notFound", true, "Done"},
                                           CardCase{true, false, "connect", false, "Set up later"},
                                           CardCase{true, true, "registered", true, "Done"}));

TEST_F(UiFlow, FailedRegistrationKeepsTheConnectCard) {
    fixture.writeConfig(signedInConfig());
    writeFile(fixture.claudeFile(), "[]");  // not an object: left untouched, registration fails
    startApp();
    ASSERT_TRUE(waitForScreen("connectAIView"));
    click("connectClaudeButton");
    settle(100);
    EXPECT_EQ(item("claudeDesktopCard")->property("state").toString(), "connect");
    EXPECT_FALSE(item("connectedBadge")->isVisible());
    EXPECT_EQ(text("finishButton"), "Set up later");
    EXPECT_EQ(readFile(fixture.claudeFile()), "[]");
    EXPECT_TRUE(waitUntil([&] { return !text("toastText").isEmpty(); }));
}

TEST_F(UiFlow, NotFoundCardOffersTheDownloadPage) {
    fixture.writeConfig(signedInConfig());
    fixture.client->installed = false;
    startApp();
    ASSERT_TRUE(waitForScreen("connectAIView"));
    click("downloadButton");
    ASSERT_EQ(fixture.desktop->opened.size(), 1u);
    EXPECT_EQ(fixture.desktop->opened[0], "https://claude.ai/download");
}

TEST_F(UiFlow, OtherAppsDisclosureShowsTheCommandThatIsCopied) {
    fixture.writeConfig(signedInConfig());
    startApp();
    ASSERT_TRUE(waitForScreen("connectAIView"));
    EXPECT_FALSE(item("copyCommandButton")->isVisible());
    click("otherAppsDisclosure");
    settle(100);
    ASSERT_TRUE(item("copyCommandButton")->isVisible());
    click("copyCommandButton");
    ASSERT_EQ(fixture.desktop->copied.size(), 1u);
    EXPECT_EQ(QString::fromStdString(fixture.desktop->copied[0]), state().claudeCodeCommand());
    click("copyConfigButton");
    ASSERT_EQ(fixture.desktop->copied.size(), 2u);
    EXPECT_EQ(QString::fromStdString(fixture.desktop->copied[1]), state().mcpConfigJSON());
}

TEST_F(UiFlow, HomeWithoutRegistrationPromptsToConnect) {
    AppConfig config = signedInConfig();
    config.lastConnectionTestSuccess = false;
    fixture.writeConfig(config);
    startApp();
    state().goTo(Step::Home);
    ASSERT_TRUE(waitForScreen("homeView"));
    EXPECT_EQ(text("heroTitle", "homeView"), "Almost there");
    EXPECT_EQ(text("value", "iCloudRow"), "Needs checking");
    EXPECT_EQ(item("value", "iCloudRow")->property("color").value<QColor>(), QColor("#d93025"));
    EXPECT_EQ(text("value", "claudeRow"), "Not connected");
    EXPECT_EQ(item("value", "claudeRow")->property("color").value<QColor>(), QColor("#d9730d"));
    EXPECT_EQ(text("value", "modeRow"), "Read-only");
    EXPECT_FALSE(item("tryAsking")->isVisible());
    click("connectPrompt");
    ASSERT_TRUE(waitForScreen("connectAIView"));
}

TEST_F(UiFlow, HomeRegisteredShowsSamplesAndFollowsTheMode) {
    fixture.writeConfig(signedInConfig());
    fixture.registerWithClaude();
    startApp();
    ASSERT_TRUE(waitForScreen("homeView"));
    EXPECT_EQ(text("heroTitle", "homeView"), "All set!");
    EXPECT_EQ(text("value", "iCloudRow"), "Not checked");
    EXPECT_EQ(text("value", "claudeRow"), "Connected");
    EXPECT_TRUE(item("tryAsking")->isVisible());
    EXPECT_FALSE(item("connectPrompt")->isVisible());
    state().config()->safety()->setReadOnly(false);
    settle(50);
    EXPECT_EQ(text("value", "modeRow"), "Changes allowed");
    EXPECT_EQ(item("value", "modeRow")->property("color").value<QColor>(), QColor("#d9730d"));
}

TEST_F(UiFlow, AdvancedSheetOpensAndEscapeClosesIt) {
    fixture.writeConfig(signedInConfig());
    fixture.registerWithClaude();
    startApp();
    ASSERT_TRUE(waitForScreen("homeView"));
    click("advancedButton");
    settle();
    EXPECT_TRUE(state().showAdvanced());
    EXPECT_TRUE(find("advancedSheet")->property("visible").toBool());
    EXPECT_TRUE(item("advancedView")->isVisible());
    // The screen behind follows the flow step while the sheet is open.
    state().goTo(Step::Connect);
    ASSERT_TRUE(waitUntil([&] { return item("connectAIView") && item("connectAIView")->isVisible(); }));
    key(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(state().showAdvanced());
    EXPECT_FALSE(find("advancedSheet")->property("visible").toBool());
}

TEST_F(UiFlow, GuideSheetOpensWithSevenStepsAndClosesWithEscape) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    click("guideButton");
    settle();
    QObject* sheet = find("guideSheet");
    ASSERT_TRUE(sheet->property("visible").toBool());
    for (int n = 1; n <= 7; ++n) EXPECT_TRUE(item(QStringLiteral("stepText%1").arg(n))) << n;
    EXPECT_EQ(text("stepText7"), "Come back to this app and paste it (Ctrl+V) into the password field.");
    click("appleIDPageButton");
    EXPECT_EQ(fixture.desktop->opened.size(), 1u);
    EXPECT_TRUE(sheet->property("visible").toBool());  // opening a page leaves the sheet open
    key(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_FALSE(item("signInView")->property("showPasswordGuide").toBool());
    // "Got it" closes it the same way, and it opens again.
    click("guideButton");
    settle();
    click("gotItButton");
    settle();
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_EQ(state().connectionState(), AppState::ConnectionState::Idle);
}

TEST_F(UiFlow, LanguageSwitchRelabelsTheOpenScreen) {
    fixture.writeConfig(signedInConfig());
    fixture.registerWithClaude();
    startApp();
    ASSERT_TRUE(waitForScreen("homeView"));
    EXPECT_EQ(text("heroTitle", "homeView"), "All set!");
    state().setLanguage(QStringLiteral("ja"));
    settle(100);
    EXPECT_EQ(text("heroTitle", "homeView"), "準備完了！");
    EXPECT_EQ(text("value", "modeRow"), "読むだけ");
    EXPECT_EQ(text("advancedButton"), "詳細設定");
    state().setLanguage(QStringLiteral("en"));
    settle(100);
    EXPECT_EQ(text("advancedButton"), "Advanced");
}

// Each Japanese paragraph of the onboarding screens, home and the guide breaks in balance: no last
// line of one to three characters, no katakana word split over two lines.
TEST_F(UiFlow, JapaneseParagraphsBreakInBalance) {
    AppConfig config = signedInConfig();  // no password stored: Connect ends in the red banner
    config.language = AppLanguage::japanese;
    fixture.writeConfig(config);
    startApp();
    const auto check = [&](const char* where) {
        for (const std::string& fault : unbalancedJapanese()) ADD_FAILURE() << where << ": " << fault;
    };
    const auto show = [&](Step step, const char* screen) {
        state().goTo(step);
        ASSERT_TRUE(waitForScreen(screen)) << screen;
        check(screen);
    };
    show(Step::ChooseLanguage, "languageView");
    show(Step::Welcome, "welcomeView");
    show(Step::SignIn, "signInView");
    QMetaObject::invokeMethod(item("signInView"), "connect");
    ASSERT_TRUE(waitUntil([&] { return state().connectionState() == AppState::ConnectionState::Failure; }));
    settle(100);
    check("sign-in with its banner");
    click("guideButton");
    settle();
    check("password guide");
    key(Qt::Key_Escape);
    settle();
    show(Step::ChooseMode, "modeView");
    show(Step::Home, "homeView");
    fixture.client->installed = false;
    state().refreshClaudeDesktopInstalled();
    show(Step::Connect, "connectAIView");
    fixture.client->installed = true;
    state().refreshClaudeDesktopInstalled();
    click("otherAppsDisclosure");
    settle(100);
    check("connect, ready");
    state().setupClaudeDesktop();
    ASSERT_TRUE(waitUntil([&] { return state().claudeDesktopConfigured(); }));
    settle(100);
    check("connect, registered");
    show(Step::Home, "homeView");
}

// The primary button lies inside the window's content area as the screen opens, in both languages,
// at the default and the minimum window size, with and without a result banner above it; it
// works where it is shown.
TEST_F(UiFlow, SignInKeepsItsPrimaryButtonInView) {
    fixture.writeConfig(signedInConfig());  // no password stored: Connect ends in the red banner
    startApp();
    for (const char* code : {"en", "ja"}) {
        state().setLanguage(QString::fromLatin1(code));
        state().signInAgain();  // no banner
        ASSERT_TRUE(waitForScreen("signInView"));
        for (const bool banner : {false, true}) {
            window()->resize(880, 640);
            settle(150);
            if (banner) {  // a click where the button is drawn, without scrolling
                const QPointF centre = sceneRect(item("connectButton")).center();
                QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
                ASSERT_TRUE(waitUntil([&] { return item("resultBanner")->isVisible(); })) << code;
            }
            for (const QSize size : {QSize(880, 640), QSize(760, 560)}) {
                window()->resize(size);
                settle(150);
                const QRectF button = sceneRect(item("connectButton"));
                EXPECT_TRUE(contentArea().contains(button))
                    << code << (banner ? " with banner" : "") << " at " << size.width() << "x" << size.height()
                    << ": button from y " << button.top() << " to " << button.bottom() << ", content area ends at "
                    << contentArea().bottom();
            }
        }
    }
}

// The guide sheet and the About dialog open inside the content area under the menu bar, at the
// default and the minimum size; the guide scrolls inside, down to its last button.
TEST_F(UiFlow, SheetsFitTheContentArea) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    for (const QSize size : {QSize(880, 640), QSize(760, 560)}) {
        window()->resize(size);
        settle(150);
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        const QRectF area = contentArea().adjusted(-0.5, -0.5, 0.5, 0.5);
        click("guideButton");
        settle();
        QObject* guide = find("guideSheet");
        ASSERT_TRUE(guide->property("visible").toBool());
        EXPECT_TRUE(area.contains(sheetRect(guide)))
            << "guide at " << at << ": from y " << sheetRect(guide).top() << ", the content area from " << area.top();
        QQuickItem* last = item("gotItButton");
        revealInScrollView(last);
        EXPECT_TRUE(sheetRect(guide).contains(sceneRect(last))) << "guide at " << at;
        key(Qt::Key_Escape);
        settle();

        QMetaObject::invokeMethod(find("aboutAction"), "trigger");
        settle();
        QObject* about = find("aboutDialog");
        ASSERT_TRUE(about->property("visible").toBool());
        EXPECT_TRUE(area.contains(sheetRect(about))) << "About at " << at;
        key(Qt::Key_Escape);
        settle();
    }
}

// A scroll bar is drawn only where the content is taller than the view: never on the language and
// welcome screens, not even while they appear; on the sign-in screen, which scrolls, it is.
TEST_F(UiFlow, ScrollBarOnlyWhereTheContentScrolls) {
    startApp();
    ASSERT_TRUE(waitForScreen("languageView"));
    // The most scroll bars drawn at any moment while the screen comes in and for a second after.
    const auto mostDrawn = [&](Step step, const QString& screen) {
        state().goTo(step);
        int most = 0;
        waitUntil(
            [&] {
                if (find(screen)) most = std::max(most, drawnScrollBars(screen));
                return false;
            },
            std::chrono::milliseconds(1200));
        return most;
    };
    for (const char* code : {"en", "ja"}) {
        state().setLanguage(QString::fromLatin1(code));
        EXPECT_EQ(mostDrawn(Step::Welcome, "welcomeView"), 0) << code;
        EXPECT_EQ(mostDrawn(Step::ChooseLanguage, "languageView"), 0) << code;
        EXPECT_EQ(mostDrawn(Step::SignIn, "signInView"), 1) << code;
        EXPECT_EQ(drawnScrollBars("signInView"), 1) << code;
    }
}

}  // namespace
}  // namespace mossgate::testing
