// With no session bus anywhere (none announced, none in the runtime folder, no display to
// autolaunch one over), every Keychain call fails with the status for an unreachable keyring and a
// message that says what was looked for and what the user can do, not GLib's word on X11.

#include "core/KeychainStore.hpp"
#include "core/SessionBus.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

using namespace mossgate;
namespace fs = std::filesystem;

namespace {

std::optional<KeychainError> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const KeychainError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

TEST(SecretServiceNoBus, EveryCallSaysNoSessionBusWasFound) {
    // Before GLib is first used, as the helper's start does it; nothing of the test's own session.
    std::string pattern = (fs::temp_directory_path() / "mossgate-nobus.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "home");
    fs::create_directories(root / "runtime");
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    SessionBus::announce();
    ASSERT_FALSE(SessionBus::isAnnounced());

    const std::string expected =
        "Keychain error -25291: No session bus found: DBUS_SESSION_BUS_ADDRESS is not set, and " +
        (root / "runtime" / "bus").string() +
        " is no bus of this user. If your desktop keeps its session bus elsewhere, add DBUS_SESSION_BUS_ADDRESS "
        "to the \"env\" of this server in the MCP client's configuration.";
    const KeychainStore& store = KeychainStore::shared();
    const std::string account = "nobus@icloud.com";
    for (const auto& [name, call] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"read", [&] { store.read(account); }},
             {"save", [&] { store.save("pw", account); }},
             {"remove", [&] { store.remove(account); }},
         }) {
        const auto error = failureOf(call);
        ASSERT_TRUE(error) << name << " succeeded";
        EXPECT_EQ(error->status(), KeychainStatus::notAvailable) << name;
        EXPECT_EQ(error->description(), expected) << name;
    }
    EXPECT_FALSE(store.hasPassword(account));
    fs::remove_all(root);
}
