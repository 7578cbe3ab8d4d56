// The stored password through the session's real Secret Service (gnome-keyring under
// scripts/with-keyring.sh): saved by save(), found by loadKeychainState() off the main thread,
// removed by deletePassword().
#include <cstdlib>

#include "app/AppStateTestSupport.hpp"
#include "core/KeychainBackend.hpp"

namespace mossgate::testing {
namespace {

// Only the exact value "1" counts; an unset variable or any other value skips the test rather than
// failing it.
bool keyringSession() {
    const char* v = std::getenv("MOSSGATE_TEST_KEYRING");
    return v && std::string(v) == "1";
}

TEST(AppStateKeyring, SavesFindsAndDeletesThePassword) {
    if (!keyringSession()) GTEST_SKIP() << "needs scripts/with-keyring.sh";
    StateFixture f;
    f.keychainOverride = secretServiceBackend();
    // The process id keeps this run's item apart from others in the same keyring.
    const std::string account = "keyring-" + std::to_string(::getpid()) + "@example.com";
    {
        auto state = f.makeState();
        state->config()->setEmail(QString::fromStdString(account));
        state->setPasswordInput("app-pass-word");
        ASSERT_TRUE(state->save()) << state->toast().toStdString();
        // save() returns before the keyring write ends, so presence is checked only once saving()
        // drops.
        ASSERT_TRUE(waitUntil([&] { return !state->saving(); }));
        EXPECT_TRUE(state->hasSavedPassword()) << state->toast().toStdString();
    }
    auto state = f.makeState();
    EXPECT_FALSE(state->hasSavedPassword());
    state->loadKeychainState();
    ASSERT_TRUE(waitUntil([&] { return state->hasSavedPassword(); }));
    EXPECT_EQ(f.keychain().read(account), "app-pass-word");

    state->deletePassword();
    ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); }));
    EXPECT_EQ(state->toast(), "Removed the app password from the keyring.");
    EXPECT_FALSE(state->hasSavedPassword());
    // This reads through the same backend, so it shows the item itself is gone and not just the
    // state's flag.
    EXPECT_FALSE(f.keychain().read(account));
}

}  // namespace
}  // namespace mossgate::testing
