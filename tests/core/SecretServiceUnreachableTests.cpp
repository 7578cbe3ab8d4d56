// With no Secret Service to reach (the test points the session bus at nothing), every
// call is a KeychainError; nothing falls back to a file.

#include "core/KeychainStore.hpp"

#include <gtest/gtest.h>

using namespace mossgate;

TEST(SecretServiceUnreachable, EveryCallIsAKeychainError) {
    const KeychainStore& store = KeychainStore::shared();
    try {
        store.read("someone@icloud.com");
        FAIL() << "read succeeded";
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.status(), KeychainStatus::notAvailable);
        EXPECT_TRUE(e.description().starts_with("Keychain error -25291: ")) << e.description();
        EXPECT_GT(e.description().size(), std::string("Keychain error -25291: ").size());
    }
    EXPECT_THROW(store.save("pw", "someone@icloud.com"), KeychainError);
    EXPECT_THROW(store.remove("someone@icloud.com"), KeychainError);
    EXPECT_FALSE(store.hasPassword("someone@icloud.com"));
}
