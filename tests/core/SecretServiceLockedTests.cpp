// KeychainStore against a locked gnome-keyring, as after a login that did not unlock it. The test
// runs in a keyring session of its own and locks it for good; without a display the unlock prompt
// fails at once, so the item stays locked. A locked item is an error with the keyring's reason,
// never "not found", and every call asks the desktop to unlock first.

#include "core/KeychainStore.hpp"
#include "core/MossgateConstants.hpp"
#include "support/LockedKeyring.hpp"
#include "support/TestPeers.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace mossgate;
using mossgate::testsupport::LockedKeyring;
using mossgate::testsupport::TestPeers;
using mossgate::testsupport::UnlockWatch;

namespace {

// The KeychainError a call throws; none when it throws nothing.
std::optional<KeychainError> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const KeychainError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

TEST(SecretServiceLocked, ALockedItemIsAnErrorWithTheKeyringsReasonAfterAnUnlockAttempt) {
    if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;
    const KeychainStore& store = KeychainStore::shared();
    const std::string service(MossgateConstants::keychainService);
    const std::string account = "locked-" + std::to_string(::getpid()) + "@icloud.com";
    store.save("stored-before-lock", account);
    ASSERT_TRUE(LockedKeyring::lock());
    ASSERT_EQ(LockedKeyring::items(service, account), "locked");

    struct Case {
        const char* call;
        std::function<void()> run;
        std::string description;
    };
    const Case cases[] = {
        {"read", [&] { (void)store.read(account); }, "Keychain error -25308: Cannot get secret of a locked object"},
        {"remove", [&] { store.remove(account); }, "Keychain error -25308: Cannot delete a locked item"},
        {"save", [&] { store.save("new", account); },
         "Keychain error -25308: Cannot create an item in a locked collection"},
    };
    for (const Case& c : cases) {
        const UnlockWatch watch;
        const auto failure = failureOf(c.run);
        EXPECT_TRUE(watch.sawUnlock()) << c.call << " did not ask the desktop to unlock";
        EXPECT_EQ(LockedKeyring::items(service, account), "locked") << c.call << " changed the item";
        if (!failure) {
            ADD_FAILURE() << c.call << " reported success on a locked keyring";
            continue;
        }
        EXPECT_EQ(failure->status(), KeychainStatus::interactionNotAllowed) << c.call;
        EXPECT_EQ(failure->description(), c.description) << c.call;
    }
    EXPECT_FALSE(store.hasPassword(account));
    // Nothing stored under an address: truly not found, locked or not.
    EXPECT_EQ(store.read("nobody-" + account), std::nullopt);
    EXPECT_NO_THROW(store.remove("nobody-" + account));
}
