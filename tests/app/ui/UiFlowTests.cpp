// The onboarding and home screens in a real window: language, welcome, sign-in against the test
// Dovecot, mode, connect (every card state) and home, with the mouse and with the keyboard alone.
#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtMath>

#include "app/ThemePalette.hpp"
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
    // The menu whose title reads `title` (mnemonic marks left out).
    QObject* menuTitled(const QString& title) const {
        for (QObject* o : everything())
            if (o->inherits("QQuickMenu") && o->property("title").toString().remove(u'&') == title) return o;
        return nullptr;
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
    ASSERT_TRUE(waitUntil([&] { return menuTitled("Help") != nullptr; }));  // the bar loads off the first frame
    // Every title and item has a mnemonic, which shows only as an underline: the label is as wide
    // as its text without the mark.
    QStringList texts;
    for (QObject* o : everything()) {
        if (!o->inherits("QQuickMenuBarItem") && !o->inherits("QQuickMenuItem")) continue;
        const QString text = o->property("text").toString();
        EXPECT_EQ(text.count(u'&'), 1) << text.toStdString();
        const QString shown = QString(text).remove(u'&');
        texts << shown;
        QQuickItem* label = o->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(label);
        EXPECT_NEAR(label->implicitWidth(),
                    QFontMetricsF(label->property("font").value<QFont>()).horizontalAdvance(shown), 1.0)
            << shown.toStdString();
    }
    EXPECT_EQ(texts, QStringList({"Mossgate", "Help", "About Mossgate", "Quit Mossgate",
                                  "How to create an Apple app-specific password"}));
    EXPECT_EQ(find("quitAction")->property("shortcut").toString(), "Ctrl+Q");

    QMetaObject::invokeMethod(find("aboutAction"), "trigger");
    settle();
    QObject* about = find("aboutDialog");
    ASSERT_TRUE(about->property("visible").toBool());
    EXPECT_EQ(text("aboutVersion"), "Version 0.1.0");
    EXPECT_TRUE(text("aboutCredits")
                    .contains("stays in the desktop keyring and is never sent anywhere but Apple's IMAP server."));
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

// The menu bar with the keyboard alone: F10 opens the first menu, Escape leaves it with the focus
// where it was, Alt and a title's underlined letter open that menu, Return runs the chosen item.
TEST_F(UiFlow, MenuBarWorksWithTheKeyboardAlone) {
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    ASSERT_TRUE(waitUntil([&] { return menuTitled("Help") != nullptr; }));  // the bar loads off the first frame
    QObject* appMenu = menuTitled("Mossgate");
    QObject* helpMenu = menuTitled("Help");
    ASSERT_TRUE(appMenu);
    auto opened = [](QObject* menu) {
        return waitUntil([&] { return menu->property("opened").toBool(); }, std::chrono::seconds(2));
    };
    auto closed = [](QObject* menu) {
        return waitUntil([&] { return !menu->property("visible").toBool(); }, std::chrono::seconds(2));
    };
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "emailField");

    key(Qt::Key_F10);
    ASSERT_TRUE(opened(appMenu)) << "F10 opens no menu";
    key(Qt::Key_Escape);
    ASSERT_TRUE(closed(appMenu));
    settle(100);
    EXPECT_EQ(focusedName(), "emailField");
    for (QObject* o : everything()) {
        if (o->inherits("QQuickMenuBarItem")) {
            EXPECT_FALSE(o->property("highlighted").toBool());
        }
    }

    // F10, then Return on the first item: About.
    key(Qt::Key_F10);
    ASSERT_TRUE(opened(appMenu));
    key(Qt::Key_Return);
    settle();
    ASSERT_TRUE(find("aboutDialog") && find("aboutDialog")->property("visible").toBool());
    key(Qt::Key_Escape);
    settle();

    // Alt+H opens Help; its one item runs with Down and Return.
    key(Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(opened(helpMenu)) << "Alt+H opens no menu";
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(closed(helpMenu));
    ASSERT_EQ(fixture.desktop->opened.size(), 1u);
    EXPECT_EQ(fixture.desktop->opened[0], "https://support.apple.com/en-us/102654");
    // Alt+M opens the application menu.
    key(Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(opened(appMenu)) << "Alt+M opens no menu";
    key(Qt::Key_Escape);
    ASSERT_TRUE(closed(appMenu));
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

// A language row (a CardButton over CardBackground) looks pressed, hovered and focused when it is,
// as the window draws it: its fill 1.1:1 apart in each state, a ring around it with the focus.
TEST_F(UiFlow, LanguageRowsShowPressHoverAndFocus) {
    startApp();
    ASSERT_TRUE(waitForScreen("languageView"));
    QQuickItem* en = item("languageRow_en");
    QQuickItem* ja = item("languageRow_ja");
    ASSERT_TRUE(en && ja);
    const auto drawn = [&](QPointF point) {
        const QImage shot = grab();
        const qreal scale = shot.devicePixelRatio();
        return QColor::fromRgb(shot.pixel(qFloor(point.x() * scale), qFloor(point.y() * scale)));
    };
    const QRectF rect = sceneRect(en);
    // Inside the row's left edge, clear of its text; and 2 px outside it, where the focus ring goes.
    const QPointF fill(rect.left() + 5, rect.center().y()), ring(rect.left() - 2, rect.center().y());
    const QPointF jaRing(sceneRect(ja).left() - 2, sceneRect(ja).center().y());
    const QPoint away(2, window()->height() - 2);

    QTest::mouseMove(window(), away);
    const QColor rest = drawn(fill), ground = drawn(ring);
    QTest::mouseMove(window(), rect.center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return en->property("hovered").toBool(); }));
    const QColor hovered = drawn(fill);
    EXPECT_GE(contrastRatio(hovered, rest), 1.1)
        << "hovered " << hovered.name().toStdString() << ", at rest " << rest.name().toStdString();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, rect.center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return en->property("down").toBool(); }));
    const QColor pressed = drawn(fill);
    EXPECT_GE(contrastRatio(pressed, rest), 1.1)
        << "pressed " << pressed.name().toStdString() << ", at rest " << rest.name().toStdString();
    EXPECT_GE(contrastRatio(pressed, hovered), 1.1)
        << "pressed " << pressed.name().toStdString() << ", hovered " << hovered.name().toStdString();
    // Let go outside the row: no click, and the row as it was.
    QTest::mouseMove(window(), away);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, away);
    ASSERT_TRUE(waitUntil([&] { return !en->property("down").toBool() && !en->property("hovered").toBool(); }));
    EXPECT_EQ(drawn(fill).name(), rest.name());
    // Focus from the mouse draws no ring; from the keyboard it does.
    EXPECT_EQ(drawn(ring).name(), ground.name());
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "languageRow_ja");
    EXPECT_GE(contrastRatio(drawn(jaRing), ground), 3) << "no focus ring on the focused row";
    EXPECT_EQ(drawn(ring).name(), ground.name()) << "a focus ring on the row without the focus";
    EXPECT_TRUE(shown("languageView"));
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

// The keyring may wait behind the desktop's unlock prompt: the password is stored off the main
// thread, the button shows that it works, and neither a second click nor Return starts another save.
TEST_F(UiFlow, ConnectStoresThePasswordWithoutHoldingTheWindowAndTakesNoSecondPress) {
    auto slow = std::make_shared<SlowKeychain>(fixture.keychainBackend);
    fixture.keychainOverride = slow;
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    typeText("emailField", "someone@example.com");
    typeText("passwordField", "secret");
    QElapsedTimer clock;
    clock.start();
    click("connectButton");
    EXPECT_LT(clock.elapsed(), 1000) << "the window waited for the keyring";
    EXPECT_FALSE(item("connectButton")->isEnabled());
    EXPECT_TRUE(item("connectButton")->property("busy").toBool());
    EXPECT_EQ(text("connectButton"), "Connecting…");
    click("connectButton");
    item("passwordField")->forceActiveFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForScreen("modeView", 10000));
    EXPECT_EQ(slow->adds, 1);
    EXPECT_EQ(fixture.server->clientsMade, 1);
    EXPECT_EQ(fixture.server->lastPassword, "secret");
}

// Quitting while the password is on its way into the keyring (behind an unlock prompt, say): closing
// the window and the application's quit (the Quit item, the desktop) leave the window open with a
// word that it waits, and the quit goes on once the password is stored.
TEST_F(UiFlow, QuittingWhileThePasswordIsStoredWaitsForTheKeyring) {
    auto gate = std::make_shared<Gate>();
    auto keyring = std::make_shared<GatedKeychain>(fixture.keychainBackend, gate);
    fixture.keychainOverride = keyring;
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    typeText("emailField", "someone@example.com");
    typeText("passwordField", "secret");
    click("connectButton");
    ASSERT_TRUE(waitUntil([&] { return keyring->adding.load(); }));
    QSignalSpy ready(&state(), &AppState::readyToQuit);

    window()->close();
    ASSERT_TRUE(window()->isVisible()) << "the window closed before the password was stored";
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    ASSERT_FALSE(quit.isAccepted()) << "the application quit before the password was stored";
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return text("toastText") == "Waiting for the keyring before quitting…"; }));
    EXPECT_EQ(ready.count(), 0);

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
    EXPECT_EQ(fixture.keychainBackend->items.at("someone@example.com"), "secret");
    window()->close();
    EXPECT_FALSE(window()->isVisible());
}

// A screen reader hears the password field by its label, as a password field, in either language,
// and can never read what was typed: every way to its text gives the mask characters only.
TEST_F(UiFlow, PasswordFieldIsNamedAndNeverReadsOutThePassword) {
    QAccessible::setActive(true);
    ASSERT_NO_FATAL_FAILURE(startOnSignIn());
    const QString typed = QStringLiteral("hunter2 secret-pw");
    typeText("passwordField", typed);
    QQuickItem* fieldItem = item("passwordField");
    ASSERT_EQ(fieldItem->property("text").toString(), typed);
    // With a screen reader on the bus (not on the offscreen platform) Qt Quick marks the field's
    // Accessible attached object a password field, which blanks its name; do as it does.
    for (QObject* attached : fieldItem->children())
        if (attached->inherits("QQuickAccessibleAttached")) attached->setProperty("passwordEdit", true);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(fieldItem);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_TRUE(field->state().passwordEdit);
    EXPECT_TRUE(field->state().focused);
    EXPECT_TRUE(field->state().focusable);
    EXPECT_EQ(field->text(QAccessible::Name), "Apple app-specific password");

    auto leaks = [&](const QString& read) {
        return read.contains(QStringLiteral("hunter")) || read.contains(QStringLiteral("secret")) ||
               read.contains(u'2');
    };
    for (QAccessible::Text role : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
        EXPECT_FALSE(leaks(field->text(role))) << role;
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_TRUE(text);
    const int count = text->characterCount();
    EXPECT_EQ(count, typed.size());
    const QString mask = fieldItem->property("passwordCharacter").toString();
    EXPECT_EQ(text->text(0, count), mask.repeated(count));
    // By every boundary and from every offset, only mask characters (Qt's own search for a word
    // never returns at the end of a text, nor at offset 0 of a mask).
    for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                          QAccessible::LineBoundary, QAccessible::NoBoundary}) {
        for (int offset : {0, 3, count - 1, count}) {
            int start = 0, end = 0;
            for (const QString& piece : {text->textAtOffset(offset, boundary, &start, &end),
                                         text->textAfterOffset(offset, boundary, &start, &end),
                                         text->textBeforeOffset(offset, boundary, &start, &end)})
                EXPECT_EQ(piece, mask.repeated(piece.size())) << boundary << " at " << offset;
        }
    }
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(3, QAccessible::CharBoundary, &start, &end), mask);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(text->textAtOffset(0, QAccessible::WordBoundary, &start, &end), mask.repeated(count));
    key(Qt::Key_A, Qt::ControlModifier);
    text->selection(0, &start, &end);
    EXPECT_EQ(end - start, count);

    state().setLanguage(QStringLiteral("ja"));
    settle(100);
    EXPECT_EQ(field->text(QAccessible::Name), "Apple アプリ用パスワード");

    // The address field still reads what was typed, by characters, words and the whole line, up to
    // the caret at its end.
    typeText("emailField", "someone@example.com");
    QAccessibleInterface* email = QAccessible::queryAccessibleInterface(item("emailField"));
    ASSERT_TRUE(email && email->textInterface());
    EXPECT_FALSE(email->state().passwordEdit);
    EXPECT_EQ(email->text(QAccessible::Name), "iCloud メールアドレス");
    QAccessibleTextInterface* address = email->textInterface();
    const int length = address->characterCount();
    EXPECT_EQ(address->text(0, length), "someone@example.com");
    struct Piece {
        int offset;
        QAccessible::TextBoundaryType boundary;
        int step;
        const char* expected;
    };
    const Piece pieces[] = {
        {3, QAccessible::CharBoundary, 0, "e"},        {length, QAccessible::CharBoundary, 0, ""},
        {length, QAccessible::CharBoundary, -1, "m"},  {0, QAccessible::WordBoundary, 0, "someone"},
        {length, QAccessible::WordBoundary, 0, "com"}, {length, QAccessible::WordBoundary, -1, "."},
        {0, QAccessible::WordBoundary, 1, "@"},        {length, QAccessible::LineBoundary, 0, "someone@example.com"},
        {0, QAccessible::LineBoundary, 1, ""},
    };
    for (const Piece& p : pieces) {
        const QString read = p.step < 0   ? address->textBeforeOffset(p.offset, p.boundary, &start, &end)
                             : p.step > 0 ? address->textAfterOffset(p.offset, p.boundary, &start, &end)
                                          : address->textAtOffset(p.offset, p.boundary, &start, &end);
        EXPECT_EQ(read, p.expected) << p.boundary << " at " << p.offset << " step " << p.step;
        if (!read.isEmpty()) {
            EXPECT_EQ(address->text(start, end), read);
        }
    }
}

// The read-only card reads as checked as soon as the mode screen opens (it is the starting
// choice), and the checked card follows the choice, clicked twice or not.
TEST_F(UiFlow, ModeCardsTellScreenReadersWhichIsChosen) {
    fixture.writeConfig(signedInConfig());
    startApp();
    state().goTo(Step::ChooseMode);
    ASSERT_TRUE(waitForScreen("modeView"));
    // As when a screen reader turns up: every control hands its states to the accessibility layer.
    QAccessible::setActive(true);
    auto checked = [&](const char* card) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item(card));
        EXPECT_TRUE(iface && iface->role() == QAccessible::RadioButton) << card;
        return iface && iface->state().checked;
    };
    EXPECT_TRUE(checked("readOnlyCard"));
    EXPECT_FALSE(checked("allowChangesCard"));
    for (const char* card : {"allowChangesCard", "allowChangesCard", "readOnlyCard", "readOnlyCard"}) {
        click(card);
        const bool allow = std::string(card) == "allowChangesCard";
        EXPECT_EQ(checked("allowChangesCard"), allow) << card;
        EXPECT_EQ(checked("readOnlyCard"), !allow) << card;
        EXPECT_EQ(item(card)->property("selected").toBool(), true) << card;
    }
    QAccessible::setActive(false);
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
    EXPECT_EQ(item("resultBanner")->property("tone").value<QColor>(), ThemePalette::light().red);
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

// The Claude Code command is reached with Tab, shown whole while focused, and selected and copied
// with the keyboard.
TEST_F(UiFlow, ClaudeCodeCommandIsSelectedAndCopiedWithTheKeyboard) {
    QAccessible::setActive(true);
    fixture.writeConfig(signedInConfig());
    startApp();
    ASSERT_TRUE(waitForScreen("connectAIView"));
    click("otherAppsDisclosure");
    settle(100);
    QQuickItem* command = item("commandText");
    ASSERT_TRUE(command && command->isVisible());
    for (int i = 0; i < 20 && focused() != command; ++i) key(Qt::Key_Tab);
    ASSERT_EQ(focused(), command) << "Tab never reaches the command";
    EXPECT_TRUE(item("commandFocusRing")->isVisible());
    EXPECT_EQ(command->property("text").toString(), state().claudeCodeCommand());
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), state().claudeCodeCommand());
    key(Qt::Key_Home);
    for (int i = 0; i < 6; ++i) key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), state().claudeCodeCommand().left(6));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(command);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), state().claudeCodeCommand());
    EXPECT_TRUE(iface->state().focusable);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "copyCommandButton");
    EXPECT_FALSE(item("commandFocusRing")->isVisible());
    QAccessible::setActive(false);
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
    EXPECT_EQ(item("value", "iCloudRow")->property("color").value<QColor>(), ThemePalette::light().red);
    EXPECT_EQ(text("value", "claudeRow"), "Not connected");
    EXPECT_EQ(item("value", "claudeRow")->property("color").value<QColor>(), ThemePalette::light().orange);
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
    EXPECT_EQ(item("value", "modeRow")->property("color").value<QColor>(), ThemePalette::light().orange);
}

// Installing Claude Desktop while the connect screen is open: noticed when the window is active
// again, and when the screen is shown.
TEST_F(UiFlow, ConnectScreenLooksAgainForClaudeDesktop) {
    fixture.writeConfig(signedInConfig());
    fixture.client->installed = false;
    startApp();
    ASSERT_TRUE(waitForScreen("connectAIView"));
    auto card = [&] { return item("claudeDesktopCard")->property("state").toString(); };
    EXPECT_EQ(card(), "notFound");
    QWindow browser;  // where the user went to install it
    browser.resize(200, 200);
    browser.show();
    browser.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return !window()->isActive(); }));
    fixture.client->installed = true;
    settle(50);
    window()->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window()->isActive(); }));
    EXPECT_TRUE(waitUntil([&] { return card() == "connect"; }, std::chrono::seconds(2)));

    fixture.client->installed = false;
    state().goTo(Step::Home);
    ASSERT_TRUE(waitForScreen("homeView"));
    state().goTo(Step::Connect);
    ASSERT_TRUE(waitForScreen("connectAIView"));
    EXPECT_EQ(card(), "notFound");
}

// One restart at a time: the button waits (disabled, with its spinner) until the first is done.
TEST_F(UiFlow, RestartButtonsWaitWhileARestartRuns) {
    fixture.writeConfig(signedInConfig());
    fixture.registerWithClaude();
    fixture.client->quitDelayMilliseconds = 800;
    startApp();
    const std::vector<std::pair<Step, QString>> buttons = {{Step::Home, "homeRestartButton"},
                                                           {Step::Connect, "restartButton"}};
    for (const auto& [step, button] : buttons) {
        SCOPED_TRACE(button.toStdString());
        state().goTo(step);
        ASSERT_TRUE(waitForScreen(step == Step::Home ? "homeView" : "connectAIView"));
        const int launches = fixture.client->launches;
        click(button);
        EXPECT_FALSE(item(button)->isEnabled());
        EXPECT_TRUE(item(button)->property("busy").toBool());
        click(button);
        key(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return fixture.client->launches > launches; }));
        EXPECT_EQ(state().toast().toStdString(), "Restarted Claude Desktop.");
        EXPECT_TRUE(item(button)->isEnabled());
        EXPECT_FALSE(item(button)->property("busy").toBool());
        spin(std::chrono::milliseconds(1000));
        EXPECT_EQ(fixture.client->launches, launches + 1);
    }
}

// On Linux the helper is the program beside the app, not inside it: the footnote says where.
TEST_F(UiFlow, HomeFootnoteSaysWhereTheHelperIs) {
    fixture.writeConfig(signedInConfig());
    fixture.registerWithClaude();
    fixture.settings.cliHelperPath = "/opt/mossgate/bin/mossgate-cli";
    startApp();
    ASSERT_TRUE(waitForScreen("homeView"));
    // The last text of the screen.
    auto footnote = [&] {
        for (QObject* o : everything())
            if (o->inherits("QQuickText") && isInside(o, item("homeView")) &&
                (o->property("text").toString().startsWith("This app is just for setup.") ||
                 o->property("text").toString().startsWith(QString::fromUtf8("このアプリは設定用です。"))))
                return o->property("text").toString().remove(QChar(0x2060)).toStdString();  // word joiners
        return std::string("<no footnote>");
    };
    EXPECT_EQ(footnote(),
              "This app is just for setup. You can close it — Claude's connection keeps working. But don't delete "
              "or move the connection helper: Claude starts it from /opt/mossgate/bin/mossgate-cli.");
    state().setLanguage(QStringLiteral("ja"));
    settle(100);
    EXPECT_EQ(footnote(),
              "このアプリは設定用です。閉じても Claude からの連携は使えます。ただし連携機能は Claude が "
              "/opt/mossgate/bin/mossgate-cli から起動するため、削除・移動はしないでください。");
    state().setLanguage(QStringLiteral("en"));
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

// A scroll bar is drawn only where the content is taller than the view: never on the language,
// welcome and mode screens, not even while they appear; on the sign-in screen, which scrolls, it is.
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
        EXPECT_EQ(mostDrawn(Step::ChooseMode, "modeView"), 0) << code;
        EXPECT_EQ(mostDrawn(Step::SignIn, "signInView"), 1) << code;
        EXPECT_EQ(drawnScrollBars("signInView"), 1) << code;
    }
}

// The window opened in one language.
class UiFlowIn : public UiFlow, public ::testing::WithParamInterface<const char*> {
  protected:
    AppConfig signedInHere() const {
        AppConfig config = signedInConfig();
        config.language = std::string(GetParam()) == "ja" ? AppLanguage::japanese : AppLanguage::english;
        return config;
    }
};

// Each onboarding screen whose content fits the default window shows it whole, margins included:
// the view does not scroll, draws no scroll bar and holds no item taller than its content.
// (Sign-in is taller than the window in both languages; it scrolls.) In a window smaller than its
// content the mode screen scrolls again.
TEST_P(UiFlowIn, OnboardingScreensFitTheDefaultWindow) {
    fixture.writeConfig(signedInHere());
    startApp();
    struct Screen {
        const char* what;
        const char* name;
        std::function<void()> show;
    };
    const auto go = [&](Step step) { return [this, step] { state().goTo(step); }; };
    const auto installed = [&](bool yes) {
        return [this, yes] {
            fixture.client->installed = yes;
            state().refreshClaudeDesktopInstalled();
            state().goTo(Step::Connect);
        };
    };
    const Screen screens[] = {
        {"language", "languageView", go(Step::ChooseLanguage)},
        {"welcome", "welcomeView", go(Step::Welcome)},
        {"mode", "modeView", go(Step::ChooseMode)},
        {"connect, not found", "connectAIView", installed(false)},
        {"connect, ready", "connectAIView", installed(true)},
        {"connect, registered", "connectAIView",
         [this] {
             state().setupClaudeDesktop();
             ASSERT_TRUE(waitUntil([&] { return state().claudeDesktopConfigured(); }));
         }},
    };
    for (const Screen& screen : screens) {
        screen.show();
        ASSERT_TRUE(waitForScreen(screen.name)) << screen.what;
        settle(150);
        const QQuickItem* view = scrollView(screen.name);
        ASSERT_TRUE(view) << screen.what;
        EXPECT_LE(view->property("contentHeight").toReal(), view->height())
            << screen.what << ": content " << view->property("contentHeight").toReal() << " high in a view of "
            << view->height();
        EXPECT_EQ(drawnScrollBars(screen.name), 0) << screen.what;
        for (const std::string& fault : tallerThanContent(screen.name)) ADD_FAILURE() << screen.what << ": " << fault;
    }

    state().goTo(Step::ChooseMode);
    ASSERT_TRUE(waitForScreen("modeView"));
    window()->resize(760, 560);
    settle(150);
    const QQuickItem* view = scrollView("modeView");
    EXPECT_GT(view->property("contentHeight").toReal(), view->height());
    EXPECT_EQ(drawnScrollBars("modeView"), 1);
}

// The home screen's paragraphs are as tall as their lines when the window opens on it: each sample
// request fits on one line of its card, and the card is that line and its margins high; no item
// of the screen is held taller than its content.
TEST_P(UiFlowIn, HomeSamplesAreAsTallAsTheirLines) {
    fixture.registerWithClaude();
    fixture.writeConfig(signedInHere());
    startApp();
    ASSERT_TRUE(waitForScreen("homeView"));
    std::vector<QQuickItem*> samples;
    for (QObject* o : everything())
        if (o->objectName() == u"sampleText") samples.push_back(qobject_cast<QQuickItem*>(o));
    ASSERT_EQ(samples.size(), 3u);
    for (const QQuickItem* sample : samples) {
        const std::string text = sample->property("text").toString().toStdString();
        EXPECT_EQ(sample->property("lineCount").toInt(), 1) << text;
        EXPECT_EQ(sample->parentItem()->height(), sample->height() + 20)
            << text << ": the card is " << sample->parentItem()->height() << " high for a text of " << sample->height();
    }
    for (const std::string& fault : tallerThanContent("homeView")) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Languages, UiFlowIn, ::testing::Values("en", "ja"));

}  // namespace
}  // namespace mossgate::testing
