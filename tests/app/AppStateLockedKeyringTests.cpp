// The stored password in a locked gnome-keyring, as after a login that did not unlock it: the test
// runs in a keyring session of its own and locks it (without a display the unlock prompt fails at
// once). The presence check, the connection test and the deletion say that the keyring could not be read or changed,
// with its reason; neither takes the locked item for a missing one.
#include <unistd.h>

#include "app/AppStateTestSupport.hpp"
#include "core/KeychainBackend.hpp"
#include "support/LockedKeyring.hpp"
#include "support/TestPeers.hpp"

namespace mossgate::testing {
namespace {

using testsupport::LockedKeyring;

TEST(AppStateLockedKeyring, CheckAndDeletionSayTheKeyringIsLockedAndTheItemStays) {
    if (const auto missing = testsupport::TestPeers::missingKeyring()) GTEST_FAIL() << *missing;
    StateFixture f;
    f.keychainOverride = secretServiceBackend();
    const std::string account = "locked-" + std::to_string(::getpid()) + "@example.com";
    f.writeConfig(signedInConfig(account));
    f.keychain().save("app-pass-word", account);
    auto state = f.makeState();
    state->loadKeychainState();
    ASSERT_TRUE(waitUntil([&] { return state->hasSavedPassword(); }));
    ASSERT_TRUE(LockedKeyring::lock());

    state->loadKeychainState();
    EXPECT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); }));
    EXPECT_EQ(state->toast().toStdString(),
              "Couldn't read the app password from the keyring: Keychain error -25308: Cannot get secret of a "
              "locked object");
    EXPECT_TRUE(state->hasSavedPassword());

    // The connection test with the stored password: the keyring's reason, not "no password".
    state->testConnection();
    ASSERT_TRUE(waitUntil([&] { return state->connectionState() == AppState::ConnectionState::Failure; }));
    EXPECT_EQ(state->connectionMessage().toStdString(),
              "Couldn't read the app password from the keyring: Keychain error -25308: Cannot get secret of a "
              "locked object");

    state->deletePassword();
    ASSERT_TRUE(waitUntil(
        [&] { return state->toast().startsWith("Couldn't remove") || state->toast().startsWith("Removed"); }));
    EXPECT_EQ(state->toast().toStdString(),
              "Couldn't remove the app password from the keyring: Keychain error -25308: Cannot delete a locked "
              "item");
    EXPECT_TRUE(state->hasSavedPassword());
    EXPECT_EQ(LockedKeyring::items(f.keychain().service(), account), "locked");
}

}  // namespace
}  // namespace mossgate::testing
