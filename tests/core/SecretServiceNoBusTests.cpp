// With no session bus anywhere (none announced, none in the runtime folder), every Keychain call
// fails with the status for an unreachable keyring and a message that says what was looked for and
// what the user can do, not GLib's word on X11; with an X display too, over which GLib would start
// a bus (dbus-x11 is installed), nothing is started.

#include "core/KeychainStore.hpp"
#include "core/SessionBus.hpp"
#include "support/PrivateDisplay.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

using namespace mossgate;
using mossgate::testsupport::PrivateDisplay;
using mossgate::testsupport::ProcessMark;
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

// Before GLib is first used, as the helper's start does it; nothing of the test's own session. The
// runtime folder is empty; `display` is DISPLAY's value, none for unset.
void expectEveryCallSaysNoSessionBusWasFound(const std::optional<std::string>& display) {
    std::string pattern = (fs::temp_directory_path() / "mossgate-nobus.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removal(
        &root, [](const fs::path* folder) { fs::remove_all(*folder); });
    fs::create_directories(root / "home");
    fs::create_directories(root / "runtime");
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    display ? ::setenv("DISPLAY", display->c_str(), 1) : ::unsetenv("DISPLAY");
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
             {"remove", [&] { store.remove(account); }},
             {"save", [&] { store.save("pw", account); }},
         }) {
        const auto error = failureOf(call);
        ASSERT_TRUE(error) << name << " succeeded";
        EXPECT_EQ(error->status(), KeychainStatus::notAvailable) << name;
        EXPECT_EQ(error->description(), expected) << name;
    }
    EXPECT_FALSE(store.hasPassword(account));
}

}  // namespace

TEST(SecretServiceNoBus, EveryCallSaysNoSessionBusWasFound) {
    expectEveryCallSaysNoSessionBusWasFound(std::nullopt);
}

TEST(SecretServiceNoBus, WithADisplayEveryCallSaysSoAndNothingIsStarted) {
    const PrivateDisplay display;
    // Everything started from here on inherits the mark.
    const ProcessMark mark;
    const std::string variable(testsupport::markVariable);
    ::setenv(variable.c_str(), mark.value().c_str(), 1);
    expectEveryCallSaysNoSessionBusWasFound(display.name());
    EXPECT_EQ(mark.running(), "") << "started and left running";
    ::unsetenv(variable.c_str());
}
