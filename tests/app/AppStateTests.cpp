// The app state without a window: the start screen, saving and its refusals, the quiet saves of
// edits, the mode presets, the language switch and its translator, notices and their timers, the
// mirrored log, the stored password, and the connection test over a stand-in client.
#include <QTimer>

#include "app/AppState.hpp"
#include "app/AppStateTestSupport.hpp"
#include "core/AppLogger.hpp"
#include "core/LogBuffer.hpp"
#include "core/UUID.hpp"

namespace mossgate::testing {
namespace {

using Step = AppState::FlowStep;
using Connection = AppState::ConnectionState;

// Scans the state's own mirrored log for an entry whose message equals `message` exactly, and
// gives false on an empty log. Lines reach the mirror through the event loop, so callers wrap this
// in waitUntil.
bool logged(const AppState& state, const std::string& message) {
    for (const LogEntry& e : state.logs()->entries())
        if (e.message == message) return true;
    return false;
}

// Start screen

// What the state finds at start: an address, maybe a language, maybe Claude Desktop's registration.
void writeStart(const StateFixture& f, const std::string& email, std::optional<AppLanguage> language, bool registered) {
    // An unset language is stored as unset, which the start screen reads as a language still to
    // choose. With `registered`, Claude Desktop's file gets a mossgate-mcp entry whose command
    // points elsewhere, and the tables expect that to count as registered.
    AppConfig config;
    config.email = email;
    config.language = language;
    f.writeConfig(config);
    if (registered) f.registerWithClaude();
}

// One row of the start-screen table. `name` becomes the test's name through the lambda in the
// instantiation, so it must be a valid test-name identifier.
struct StartCase {
    const char* name;
    std::optional<AppLanguage> language;
    std::string email;
    bool registered;
    bool passwordStored;
    Step expected;
};

class StartScreen : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartScreen, FollowsTheStoredLanguageAddressAndRegistration) {
    const StartCase& c = GetParam();
    StateFixture f;
    writeStart(f, c.email, c.language, c.registered);
    // The password goes straight into the memory backend under the address, as if it had been
    // stored in an earlier session.
    if (c.passwordStored) f.keychainBackend->items[c.email] = "pw";
    auto state = f.makeState();
    EXPECT_EQ(state->flowStep(), c.expected);
    EXPECT_EQ(state->claudeDesktopConfigured(), c.registered);
    // The password is learnt later, from loadKeychainState().
    EXPECT_FALSE(state->hasSavedPassword());
}

// The rows trace the rule. A missing language wins over everything: the second row has an address,
// a registration and a password and still asks for a language. A language without an address gives
// Welcome, an address without registration gives Connect, and both give Home even with no
// password. The last row shows that an address of two spaces is not trimmed at start and counts as
// set.
INSTANTIATE_TEST_SUITE_P(
    Table, StartScreen,
    ::testing::Values(StartCase{"NoLanguageNothingElse", std::nullopt, "", false, false, Step::ChooseLanguage},
                      StartCase{"NoLanguageButAddressAndRegistration", std::nullopt, "a@b.c", true, true,
                                Step::ChooseLanguage},
                      StartCase{"LanguageNoAddress", AppLanguage::japanese, "", true, false, Step::Welcome},
                      StartCase{"AddressNotRegistered", AppLanguage::english, "a@b.c", false, true, Step::Connect},
                      StartCase{"AddressRegisteredNoPassword", AppLanguage::english, "a@b.c", true, false, Step::Home},
                      StartCase{"BlankAddressCountsAsSet", AppLanguage::english, "  ", false, false, Step::Connect}),
    [](const auto& info) { return std::string(info.param.name); });

// The line logged before the state exists still shows up in its mirror, so the mirror starts from
// the shared buffer's backlog. Building the state writes no configuration file, and the state
// starts Idle with no notice.
TEST(AppStateConstruction, LogsItsLaunchIntoItsOwnMirrorAndWritesNothing) {
    StateFixture f;
    AppLogger::info(AppLogger::Category::app, "before the state");
    auto state = f.makeState();
    ASSERT_TRUE(waitUntil([&] { return logged(*state, "GUI launched"); }));
    EXPECT_TRUE(logged(*state, "before the state"));
    EXPECT_FALSE(f.configFileExists());
    EXPECT_EQ(state->connectionState(), Connection::Idle);
    EXPECT_TRUE(state->toast().isEmpty());
}

// Saving

TEST(AppStateSave, TrimsSpacesAndTabsStoresThePasswordAsTypedAndClearsTheField) {
    StateFixture f;
    f.writeConfig(AppConfig{});
    auto state = f.makeState();
    state->config()->setEmail("  me@icloud.com\t");
    state->setPasswordInput(" abcd-efgh ");
    ASSERT_TRUE(state->save());
    EXPECT_EQ(state->config()->value().email, "me@icloud.com");
    EXPECT_EQ(f.savedConfig().email, "me@icloud.com");
    // The password goes to the keyring off the main thread.
    EXPECT_TRUE(state->saving());
    ASSERT_TRUE(waitUntil([&] { return !state->saving(); }));
    EXPECT_EQ(f.keychainBackend->items.at("me@icloud.com"), " abcd-efgh ");
    // The field is emptied only after the keyring write succeeded; the failure tests below show it
    // kept.
    EXPECT_TRUE(state->passwordInput().isEmpty());
    EXPECT_TRUE(state->hasSavedPassword());
    EXPECT_TRUE(state->isFullySetUp());
    // The log line names the address in its redacted form and arrives through the event loop.
    ASSERT_TRUE(waitUntil([&] { return logged(*state, "Settings saved for " + AppLogger::redact("me@icloud.com")); }));
}

TEST(AppStateSave, KeepsLineBreaksOfTheAddress) {
    StateFixture f;
    auto state = f.makeState();
    state->config()->setEmail(" me@icloud.com\n");
    ASSERT_TRUE(state->save());
    EXPECT_EQ(f.savedConfig().email, "me@icloud.com\n");
}

TEST(AppStateSave, RefusesAnAddressOfOnlyBlanksAndWritesNothing) {
    StateFixture f;
    AppConfig blanks;
    blanks.email = " \t  ";
    f.writeConfig(blanks);
    // The file's bytes are kept so the test can show the refused save rewrites nothing, not even
    // the same content.
    const std::string before = readFile(f.store().configURL());
    auto state = f.makeState();
    state->setPasswordInput("pw");
    // A refusal returns false, keeps the typed password and leaves the working copy's address
    // untrimmed, unlike a save that gets past the check.
    EXPECT_FALSE(state->save());
    EXPECT_EQ(state->toast(), "Please enter your email.");
    EXPECT_EQ(readFile(f.store().configURL()), before);
    EXPECT_TRUE(f.keychainBackend->items.empty());
    EXPECT_EQ(state->passwordInput(), "pw");
    EXPECT_EQ(state->config()->value().email, " \t  ");
}

TEST(AppStateSave, EmptyPasswordFieldLeavesTheKeychainAlone) {
    StateFixture f;
    f.keychainBackend->items["me@icloud.com"] = "stored";
    auto state = f.makeState();
    state->config()->setEmail("me@icloud.com");
    // With nothing typed, save() keeps the stored item. hasSavedPassword() turns true afterwards
    // because the save checks the keyring for an item under the address.
    EXPECT_TRUE(state->save());
    EXPECT_EQ(f.keychainBackend->items.at("me@icloud.com"), "stored");
    ASSERT_TRUE(waitUntil([&] { return state->hasSavedPassword(); }));
}

TEST(AppStateSave, AKeychainFailureIsShownAfterTheFileWasWritten) {
    StateFixture f;
    auto state = f.makeState();
    state->config()->setEmail("me@icloud.com");
    state->setPasswordInput("pw");
    // The failure is set after the state is built and before save(), so only the keyring write
    // fails. save() still returns true because the file was written. The reason (-25308) arrives
    // later as a notice, the typed password stays for a retry, and the log records the failed
    // save.
    f.keychainBackend->failure = KeychainStatus::interactionNotAllowed;
    EXPECT_TRUE(state->save());  // the keyring answers later
    ASSERT_TRUE(waitUntil([&] { return !state->saving(); }));
    EXPECT_TRUE(state->toast().startsWith("Couldn't save: Keychain error -25308")) << state->toast().toStdString();
    EXPECT_EQ(f.savedConfig().email, "me@icloud.com");
    EXPECT_EQ(state->passwordInput(), "pw");
    EXPECT_FALSE(state->hasSavedPassword());
    ASSERT_TRUE(waitUntil([&] { return logged(*state, "Save failed"); }));
}

// The sign-in screen's connect action: the test starts only once the password is stored, and a
// second press while it is being stored starts nothing.
TEST(AppStateSave, ConnectAndContinueTestsOnlyAfterThePasswordIsStoredAndTakesNoSecondPress) {
    StateFixture f;
    // A 300 ms keyring keeps the first store running while the second press comes in.
    auto slow = std::make_shared<SlowKeychain>(f.keychainBackend, std::chrono::milliseconds(300));
    f.keychainOverride = slow;
    auto state = f.makeState();
    state->goTo(Step::SignIn);
    state->config()->setEmail("me@icloud.com");
    state->setPasswordInput("pw");
    // On the first attempt the keyring refuses, so no connection test starts and no client is
    // made.
    f.keychainBackend->failure = KeychainStatus::interactionNotAllowed;
    state->connectAndContinue();
    EXPECT_TRUE(state->saving());
    ASSERT_TRUE(waitUntil([&] { return !state->saving(); }));
    spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(state->toast().startsWith("Couldn't save: Keychain error -25308")) << state->toast().toStdString();
    EXPECT_EQ(state->connectionState(), Connection::Idle);
    EXPECT_EQ(f.server->clientsMade, 0);

    f.keychainBackend->failure.reset();
    // The second of two quick presses is ignored while the first store runs. Worked example: adds
    // ends at 2, one for the failed attempt and one for this press. The server sees exactly one
    // client, made with "pw" only after the store.
    state->connectAndContinue();
    state->connectAndContinue();
    EXPECT_EQ(state->connectionState(), Connection::Idle) << "no test before the password is stored";
    ASSERT_TRUE(waitUntil([&] { return state->flowStep() == Step::ChooseMode; }));
    EXPECT_EQ(slow->adds, 2);
    EXPECT_EQ(f.server->clientsMade, 1);
    EXPECT_EQ(f.server->lastPassword, "pw");
    EXPECT_TRUE(state->passwordInput().isEmpty());
}

TEST(AppStateSave, AFileFailureStopsBeforeTheKeychain) {
    StateFixture f;
    // The configuration folder cannot be made: a file holds its name.
    writeFile(f.configDir(), "not a folder");
    auto state = f.makeState();
    state->config()->setEmail(" me@icloud.com");
    state->setPasswordInput("pw");
    EXPECT_FALSE(state->save());
    EXPECT_TRUE(state->toast().startsWith("Couldn't save: "));
    EXPECT_TRUE(f.keychainBackend->items.empty());
    EXPECT_EQ(state->config()->value().email, "me@icloud.com");
}

// Quiet saves

TEST(AppStateEdits, AreWrittenOnlyWhileAnAddressIsSet) {
    StateFixture f;
    auto state = f.makeState();
    // Edits made with no address stay in memory only. Setting the address then writes them too, so
    // the file holds maxFetch 7 along with "m".
    state->config()->safety()->setMaxFetch(7);
    EXPECT_FALSE(f.configFileExists());
    // The address itself is saved while it is typed.
    state->config()->setEmail("m");
    ASSERT_TRUE(f.configFileExists());
    EXPECT_EQ(f.savedConfig().email, "m");
    EXPECT_EQ(f.savedConfig().safety.maxFetch, 7);
    state->config()->safety()->setAllowTrash(true);
    EXPECT_TRUE(f.savedConfig().safety.allowTrash);
    // Once the address is cleared, later edits are not written, and the file keeps maxFetch 7
    // rather than 9.
    state->config()->setEmail("");
    state->config()->safety()->setMaxFetch(9);
    EXPECT_EQ(f.savedConfig().safety.maxFetch, 7);
}

// An edit that cannot be written says so, with the reason, and the working copy shows the safety
// settings the helper goes on with: the ones it reads from the file.
struct UnwritableCase {
    // `spoil` gets the configuration file's path and breaks the file after the state has loaded
    // it.
    const char* name;
    std::function<void(const fs::path& file)> spoil;
};

class UnwritableConfig : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableConfig, AnEditSaysItWasNotSavedAndShowsTheSettingsInForce) {
    StateFixture f;
    AppConfig config = signedInConfig();
    config.safety.maxFetch = 7;  // differs from what the spoiled file gives
    f.writeConfig(config);
    auto state = f.makeState();
    GetParam().spoil(f.store().configURL());
    // This is what loading the spoiled file yields. The assertion shows it differs from what was
    // written, so matching it below means the working copy was replaced by the settings read back
    // rather than kept as edited.
    const SafetySettings inForce = f.store().load().safety;
    ASSERT_NE(inForce, config.safety);

    state->config()->safety()->setAllowTrash(true);
    EXPECT_TRUE(state->toast().startsWith("Couldn't save: ")) << state->toast().toStdString();
    // The reason must follow the prefix, so the notice is longer than the bare prefix.
    EXPECT_GT(state->toast().size(), QStringLiteral("Couldn't save: ").size()) << "with the reason";
    EXPECT_EQ(state->config()->value().safety, inForce);
    EXPECT_EQ(state->config()->value().email, "user@example.com");

    // After the switch to Japanese, the next refused edit's notice is in Japanese. The language is
    // set back to English at the end because the translator is installed on the whole application
    // and would carry into later tests.
    state->setLanguage(AppLanguage::japanese);
    state->config()->safety()->setReadOnly(!inForce.readOnly);
    EXPECT_TRUE(state->toast().startsWith("保存に失敗しました: ")) << state->toast().toStdString();
    EXPECT_EQ(state->config()->value().safety, inForce);
    state->setLanguage(AppLanguage::english);
}

// A language choice that cannot be written says so as the other edits do; the chosen language is
// still used, so the user is not held on the language screen.
TEST_P(UnwritableConfig, ALanguageChoiceSaysItWasNotSavedAndStillApplies) {
    StateFixture f;
    f.writeConfig(AppConfig{});
    GetParam().spoil(f.store().configURL());
    auto state = f.makeState();
    ASSERT_EQ(state->flowStep(), Step::ChooseLanguage);

    // The save fails but the choice still applies: the app turns Japanese, the notice names
    // config.json, and with no address the flow moves on to Welcome.
    state->chooseLanguage(QStringLiteral("ja"));
    EXPECT_TRUE(state->toast().startsWith("保存に失敗しました: ")) << state->toast().toStdString();
    EXPECT_TRUE(state->toast().contains("config.json")) << "with the reason: " << state->toast().toStdString();
    EXPECT_TRUE(state->isJapanese());
    EXPECT_EQ(state->flowStep(), Step::Welcome);

    // Switching back also fails to save, and that notice is already in English.
    state->setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(state->toast().startsWith("Couldn't save: ")) << state->toast().toStdString();
    EXPECT_EQ(state->languageCode(), "en");
}

INSTANTIATE_TEST_SUITE_P(Table, UnwritableConfig,
                         ::testing::Values(UnwritableCase{"LinkToItself",
                                                          [](const fs::path& file) {
                                                              fs::remove(file);
                                                              // The link's target is its own name, so resolving it
                                                              // loops.
                                                              fs::create_symlink(file.filename(), file);
                                                          }},
                                           UnwritableCase{"DanglingLinkIntoAMissingFolder",
                                                          [](const fs::path& file) {
                                                              fs::remove(file);
                                                              // The link points into a folder "gone" that does not
                                                              // exist, so a write through it has nowhere to land.
                                                              fs::create_symlink(
                                                                  file.parent_path() / "gone" / "config.json", file);
                                                          }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Allow-changes turns the three switches on. Going back to read-only sets readOnly but leaves
// move, mark-read and trash as they were. Each switch is logged with the mode's name.
TEST(AppStateMode, ReadOnlyAfterAllowChangesKeepsTheThreeSwitchesOn) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    auto state = f.makeState();
    state->setMode(true);
    EXPECT_FALSE(f.savedConfig().safety.readOnly);
    state->setMode(false);
    const SafetySettings saved = f.savedConfig().safety;
    EXPECT_TRUE(saved.readOnly);
    EXPECT_TRUE(saved.allowMove);
    EXPECT_TRUE(saved.allowMarkRead);
    EXPECT_TRUE(saved.allowTrash);
    ASSERT_TRUE(waitUntil([&] { return logged(*state, "Mode set: read-only"); }));
    EXPECT_TRUE(logged(*state, "Mode set: allow-changes"));
}

TEST(AppStateMode, ReadOnlyFromDefaultsChangesNothingElse) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    auto state = f.makeState();
    // Starting from default settings, read-only gives back exactly the defaults.
    state->setMode(false);
    EXPECT_EQ(f.savedConfig().safety, SafetySettings{});
}

// Language

TEST(AppStateLanguage, WritesTheFileEvenWithoutAnAddress) {
    StateFixture f;
    auto state = f.makeState();
    // This counts languageChanged. "ja" and "en" emit once each and the rejected "ja-JP" not at
    // all, so the count ends at 2.
    int changed = 0;
    QObject::connect(state.get(), &AppState::languageChanged, [&] { ++changed; });
    state->setLanguage(QStringLiteral("ja"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(state->languageCode(), "ja");
    EXPECT_TRUE(state->isJapanese());
    EXPECT_EQ(f.savedConfig().language, AppLanguage::japanese);
    // The language is written even though the address is still empty.
    EXPECT_EQ(f.savedConfig().email, "");
    state->setLanguage(QStringLiteral("en"));
    EXPECT_EQ(f.savedConfig().language, AppLanguage::english);
    // Not a language code: nothing happens.
    state->setLanguage(QStringLiteral("ja-JP"));
    EXPECT_EQ(state->languageCode(), "en");
    EXPECT_EQ(changed, 2);
}

TEST(AppStateLanguage, SwitchesTheTranslatorAndStoredMessagesKeepTheirLanguage) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    auto state = f.makeState();
    state->setLanguage(AppLanguage::japanese);
    // QCoreApplication::translate under the "mossgate::AppState" context shows which translator is
    // installed.
    EXPECT_EQ(QCoreApplication::translate("mossgate::AppState", "Connection failed."), "接続に失敗しました。");
    state->testConnection();  // no password anywhere
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() == Connection::Failure; }));
    const QString japanese = "アプリ用パスワードがありません。入力して「接続」を押してください。";
    EXPECT_EQ(state->connectionMessage(), japanese);
    state->copyMCPConfig();
    EXPECT_EQ(state->toast(), "連携設定をコピーしました。");

    state->setLanguage(AppLanguage::english);
    EXPECT_EQ(QCoreApplication::translate("mossgate::AppState", "Connection failed."), "Connection failed.");
    // Texts already shown keep the language they were made in; only messages made after the switch
    // come out in English.
    EXPECT_EQ(state->connectionMessage(), japanese);
    EXPECT_EQ(state->toast(), "連携設定をコピーしました。");
    state->copyMCPConfig();
    EXPECT_EQ(state->toast(), "Copied the connection config.");
}

TEST(AppStateLanguage, TheSavedLanguageIsUsedAtStart) {
    StateFixture f;
    AppConfig config = signedInConfig();
    config.language = AppLanguage::japanese;
    f.writeConfig(config);
    auto state = f.makeState();
    // The language stored in the file is installed when the state is built, before any call.
    EXPECT_TRUE(state->isJapanese());
    state->copyMCPConfig();
    EXPECT_EQ(state->toast(), "連携設定をコピーしました。");
    state->setLanguage(AppLanguage::english);
}

TEST(AppStateLanguage, EveryStateTextHasItsJapanese) {
    StateFixture f;
    auto state = f.makeState();
    state->setLanguage(AppLanguage::japanese);
    // Every text the state shows, paired with its Japanese. A missing or mistyped entry makes
    // translate() return the English, and the loop names that text. The %1 placeholder stays in
    // both sides of the settings-folder message.
    const std::vector<std::pair<const char*, const char*>> texts = {
        {"Please enter your email.", "メールアドレスを入力してください。"},
        {"Couldn't save: ", "保存に失敗しました: "},
        {"Removed the app password from the keyring.", "キーリングからアプリ用パスワードを削除しました。"},
        {"Couldn't remove the app password from the keyring: ",
         "キーリングからアプリ用パスワードを削除できませんでした: "},
        {"Couldn't read the app password from the keyring: ",
         "キーリングからアプリ用パスワードを読み取れませんでした: "},
        {"No app password. Type it in, then press Connect.",
         "アプリ用パスワードがありません。入力して「接続」を押してください。"},
        {"Connection failed.", "接続に失敗しました。"},
        {"Connected! You're signed in to iCloud Mail.", "接続できました！ iCloud メールにログインできています。"},
        {"Connected to Claude Desktop. Please restart Claude Desktop.",
         "Claude Desktop に連携しました。Claude Desktop を再起動してください。"},
        {"Couldn't connect. Make sure Claude Desktop is installed.",
         "連携に失敗しました。Claude Desktop がインストールされているか確認してください。"},
        {"Restarted Claude Desktop.", "Claude Desktop を再起動しました。"},
        {"Claude Desktop wasn't found. Please install it first.",
         "Claude Desktop が見つかりませんでした。先にインストールしてください。"},
        {"Claude Desktop didn't quit in time. Quit it yourself, then open it again.",
         "Claude Desktop が時間内に終了しませんでした。手動で終了してから、もう一度開いてください。"},
        {"Couldn't open Claude Desktop. Please open it yourself.",
         "Claude Desktop を開けませんでした。手動で開いてください。"},
        {"Command copied. Paste it into your terminal and run it.",
         "コマンドをコピーしました。ターミナルに貼り付けて実行してください。"},
        {"Copied the connection config.", "連携設定をコピーしました。"},
        {"Waiting for the keyring before quitting…", "キーリングの処理を待ってから終了します…"},
        {"The settings folder's name isn't valid UTF-8, so AI clients can't be told where it is: %1. Start Mossgate "
         "with XDG_CONFIG_HOME naming a folder whose name is valid UTF-8.",
         "設定フォルダの名前が UTF-8 ではないため、AI クライアントにその場所を伝えられません: %1。名前が UTF-8 "
         "のフォルダを XDG_CONFIG_HOME に指定して Mossgate を起動してください。"},
    };
    for (const auto& [english, japanese] : texts)
        EXPECT_EQ(QCoreApplication::translate("mossgate::AppState", english), QString::fromUtf8(japanese)) << english;
    state->setLanguage(AppLanguage::english);
}

struct ChooseCase {
    const char* name;
    std::string email;
    bool registered;
    Step expected;
};

class ChooseLanguage : public ::testing::TestWithParam<ChooseCase> {};

// These are the start table's rules, reached by choosing a language instead. No address gives
// Welcome, an address without registration gives Connect, and one with registration gives Home.
// The choice is also written to the file.
TEST_P(ChooseLanguage, MovesOnByAddressAndRegistration) {
    const ChooseCase& c = GetParam();
    StateFixture f;
    writeStart(f, c.email, std::nullopt, c.registered);
    auto state = f.makeState();
    ASSERT_EQ(state->flowStep(), Step::ChooseLanguage);
    state->chooseLanguage(QStringLiteral("en"));
    EXPECT_EQ(state->flowStep(), c.expected);
    EXPECT_EQ(f.savedConfig().language, AppLanguage::english);
}

INSTANTIATE_TEST_SUITE_P(Table, ChooseLanguage,
                         ::testing::Values(ChooseCase{"NoAddress", "", true, Step::Welcome},
                                           ChooseCase{"AddressNotRegistered", "a@b.c", false, Step::Connect},
                                           ChooseCase{"AddressRegistered", "a@b.c", true, Step::Home}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppStateFlow, ManageTabMoves) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    auto state = f.makeState();
    // A failed test (there is no password) gives signInAgain something to reset.
    state->testConnection();
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() == Connection::Failure; }));
    state->setShowAdvanced(true);
    // Going back to sign-in clears the connection result and message and hides the advanced
    // section. Redoing the AI connection hides it too and goes to Connect.
    state->signInAgain();
    EXPECT_EQ(state->connectionState(), Connection::Idle);
    EXPECT_TRUE(state->connectionMessage().isEmpty());
    EXPECT_FALSE(state->showAdvanced());
    EXPECT_EQ(state->flowStep(), Step::SignIn);
    state->setShowAdvanced(true);
    state->redoAIConnection();
    EXPECT_FALSE(state->showAdvanced());
    EXPECT_EQ(state->flowStep(), Step::Connect);
}

// Notices

TEST(AppStateToast, ANewerNoticeStaysItsFullTime) {
    StateFixture f;  // notices last 1 s here
    auto state = f.makeState();
    state->showToast("first");
    spin(std::chrono::milliseconds(500));
    // Worked timing with 1 s notices: the first notice shows at 0 ms and the second at 500 ms. At
    // 1250 ms the first timer has fired, yet the second notice stays until about 1500 ms.
    state->showToast("second");
    // The first notice's timer has passed: it does not remove the second.
    spin(std::chrono::milliseconds(750));
    EXPECT_EQ(state->toast(), "second");
    ASSERT_TRUE(waitUntil([&] { return state->toast().isEmpty(); }, std::chrono::seconds(3)));
}

TEST(AppStateToast, TheSameNoticeTwiceGoesWithTheFirstTimer) {
    StateFixture f;
    auto state = f.makeState();
    QElapsedTimer clock;
    clock.start();
    state->showToast("same");
    spin(std::chrono::milliseconds(500));
    // Repeating the text on display does not restart its timer. It ends about 1000 ms after the
    // first call, under the 1450 ms bound, whereas a restart would give about 1500 ms.
    state->showToast("same");
    ASSERT_TRUE(waitUntil([&] { return state->toast().isEmpty(); }, std::chrono::seconds(3)));
    EXPECT_LT(clock.elapsed(), 1450);
}

// The mirrored log

TEST(AppStateLogs, KeepsTheNewest500AndClearEmptiesBufferAndLists) {
    StateFixture f;
    // The shared buffer holds lines from earlier tests in the process, so it is emptied first.
    LogBuffer::shared().clear();
    auto state = f.makeState();
    for (int i = 0; i < 510; ++i)
        LogBuffer::shared().append(LogEntry{UUID::random(), std::chrono::system_clock::now(), LogLevel::debug, "app",
                                            "line " + std::to_string(i)});
    ASSERT_TRUE(waitUntil([&] {
        const auto entries = state->logs()->entries();
        return !entries.empty() && entries.back().message == "line 509";
    }));
    const auto entries = state->logs()->entries();
    EXPECT_EQ(entries.size(), 500u);
    EXPECT_EQ(entries.front().message, "line 10");
    // The recent list holds the newest 8 lines, newest first.
    EXPECT_EQ(state->recentLogs()->count(), 8);
    EXPECT_EQ(state->recentLogs()->data(state->recentLogs()->index(0), LogListModel::MessageRole).toString(),
              "line 509");

    state->clearLogs();
    EXPECT_EQ(state->logs()->count(), 0);
    EXPECT_EQ(state->recentLogs()->count(), 0);
    // Clearing also empties the shared buffer, not only the state's two lists.
    EXPECT_TRUE(LogBuffer::shared().snapshot().empty());
}

TEST(AppStateLogs, LinesFromOtherThreadsArriveOnTheMainThread) {
    StateFixture f;
    auto state = f.makeState();
    // The line is logged on another thread and reaches the state's mirror only through the main
    // thread's event loop.
    std::thread([] { AppLogger::info(AppLogger::Category::imap, "from a worker"); }).join();
    ASSERT_TRUE(waitUntil([&] { return logged(*state, "from a worker"); }));
}

TEST(AppStateLogs, AStateThatIsGoneGetsNothing) {
    StateFixture f;
    auto state = f.makeState();
    // One line is queued before the state is destroyed and one is logged after. Neither may reach
    // the destroyed state; the test passes by not crashing.
    AppLogger::info(AppLogger::Category::app, "queued for a state about to go");
    state.reset();
    spin(std::chrono::milliseconds(50));
    AppLogger::info(AppLogger::Category::app, "no observer now");
    SUCCEED();
}

// The stored password

TEST(AppStatePassword, DeleteWithoutAnAddressDoesNothing) {
    StateFixture f;
    auto state = f.makeState();
    // With no address there is nothing to delete, and no notice appears within 100 ms.
    state->deletePassword();
    spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(state->toast().isEmpty());
}

TEST(AppStatePassword, DeleteRemovesAndSaysSo) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.keychainBackend->items["user@example.com"] = "pw";
    auto state = f.makeState();
    // Presence is learnt first, so the deletion's effect on hasSavedPassword() can be seen.
    state->loadKeychainState();
    ASSERT_TRUE(waitUntil([&] { return state->hasSavedPassword(); }));
    state->deletePassword();
    ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); }));
    EXPECT_FALSE(state->hasSavedPassword());
    EXPECT_TRUE(f.keychainBackend->items.empty());
    EXPECT_EQ(state->toast(), "Removed the app password from the keyring.");
}

TEST(AppStatePassword, AFailedDeleteSaysSoWithTheKeyringsReason) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.keychainBackend->items["user@example.com"] = "pw";
    auto state = f.makeState();
    // The failure is set after the state is built. The memory backend's -25291 code and "scripted
    // failure" text are passed through into the notice.
    f.keychainBackend->failure = KeychainStatus::notAvailable;
    state->deletePassword();
    ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); }));
    EXPECT_EQ(state->toast(),
              "Couldn't remove the app password from the keyring: Keychain error -25291: scripted failure");
    f.keychainBackend->failure.reset();
    // The item is still there after the failed deletion.
    EXPECT_EQ(f.keychainBackend->items.count("user@example.com"), 1u);
}

// A store that says it deleted the item but still has it.
class StickyKeychain : public KeychainBackend {
  public:
    explicit StickyKeychain(std::shared_ptr<MemoryKeychain> inner) : inner_(std::move(inner)) {}
    KeychainResult add(const KeychainQuery& q, std::string_view data) override { return inner_->add(q, data); }
    KeychainResult copy(const KeychainQuery& q) override { return inner_->copy(q); }
    // Reports success with a default result while the item stays in place.
    KeychainResult remove(const KeychainQuery&) override { return {}; }

  private:
    std::shared_ptr<MemoryKeychain> inner_;
};

TEST(AppStatePassword, APasswordStillThereAfterDeleteIsNoSuccess) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.keychainBackend->items["user@example.com"] = "pw";
    f.keychainOverride = std::make_shared<StickyKeychain>(f.keychainBackend);
    auto state = f.makeState();
    // No check ran before this, yet hasSavedPassword() ends true. After a deletion the state reads
    // the keyring again and, finding the item, reports a failure.
    state->deletePassword();
    ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); }));
    EXPECT_TRUE(state->toast().startsWith("Couldn't remove the app password from the keyring: "));
    EXPECT_TRUE(state->hasSavedPassword());
}

TEST(AppStatePassword, LoadKeychainStateCountsAnEmptyPasswordAsNone) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    // An empty stored password counts as none and is not an error, so no notice follows.
    f.keychainBackend->items["user@example.com"] = "";
    auto state = f.makeState();
    state->loadKeychainState();
    spin(std::chrono::milliseconds(100));
    EXPECT_FALSE(state->hasSavedPassword());
    f.keychainBackend->items["user@example.com"] = "pw";
    state->loadKeychainState();
    ASSERT_TRUE(waitUntil([&] { return state->hasSavedPassword(); }));
    EXPECT_TRUE(state->toast().isEmpty());
}

// A keyring that cannot be read (locked, or out of reach) is no missing password: the check and the
// deletion say why, and what was known stays. (The real locked keyring: AppStateLockedKeyringTests.)
TEST(AppStatePassword, AnUnreadableKeyringIsNoMissingPassword) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.keychainBackend->items["user@example.com"] = "pw";
    auto state = f.makeState();
    state->loadKeychainState();
    ASSERT_TRUE(waitUntil([&] { return state->hasSavedPassword(); }));
    // Both unreadable statuses behave the same way. The check's notice gives the reason and the
    // known presence stays true, then the deletion fails with the same reason and the item
    // remains.
    for (const std::int32_t status : {KeychainStatus::interactionNotAllowed, KeychainStatus::notAvailable}) {
        const QString reason = QStringLiteral("Keychain error %1: scripted failure").arg(status);
        f.keychainBackend->failure = status;
        state->loadKeychainState();
        ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); })) << status;
        EXPECT_EQ(state->toast(), "Couldn't read the app password from the keyring: " + reason);
        EXPECT_TRUE(state->hasSavedPassword()) << status;

        state->deletePassword();
        ASSERT_TRUE(waitUntil([&] { return state->toast().startsWith("Couldn't remove"); })) << status;
        EXPECT_EQ(state->toast(), "Couldn't remove the app password from the keyring: " + reason);
        EXPECT_TRUE(state->hasSavedPassword()) << status;
        f.keychainBackend->failure.reset();
        EXPECT_EQ(f.keychainBackend->items.count("user@example.com"), 1u);
        // Clears the notice so the next status's wait sees a fresh one.
        state->showToast(QString());
    }
}

// A store whose first read waits at a gate.
class FirstReadWaits : public KeychainBackend {
  public:
    FirstReadWaits(std::shared_ptr<MemoryKeychain> inner, std::shared_ptr<Gate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    KeychainResult add(const KeychainQuery& q, std::string_view data) override { return inner_->add(q, data); }
    KeychainResult copy(const KeychainQuery& q) override {
        // Only the first call waits, with reads_ counting calls atomically. Its answer is read
        // before the wait, so it still reports the password as present once released.
        if (reads_++ == 0) {
            KeychainResult early = inner_->copy(q);
            gate_->wait();
            return early;
        }
        return inner_->copy(q);
    }
    KeychainResult remove(const KeychainQuery& q) override { return inner_->remove(q); }

  private:
    std::shared_ptr<MemoryKeychain> inner_;
    std::shared_ptr<Gate> gate_;
    std::atomic<int> reads_{0};
};

TEST(AppStatePassword, AnOlderCheckThatAnswersLateDoesNotWin) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.keychainBackend->items["user@example.com"] = "pw";
    auto gate = std::make_shared<Gate>();
    f.keychainOverride = std::make_shared<FirstReadWaits>(f.keychainBackend, gate);
    auto state = f.makeState();
    state->loadKeychainState();  // finds the password, then waits
    spin(std::chrono::milliseconds(50));
    // The deletion is asked while the check still waits. Keyring calls run one at a time, so no
    // notice appears until the gate opens.
    state->deletePassword();
    spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(state->toast().isEmpty()) << "the deletion waits for the check before it";
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); }));
    EXPECT_EQ(state->toast(), "Removed the app password from the keyring.");
    EXPECT_FALSE(state->hasSavedPassword());
    // The check's stale "present" must not stick, so presence is still false 200 ms later.
    spin(std::chrono::milliseconds(200));
    EXPECT_FALSE(state->hasSavedPassword());
}

// A store whose first deletion waits at a gate.
class FirstRemoveWaits : public KeychainBackend {
  public:
    FirstRemoveWaits(std::shared_ptr<MemoryKeychain> inner, std::shared_ptr<Gate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    std::atomic<bool> removing{false};
    KeychainResult add(const KeychainQuery& q, std::string_view data) override { return inner_->add(q, data); }
    KeychainResult copy(const KeychainQuery& q) override { return inner_->copy(q); }
    KeychainResult remove(const KeychainQuery& q) override {
        // exchange(true) returns false only on the first call, so only the first removal waits.
        // The flag also tells the test that the removal has started.
        if (!removing.exchange(true)) gate_->wait();
        return inner_->remove(q);
    }

  private:
    std::shared_ptr<MemoryKeychain> inner_;
    std::shared_ptr<Gate> gate_;
};

// Keyring work runs in the order asked, one call at a time.
TEST(AppStatePassword, ADeleteStillRunningDoesNotEraseAPasswordSavedAfterIt) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.keychainBackend->items["user@example.com"] = "old";
    auto gate = std::make_shared<Gate>();
    auto store = std::make_shared<FirstRemoveWaits>(f.keychainBackend, gate);
    f.keychainOverride = store;
    auto state = f.makeState();
    state->deletePassword();
    ASSERT_TRUE(waitUntil([&] { return store->removing.load(); }));
    // The save is asked while the deletion is held and runs after it, so the deletion cannot erase
    // the new password.
    state->setPasswordInput("new");
    ASSERT_TRUE(state->save());
    gate->open();
    // This waits for both outcomes: the deletion's notice and the save's emptying of the field.
    ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty() && state->passwordInput().isEmpty(); }));
    EXPECT_EQ(state->toast(), "Removed the app password from the keyring.");
    spin(std::chrono::milliseconds(100));
    EXPECT_EQ(f.keychainBackend->items["user@example.com"], "new");
    EXPECT_TRUE(state->hasSavedPassword());
}

// The connection test over a stand-in client (the real server: AppStateDovecotTests)

TEST(AppStateConnection, NoPasswordFailsAndRecordsNothing) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    auto state = f.makeState();
    // Testing is set at once and the failure comes later through the event loop. No client is
    // made, and no test date is recorded in memory or on disk.
    state->testConnection();
    EXPECT_EQ(state->connectionState(), Connection::Testing);
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() != Connection::Testing; }));
    EXPECT_EQ(state->connectionState(), Connection::Failure);
    EXPECT_EQ(state->connectionMessage(), "No app password. Type it in, then press Connect.");
    EXPECT_EQ(f.server->clientsMade, 0);
    EXPECT_FALSE(state->config()->value().lastConnectionTestDate);
    EXPECT_FALSE(f.savedConfig().lastConnectionTestDate);
}

TEST(AppStateConnection, TypedPasswordWinsOverTheStoredOne) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.keychainBackend->items["user@example.com"] = "stored";
    auto state = f.makeState();
    state->setPasswordInput("typed");
    state->testConnection();
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() == Connection::Success; }));
    EXPECT_EQ(f.server->lastPassword, "typed");
    state->setPasswordInput("");
    // With the field emptied, the stored password is used. The wait also counts clients because
    // the state is still Success from the first test.
    state->testConnection();
    ASSERT_TRUE(
        waitUntil([&] { return f.server->clientsMade == 2 && state->connectionState() == Connection::Success; }));
    EXPECT_EQ(f.server->lastPassword, "stored");
}

TEST(AppStateConnection, SuccessOutsideSignInKeepsTheScreen) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.keychainBackend->items["user@example.com"] = "pw";
    auto state = f.makeState();
    // An address without Claude Desktop's registration starts on Connect.
    ASSERT_EQ(state->flowStep(), Step::Connect);
    state->testConnection();
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() == Connection::Success; }));
    // Success moves the flow only from sign-in, so the screen stays here. The result is still
    // recorded in the file, the client ran off the main thread, and it was disconnected once.
    EXPECT_EQ(state->flowStep(), Step::Connect);
    EXPECT_EQ(state->connectionMessage(), "Connected! You're signed in to iCloud Mail.");
    EXPECT_EQ(f.savedConfig().lastConnectionTestSuccess, true);
    EXPECT_FALSE(f.server->ranOnMainThread);
    EXPECT_EQ(f.server->disconnects, 1);
}

// connect throws `error` as an IMAPError when it is set; `other` makes it throw a plain exception
// instead. `message` is the connection message expected.
struct FailureCase {
    const char* name;
    std::optional<IMAPError> error;
    bool other;
    std::string message;
};

class ConnectionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ConnectionFailure, IsShownAndRecordedWithoutChangingTheScreen) {
    const FailureCase& c = GetParam();
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.server->connectError = c.error;
    f.server->connectThrowsOther = c.other;
    auto state = f.makeState();
    state->goTo(Step::SignIn);
    state->setLanguage(AppLanguage::japanese);  // the client's own texts stay English
    state->setPasswordInput("pw");
    state->testConnection();
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() == Connection::Failure; }));
    EXPECT_EQ(state->connectionMessage().toStdString(), c.message);
    EXPECT_EQ(state->flowStep(), Step::SignIn);
    // A failure is recorded too, as success false with a date, and the client is still
    // disconnected.
    EXPECT_EQ(f.savedConfig().lastConnectionTestSuccess, false);
    EXPECT_TRUE(f.savedConfig().lastConnectionTestDate);
    EXPECT_EQ(f.server->disconnects, 1);
    state->setLanguage(AppLanguage::english);
}

// An IMAPError's own description is shown as it is. Any other exception gives the translated
// generic text, here in Japanese.
INSTANTIATE_TEST_SUITE_P(Table, ConnectionFailure,
                         ::testing::Values(FailureCase{"IMAPError", IMAPError::authenticationFailed(), false,
                                                       IMAPError::authenticationFailed().description()},
                                           FailureCase{"OtherError", std::nullopt, true, "接続に失敗しました。"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppStateConnection, ResultsGoIntoTheConfigurationAsEditedMeanwhile) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.server->gate = std::make_shared<Gate>();
    auto state = f.makeState();
    state->goTo(Step::SignIn);
    state->setPasswordInput("pw");
    state->testConnection();
    // These edits are made while connect waits at the gate. The result is merged into the edited
    // configuration rather than into a copy taken before the test.
    state->config()->safety()->setMaxFetch(33);
    state->config()->safety()->setAllowMove(true);
    f.server->gate->open();
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() == Connection::Success; }));
    // Success from sign-in moves on to choosing the mode.
    EXPECT_EQ(state->flowStep(), Step::ChooseMode);
    const AppConfig saved = f.savedConfig();
    EXPECT_EQ(saved.safety.maxFetch, 33);
    EXPECT_TRUE(saved.safety.allowMove);
    EXPECT_EQ(saved.lastConnectionTestSuccess, true);
}

TEST(AppStateConnection, TwoTestsEachApplyTheirResultTheLaterFinisherLast) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    auto slow = std::make_shared<FakeServer>();
    slow->gate = std::make_shared<Gate>();
    slow->connectError = IMAPError::connectionFailed("slow one");
    auto fast = std::make_shared<FakeServer>();
    std::atomic<int> made{0};
    f.factoryOverride = [&, slow, fast](const AppConfig& config, const std::string& pw) -> std::unique_ptr<IMAPClient> {
        // The first client made goes to the gated server that fails, and every later one goes to
        // the fast server.
        return std::make_unique<FakeIMAPClient>(made++ == 0 ? slow : fast, config, pw);
    };
    auto state = f.makeState();
    state->setPasswordInput("pw");
    state->testConnection();
    ASSERT_TRUE(waitUntil([&] { return made == 1; }));
    state->testConnection();
    // The second test succeeds first. The first test, released afterwards, still applies its
    // failure, so the later finisher's result is the one left.
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() == Connection::Success; }));
    slow->gate->open();
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() == Connection::Failure; }));
    EXPECT_EQ(state->connectionMessage().toStdString(), IMAPError::connectionFailed("slow one").description());
}

TEST(AppStateConnection, AResultAfterTheStateIsGoneDoesNothing) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.server->gate = std::make_shared<Gate>();
    auto state = f.makeState();
    state->setPasswordInput("pw");
    state->testConnection();
    ASSERT_TRUE(waitUntil([&] { return f.server->clientsMade == 1; }));
    // The state is destroyed while connect is held. The worker still disconnects, and no result
    // reaches the file.
    state.reset();
    f.server->gate->open();
    ASSERT_TRUE(waitUntil([&] { return f.server->disconnects == 1; }));
    spin(std::chrono::milliseconds(100));
    EXPECT_FALSE(f.savedConfig().lastConnectionTestDate);
}

// Quitting: keyring work already asked for ends first, so a password being stored is not lost.

// A keyring whose calls wait for the gate, and a count of the state's go-aheads to quit.
struct QuitFixture {
    StateFixture f;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::unique_ptr<AppState> state;
    int ready = 0;

    QuitFixture() {
        f.keychainOverride = std::make_shared<GatedKeychain>(f.keychainBackend, gate);
        state = f.makeState();
        QObject::connect(state.get(), &AppState::readyToQuit, [this] { ++ready; });
    }
    void connectWithPassword() {
        state->config()->setEmail("me@icloud.com");
        state->setPasswordInput("pw");
        // Fills in an address and a password and presses connect, which leaves a keyring write
        // waiting at the gate.
        state->connectAndContinue();
    }
};

TEST(AppStateQuit, WaitsForThePasswordBeingStoredThenGoesAhead) {
    QuitFixture q;
    auto& state = q.state;
    // With no keyring work pending, the quit is allowed at once and no waiting state is entered.
    EXPECT_TRUE(state->requestQuit()) << "nothing to wait for";
    EXPECT_FALSE(state->quitting());

    state->goTo(Step::SignIn);
    q.connectWithPassword();
    // A write is pending, so the quit is put off and a notice says why. Asking again adds nothing.
    EXPECT_FALSE(state->requestQuit());
    EXPECT_TRUE(state->quitting());
    EXPECT_EQ(state->toast(), "Waiting for the keyring before quitting…");
    EXPECT_FALSE(state->requestQuit()) << "asked again while it waits";
    EXPECT_EQ(q.ready, 0);

    q.gate->open();
    ASSERT_TRUE(waitUntil([&] { return q.ready > 0; }));
    // Opening the gate lets the write finish, and readyToQuit fires exactly once. After that a
    // quit goes through directly.
    EXPECT_EQ(q.ready, 1);
    EXPECT_EQ(q.f.keychainBackend->items.at("me@icloud.com"), "pw");
    EXPECT_FALSE(state->quitting());
    EXPECT_TRUE(state->requestQuit());
}

TEST(AppStateQuit, AKeyringThatFailsKeepsTheAppOpenWithTheReason) {
    QuitFixture q;
    auto& state = q.state;
    q.connectWithPassword();
    ASSERT_FALSE(state->requestQuit());
    // The released write fails, so the app stays open without readyToQuit. The reason is shown and
    // the typed password kept.
    q.f.keychainBackend->failure = KeychainStatus::interactionNotAllowed;
    q.gate->open();
    ASSERT_TRUE(waitUntil([&] { return !state->quitting(); }));
    EXPECT_FALSE(state->saving());
    EXPECT_EQ(state->toast(), "Couldn't save: Keychain error -25308: scripted failure");
    EXPECT_EQ(q.ready, 0);
    EXPECT_EQ(state->passwordInput(), "pw");
}

// Nothing slow on the main thread: a 2-second keyring, server or client quit leaves the event loop
// running (a 10 ms timer keeps firing) while the state waits.

// Ticks of a 10 ms main-thread timer until `done`.
int ticksUntil(const std::function<bool()>& done) {
    // Counts ticks of a 10 ms main-thread timer while waiting for `done`, for up to 15 s. Worked
    // example: a 2 s wait on a free loop gives well over 50 ticks, while a loop blocked for that
    // time gives far fewer.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    EXPECT_TRUE(waitUntil(done, std::chrono::seconds(15)));
    return ticks;
}

TEST(AppStateMainThread, StaysFreeWhileTheKeyringIsSlow) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.keychainBackend->items["user@example.com"] = "pw";
    // Every read and write here waits 2 s.
    f.keychainOverride = std::make_shared<SlowKeychain>(f.keychainBackend);
    auto state = f.makeState();
    QElapsedTimer call;
    call.start();
    state->loadKeychainState();
    state->testConnection();  // reads the stored password: the slow keyring again
    // Both calls hand their keyring work to another thread and return within a second.
    EXPECT_LT(call.elapsed(), 1000);
    const int ticks =
        ticksUntil([&] { return state->hasSavedPassword() && state->connectionState() == Connection::Success; });
    EXPECT_GT(ticks, 50);

    call.restart();
    EXPECT_TRUE(state->save());  // nothing typed: the presence check reads the keyring again
    state->deletePassword();     // and so does the check after deleting
    EXPECT_LT(call.elapsed(), 1000);
    // The deletion's notice comes after slow keyring reads, and the loop keeps ticking meanwhile.
    EXPECT_GT(ticksUntil([&] { return !state->toast().isEmpty(); }), 50);
    EXPECT_EQ(state->toast(), "Removed the app password from the keyring.");

    // Storing a typed password waits for the keyring too.
    state->setPasswordInput("typed");
    call.restart();
    EXPECT_TRUE(state->save());
    EXPECT_LT(call.elapsed(), 1000);
    EXPECT_GT(ticksUntil([&] { return state->hasSavedPassword() && state->passwordInput().isEmpty(); }), 50);
    // The typed password reached the keyring.
    EXPECT_EQ(f.keychainBackend->items["user@example.com"], "typed");
}

TEST(AppStateMainThread, StaysFreeWhileTheServerIsSlow) {
    StateFixture f;
    f.writeConfig(signedInConfig());
    f.server->gate = std::make_shared<Gate>();
    auto state = f.makeState();
    state->setPasswordInput("pw");
    state->testConnection();
    auto gate = f.server->gate;
    // Opens the server's gate after 2 s from another thread, while the main thread counts ticks.
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        gate->open();
    });
    const int ticks = ticksUntil([&] { return state->connectionState() == Connection::Success; });
    opener.join();
    EXPECT_GT(ticks, 50);
}

TEST(AppStateMainThread, StaysFreeWhileTheClientQuits) {
    StateFixture f;
    f.client->quitDelayMilliseconds = 2000;
    auto state = f.makeState();
    // Restarting quits the client, which takes 2 s here, and then launches it. The quit runs off
    // the main thread.
    state->restartClaudeDesktop();
    const int ticks = ticksUntil([&] { return f.client->launches == 1; });
    EXPECT_GT(ticks, 50);
    EXPECT_FALSE(f.client->quitOnMainThread);
}

}  // namespace
}  // namespace mossgate::testing
