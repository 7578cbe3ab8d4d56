// The app's connection test against the test Dovecot, through the real IMAP client: a success
// moves sign-in on to the mode step and records the result; a wrong password gives the client's
// own (English) text and records a failure; no password records nothing.
#include "app/AppStateTestSupport.hpp"
#include "support/DovecotFixture.hpp"

namespace mossgate::testing {
namespace {

using Connection = AppState::ConnectionState;
using mossgate::testsupport::DovecotServer;

// Each test gets a fresh account on the Dovecot server named by the environment and a fresh app
// state fixture.
struct AppConnection : ::testing::Test {
    DovecotServer server = DovecotServer::fromEnvironment();
    StateFixture f;

    AppConnection() {
        // The factory builds the real IMAP client from the config and password, so the connection
        // test talks to that server.
        f.factoryOverride = [](const AppConfig& config, const std::string& password) {
            return IMAPClient::forConfig(config, password);
        };
    }

    // Stores a config that points at the test server in English, then opens the app state on the
    // sign-in step, where the connection test is run.
    std::unique_ptr<AppState> signedIn(const std::string& user) {
        AppConfig config;
        config.email = user;
        config.imapHost = server.host;
        config.imapPort = server.port;
        config.language = AppLanguage::english;
        f.writeConfig(config);
        auto state = f.makeState();
        state->goTo(AppState::FlowStep::SignIn);
        return state;
    }

    static void finish(AppState& state) {
        // The test runs asynchronously: right after the call the state is Testing, and the helper
        // then waits up to 40 seconds for it to leave that state.
        state.testConnection();
        EXPECT_EQ(state.connectionState(), Connection::Testing);
        ASSERT_TRUE(
            waitUntil([&] { return state.connectionState() != Connection::Testing; }, std::chrono::seconds(40)));
    }
};

TEST_F(AppConnection, SucceedsWithTheStoredPasswordAndMovesToTheModeStep) {
    const std::string user = server.newAccount(true);
    // The keychain holds the password under the account's address, which is where the state looks
    // for the stored password.
    f.keychainBackend->items[user] = server.password;
    auto state = signedIn(user);
    finish(*state);
    EXPECT_EQ(state->connectionState(), Connection::Success);
    EXPECT_EQ(state->connectionMessage(), "Connected! You're signed in to iCloud Mail.");
    EXPECT_EQ(state->flowStep(), AppState::FlowStep::ChooseMode);
    const AppConfig saved = f.savedConfig();
    EXPECT_EQ(saved.lastConnectionTestSuccess, true);
    ASSERT_TRUE(saved.lastConnectionTestDate);
    // The recorded date must be within the last minute, so it was written by this test.
    EXPECT_LT(std::chrono::system_clock::now() - *saved.lastConnectionTestDate, std::chrono::minutes(1));
    // Read-only look at the INBOX, then a clean logout.
    const std::string sent = server.clientInput(user);
    EXPECT_NE(sent.find("EXAMINE"), std::string::npos) << sent;
    EXPECT_NE(sent.find("LOGOUT"), std::string::npos) << sent;
}

TEST_F(AppConnection, AWrongPasswordGivesTheClientsTextInEitherLanguage) {
    const std::string user = server.newAccount(true);
    auto state = signedIn(user);
    state->setLanguage(AppLanguage::japanese);
    state->setPasswordInput("wrong-password");
    finish(*state);
    EXPECT_EQ(state->connectionState(), Connection::Failure);
    // The message must equal the IMAP client's own description even though the app language is
    // Japanese.
    EXPECT_EQ(state->connectionMessage().toStdString(), IMAPError::authenticationFailed().description());
    EXPECT_EQ(state->flowStep(), AppState::FlowStep::SignIn);
    EXPECT_EQ(f.savedConfig().lastConnectionTestSuccess, false);
    // A failure is recorded as false together with a date, unlike the missing password below.
    EXPECT_TRUE(f.savedConfig().lastConnectionTestDate);
    state->setLanguage(AppLanguage::english);
}

TEST_F(AppConnection, NoPasswordRecordsNothing) {
    const std::string user = server.newAccount(true);
    auto state = signedIn(user);
    finish(*state);
    EXPECT_EQ(state->connectionState(), Connection::Failure);
    EXPECT_EQ(state->connectionMessage(), "No app password. Type it in, then press Connect.");
    EXPECT_FALSE(f.savedConfig().lastConnectionTestDate);
    EXPECT_FALSE(f.savedConfig().lastConnectionTestSuccess);
    // The server received nothing from this account, so no connection was made at all.
    EXPECT_EQ(server.clientInput(user), "");
}

}  // namespace
}  // namespace mossgate::testing
