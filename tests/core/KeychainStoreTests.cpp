// The variant order and fall-back of KeychainStore, driven by a scripted backend.

#include "core/KeychainStore.hpp"
#include "core/MossgateConstants.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace mossgate;

namespace {

// Keeps items per (group-or-plain, account) and answers with scripted statuses where a
// test asks for them; records every call.
class ScriptedBackend : public KeychainBackend {
  public:
    // One record per backend call, taken in scriptedFor before any scripted status or entitlement
    // check, so calls that fail still appear in trace().
    struct Call {
        std::string op;
        bool group;
        bool dataProtection;
        std::string account;
    };

    // Keyed by whether the query carried an access group, plus the account. The group and plain
    // variants of one account are therefore separate entries. The group's text is not part of the
    // key; scriptedFor checks it instead.
    std::map<std::pair<bool, std::string>, std::string> items;
    // When false, every group query that finds no scripted status waiting answers
    // missingEntitlement. Plain queries are unaffected.
    bool groupEntitled = true;
    // Statuses are used front-first per operation, and normal item handling resumes once the deque
    // is empty. For example, {-50, -50} under "add" answers both the group add and the plain add.
    std::map<std::string, std::deque<std::int32_t>> scripted;  // op -> statuses to answer first
    std::vector<Call> calls;

    // Refuses an existing key with duplicateItem and the platform-style message that the store
    // quotes in its error. Otherwise it stores a copy of the data and returns a
    // default-constructed result.
    KeychainResult add(const KeychainQuery& q, std::string_view data) override {
        if (auto r = scriptedFor("add", q)) return *r;
        const auto key = keyOf(q);
        if (items.count(key)) return {KeychainStatus::duplicateItem, "The specified item already exists.", {}};
        items[key] = std::string(data);
        return {};
    }
    KeychainResult copy(const KeychainQuery& q) override {
        if (auto r = scriptedFor("copy", q)) return *r;
        const auto it = items.find(keyOf(q));
        if (it == items.end()) return {KeychainStatus::itemNotFound, {}, {}};
        return {KeychainStatus::success, {}, it->second};
    }
    KeychainResult remove(const KeychainQuery& q) override {
        if (auto r = scriptedFor("remove", q)) return *r;
        // erase returns 0 or 1, which selects itemNotFound or success.
        return {items.erase(keyOf(q)) ? KeychainStatus::success : KeychainStatus::itemNotFound, {}, {}};
    }

    // Keeps only the operation and the variant, so tests compare the order of calls without the
    // account or the data-protection flag.
    std::vector<std::string> trace() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.op + (c.group ? ":group" : ":plain"));
        return out;
    }

  private:
    static std::pair<bool, std::string> keyOf(const KeychainQuery& q) { return {q.accessGroup.has_value(), q.account}; }

    // Runs first in every operation: it records the call, then checks the query's rules. A group
    // query must name the configured group and use the data-protection keychain, a plain query
    // must not, and both must use the configured service. A scripted status answers next, then the
    // entitlement failure; nullopt lets the caller do the real item work.
    std::optional<KeychainResult> scriptedFor(const std::string& op, const KeychainQuery& q) {
        calls.push_back({op, q.accessGroup.has_value(), q.useDataProtectionKeychain, q.account});
        if (q.accessGroup) {
            EXPECT_EQ(*q.accessGroup, MossgateConstants::keychainAccessGroup);
            EXPECT_TRUE(q.useDataProtectionKeychain);
        } else {
            EXPECT_FALSE(q.useDataProtectionKeychain);
        }
        EXPECT_EQ(q.service, MossgateConstants::keychainService);
        if (auto it = scripted.find(op); it != scripted.end() && !it->second.empty()) {
            const std::int32_t status = it->second.front();
            it->second.pop_front();
            // Only -25308 carries a message. Every other scripted status gets an empty one, which
            // the store's text shows as "unknown".
            return KeychainResult{status, status == -25308 ? "User interaction is not allowed." : "", {}};
        }
        if (q.accessGroup && !groupEntitled) return KeychainResult{KeychainStatus::missingEntitlement, {}, {}};
        return std::nullopt;
    }
};

class KeychainStoreTest : public ::testing::Test {
  protected:
    // Shared by the fixture's store and the tests, so a test can inspect items and calls after the
    // store has used them.
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    KeychainStore store{std::string(MossgateConstants::keychainService),
                        std::string(MossgateConstants::keychainAccessGroup), backend};
    const std::string account = "someone@icloud.com";
};

}  // namespace

// The second save replaces the first, leaving one group item. Remove tries the group variant and
// then the plain one even after the group delete succeeded. A remove that finds nothing does not
// throw.
TEST_F(KeychainStoreTest, SaveReplacesAndReadFindsTheGroupItemFirst) {
    store.save("first", account);
    store.save("second", account);
    EXPECT_EQ(store.read(account), "second");
    EXPECT_EQ(backend->items.size(), 1u);
    EXPECT_TRUE(backend->items.count({true, account}));
    EXPECT_TRUE(store.hasPassword(account));
    EXPECT_EQ(store.read("other@icloud.com"), std::nullopt);

    backend->calls.clear();
    store.remove(account);
    EXPECT_EQ(backend->trace(), (std::vector<std::string>{"remove:group", "remove:plain"}));
    EXPECT_EQ(store.read(account), std::nullopt);
    EXPECT_FALSE(store.hasPassword(account));
    EXPECT_NO_THROW(store.remove(account));
}

// The group copy answers itemNotFound, so the read falls through to the plain variant.
TEST_F(KeychainStoreTest, PlainItemIsReadThroughTheSecondVariant) {
    backend->items[{false, account}] = "plain-only";
    EXPECT_EQ(store.read(account), "plain-only");
    EXPECT_EQ(backend->trace(), (std::vector<std::string>{"copy:group", "copy:plain"}));
}

// Each group call fails with missingEntitlement and the store moves to the plain variant. That is
// why save shows both deletes, then the group add, then the plain add.
TEST_F(KeychainStoreTest, WithoutTheGroupEntitlementEverythingFallsBackToThePlainItem) {
    backend->groupEntitled = false;
    store.save("pw", account);
    EXPECT_EQ(backend->trace(), (std::vector<std::string>{"remove:group", "remove:plain", "add:group", "add:plain"}));
    EXPECT_TRUE(backend->items.count({false, account}));
    EXPECT_EQ(store.read(account), "pw");
    store.remove(account);
    EXPECT_TRUE(backend->items.empty());
}

// A store built without a group never sends a group query.
TEST_F(KeychainStoreTest, StoreWithoutGroupUsesOnlyThePlainVariant) {
    KeychainStore plain(std::string(MossgateConstants::keychainService), std::nullopt, backend);
    plain.save("pw", account);
    EXPECT_EQ(plain.read(account), "pw");
    plain.remove(account);
    EXPECT_EQ(backend->trace(), (std::vector<std::string>{"remove:plain", "add:plain", "copy:plain", "remove:plain"}));
}

TEST_F(KeychainStoreTest, StatusesThatEndTheListOrStopAtOnce) {
    // -50 on both variants: the last one is thrown.
    backend->scripted["add"] = {-50, -50};
    try {
        store.save("pw", account);
        FAIL();
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.kind(), KeychainError::Kind::unexpectedStatus);
        EXPECT_EQ(e.status(), -50);
        // The backend gave -50 an empty message, and the error text shows it as "unknown".
        EXPECT_STREQ(e.what(), "Keychain error -50: unknown");
    }

    // Any other status stops at once, with the platform's message.
    backend->calls.clear();
    backend->scripted["copy"] = {-25308};
    try {
        store.read(account);
        FAIL();
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.description(), "Keychain error -25308: User interaction is not allowed.");
    }
    // No plain copy follows, so -25308 ends the variant list at once.
    EXPECT_EQ(backend->trace(), std::vector<std::string>{"copy:group"});
    // Scripted again because the read above used up the status. hasPassword reports false here
    // rather than throwing.
    backend->scripted["copy"] = {-25308};
    EXPECT_FALSE(store.hasPassword(account));

    // A delete failure before the add is ignored; the add decides.
    backend->scripted["remove"] = {-25308};
    EXPECT_NO_THROW(store.save("pw", account));
    EXPECT_EQ(store.read(account), "pw");

    // A delete failure of another kind stops the delete and is thrown.
    backend->calls.clear();
    // The same status that the save ignored is thrown by an explicit remove, and the plain delete
    // is never tried.
    backend->scripted["remove"] = {-25308};
    EXPECT_THROW(store.remove(account), KeychainError);
    EXPECT_EQ(backend->trace(), std::vector<std::string>{"remove:group"});

    // A duplicate on add is thrown at once, without trying the plain variant.
    backend->calls.clear();
    // Both deletes answer 0 from the script, so the real erase never runs. The group item stored
    // at 156 stays, and the group add meets it as a duplicate.
    backend->scripted["remove"] = {0, 0};
    try {
        store.save("pw2", account);
        FAIL();
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.status(), KeychainStatus::duplicateItem);
        EXPECT_EQ(e.description(), "Keychain error -25299: The specified item already exists.");
    }
    EXPECT_EQ(backend->trace(), (std::vector<std::string>{"remove:group", "remove:plain", "add:group"}));
}

// Stored bytes that are not UTF-8 throw decodingFailed on read and make hasPassword false. An
// empty value decodes and counts as a password.
TEST_F(KeychainStoreTest, DataThatIsNoUTF8IsADecodingFailure) {
    backend->items[{true, account}] = "bad\xC3(";
    try {
        store.read(account);
        FAIL();
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.kind(), KeychainError::Kind::decodingFailed);
        EXPECT_EQ(e.description(), "Keychain item could not be decoded as UTF-8");
    }
    EXPECT_FALSE(store.hasPassword(account));

    backend->items[{true, account}] = "";
    EXPECT_EQ(store.read(account), "");
    EXPECT_TRUE(store.hasPassword(account)) << "an empty password counts";
}

// The shared instance must carry exactly these service and group strings.
TEST(KeychainStoreShared, UsesTheServiceAndGroup) {
    EXPECT_EQ(KeychainStore::shared().service(), "com.brackwell.mossgate");
    EXPECT_EQ(KeychainStore::shared().accessGroup(), "K7QW2ZR4MB.com.brackwell.mossgate");
}
