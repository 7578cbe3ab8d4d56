// One long-running process (a `serve` session) while gnome-keyring is ended and started again, as
// after a crash, an upgrade or a new login: the keyring answers the same process again, with no
// restart of it. The test runs in a keyring session of its own, whose daemon it ends by the process
// number the bus gives for org.freedesktop.secrets.

#include "core/KeychainBackend.hpp"
#include "core/KeychainStore.hpp"
#include "support/KeyringDaemon.hpp"
#include "support/TestPeers.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace mossgate;
using mossgate::testsupport::KeyringDaemon;
using mossgate::testsupport::TestPeers;

namespace {

std::string outcome(const std::function<std::optional<std::string>()>& read) {
    try {
        const auto password = read();
        return password ? "password " + *password : "no password";
    } catch (const KeychainError& e) {
        return e.description();
    }
}

}  // namespace

TEST(SecretServiceRestart, TheSameProcessGoesOnAfterTheKeyringDaemonRestarts) {
    if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;
    ASSERT_TRUE(KeyringDaemon::awaitOwner());
    const KeychainStore& store = KeychainStore::shared();
    const std::string account = "restart-" + std::to_string(::getpid()) + "@icloud.com";
    const auto read = [&] { return outcome([&] { return store.read(account); }); };
    store.save("before-restart", account);
    ASSERT_EQ(read(), "password before-restart");

    // The first call after each restart, and what a read then finds.
    struct Case {
        const char* first;
        std::function<std::string()> run;  // empty when it succeeded
        std::string readsThen;
    };
    const Case cases[] = {
        {"a read",
         [&] {
             const std::string got = read();
             return got == "password before-restart" ? std::string() : got;
         },
         "password before-restart"},
        // The backend's own store, with no search before it: the session goes with the daemon.
        {"a store",
         [&] {
             const KeychainResult r =
                 secretServiceBackend()->add({std::string(store.service()), account, std::nullopt, false}, "stored");
             return r.status == KeychainStatus::success ? "" : std::to_string(r.status) + ": " + r.message;
         },
         "password stored"},
        {"a deletion",
         [&] {
             try {
                 store.remove(account);
                 return std::string();
             } catch (const KeychainError& e) {
                 return e.description();
             }
         },
         "no password"},
    };
    for (const Case& c : cases) {
        const pid_t daemon = KeyringDaemon::ownerPid();
        ASSERT_GT(daemon, 0);
        ASSERT_TRUE(KeyringDaemon::end(daemon));
        ASSERT_TRUE(KeyringDaemon::start());
        ASSERT_NE(KeyringDaemon::ownerPid(), daemon);
        EXPECT_EQ(c.run(), "") << c.first << " after the restart";
        EXPECT_EQ(read(), c.readsThen) << c.first << " after the restart";
        store.save("before-restart", account);
    }
    store.remove(account);
    KeyringDaemon::end(KeyringDaemon::ownerPid());
}
