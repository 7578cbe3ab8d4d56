// KeychainStore against a real Secret Service (gnome-keyring). Runs only under
// scripts/with-keyring.sh; elsewhere every test fails at once and says so.

#include "core/KeychainStore.hpp"
#include "core/MossgateConstants.hpp"
#include "support/TestPeers.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace mossgate;
using mossgate::testsupport::TestPeers;

namespace {

// Runs a shell command, feeding `input` to it, and gives its exit status.
int runWithInput(const std::string& command, std::string_view input) {
    // popen with "w" ties the stream to the command's standard input, so the bytes written here
    // are what the command reads. pclose gives the command's wait status, so 0 means it exited
    // with status 0, and -1 means no pipe could be opened.
    FILE* pipe = ::popen(command.c_str(), "w");
    if (!pipe) return -1;
    std::fwrite(input.data(), 1, input.size(), pipe);
    return ::pclose(pipe);
}

// What `secret-tool lookup` prints for the account (none when it finds nothing).
std::optional<std::string> secretToolLookup(const std::string& account) {
    // The account is wrapped in single quotes for the shell, and stderr is dropped so that a miss
    // prints nothing.
    const std::string command = "secret-tool lookup service " + std::string(MossgateConstants::keychainService) +
                                " account '" + account + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 256> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    // The output is collected until fread returns 0. A non-zero exit, which is what a lookup with
    // no match gives, becomes nullopt, so a found item with empty output still differs from no
    // item.
    return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// Every test gets an account named from the process id and the test's own name, so separate runs
// and separate tests never share an item. SetUp stops at once when no keyring is reachable, and
// TearDown clears the item afterwards.
class SecretServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body, but TearDown still
        // runs.
        if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;
        try {
            // Reading the account before anything is stored acts as a probe. An unreachable
            // service throws here and is reported as one clear failure instead of a failure inside
            // every test.
            store.read(account);
        } catch (const KeychainError& e) {
            FAIL() << "Secret Service unreachable: " << e.description();
        }
    }
    void TearDown() override {
        // Errors during cleanup are swallowed so they cannot hide the test's own result.
        try {
            store.remove(account);
        } catch (const KeychainError&) {
        }
    }

    const KeychainStore& store = KeychainStore::shared();
    const std::string account = "kc-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "@icloud.com";
};

}  // namespace

TEST_F(SecretServiceTest, StoreReadReplaceDeleteRoundTrip) {
    EXPECT_EQ(store.read(account), std::nullopt);
    EXPECT_FALSE(store.hasPassword(account));

    store.save("abcd-efgh-ijkl-mnop", account);
    EXPECT_EQ(store.read(account), "abcd-efgh-ijkl-mnop");
    EXPECT_EQ(secretToolLookup(account), "abcd-efgh-ijkl-mnop") << "found by service and account";

    // A second save to the same account must replace the item. secret-tool then sees the new
    // value, not the first one.
    store.save("pässwörd 🔑", account);
    EXPECT_EQ(store.read(account), "pässwörd 🔑");
    EXPECT_EQ(secretToolLookup(account), "pässwörd 🔑") << "the old item is gone, not shadowing the new one";
    EXPECT_TRUE(store.hasPassword(account));
    // Lookup is by exact account, so an account that merely contains this one finds nothing.
    EXPECT_EQ(store.read("other-" + account), std::nullopt);

    store.remove(account);
    EXPECT_EQ(store.read(account), std::nullopt);
    EXPECT_EQ(secretToolLookup(account), std::nullopt);
    // Removing an item that is already gone is no error.
    EXPECT_NO_THROW(store.remove(account));
}

TEST_F(SecretServiceTest, ReadsAnItemStoredByAnotherProgram) {
    const std::string attributes =
        " service " + std::string(MossgateConstants::keychainService) + " account '" + account + "'";
    // secret-tool store takes the secret from standard input and must exit with 0.
    ASSERT_EQ(runWithInput("secret-tool store --label=other" + attributes, "from-secret-tool"), 0);
    EXPECT_EQ(store.read(account), "from-secret-tool");

    // secret-tool 0.21 refuses to store bytes that are no UTF-8; libsecret itself takes them.
    ASSERT_EQ(std::system(("secret-tool clear" + attributes).c_str()), 0);
    // The command named by MOSSGATE_STORE_SECRET_BYTES stores the raw bytes as given. Reading them
    // back must throw the UTF-8 error instead of returning altered text.
    ASSERT_EQ(runWithInput(MOSSGATE_STORE_SECRET_BYTES " --label=other" + attributes, "bad\xFF\xFE"), 0);
    try {
        store.read(account);
        FAIL() << "read a password that is no UTF-8";
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.description(), "Keychain item could not be decoded as UTF-8");
    }
    // hasPassword reports false for an item it cannot decode, rather than throwing.
    EXPECT_FALSE(store.hasPassword(account));
}

TEST_F(SecretServiceTest, ConcurrentReadsFromSeveralThreads) {
    // Tool calls over HTTP may overlap, each reading the password on its own thread.
    store.save("shared-secret", account);
    std::vector<std::thread> threads;
    // The counter is atomic because all four threads increment it. Four threads times five reads
    // means all 20 reads must return the stored value.
    std::atomic<int> found = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i)
                if (store.read(account) == "shared-secret") ++found;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(found.load(), 20);
}
