// An item that is locked after the search found it unlocked and before its secret is asked for
// (another program locks the keyring in that gap): GetSecrets then leaves it out of its answer. The
// read is the locked keyring's error, as when it was locked before the search, never "no password".
// The test runs in a keyring session of its own and locks it through the backend's test seam.

#include "core/KeychainStore.hpp"
#include "core/SecretServiceTestSeam.hpp"
#include "support/KeyringDaemon.hpp"
#include "support/LockedKeyring.hpp"
#include "support/TestPeers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace mossgate;
using mossgate::testsupport::KeyringDaemon;
using mossgate::testsupport::LockedKeyring;
using mossgate::testsupport::TestPeers;

namespace {

std::atomic<int> locks{0};

void lockTheKeyring() {
    if (LockedKeyring::lock()) ++locks;
}

}  // namespace

TEST(SecretServiceLockRace, AnItemLockedBeforeItsSecretIsReadIsTheLockedError) {
    if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;
    ASSERT_TRUE(KeyringDaemon::awaitOwner());
    const KeychainStore& store = KeychainStore::shared();
    const std::string account = "race-" + std::to_string(::getpid()) + "@icloud.com";
    store.save("stored-before-lock", account);
    ASSERT_EQ(LockedKeyring::items(std::string(store.service()), account), "unlocked");

    SecretServiceTestSeam::setBetweenSearchAndRead(&lockTheKeyring);
    std::string outcome;
    try {
        const auto password = store.read(account);
        outcome = password ? "password " + *password : "no password";
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.status(), KeychainStatus::interactionNotAllowed);
        outcome = e.description();
    }
    SecretServiceTestSeam::setBetweenSearchAndRead(nullptr);
    EXPECT_EQ(locks.load(), 1);
    EXPECT_EQ(outcome, "Keychain error -25308: Cannot get secret of a locked object");
    EXPECT_EQ(LockedKeyring::items(std::string(store.service()), account), "locked");
}
