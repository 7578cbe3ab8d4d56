// The stored password where no bus of the user's is found, with an X display present (as the app
// always has one on X11, and GLib would start a bus over it): reading, saving and deleting through
// the real Secret Service backend each say that no session bus was found, where the user sees the
// outcome, and nothing is started.
#include <sys/stat.h>

#include <cstdlib>

#include "app/AppStateTestSupport.hpp"
#include "core/KeychainBackend.hpp"
#include "core/SessionBus.hpp"
#include "support/PrivateDisplay.hpp"

namespace mossgate::testing {
namespace {

using testsupport::PrivateDisplay;
using testsupport::ProcessMark;

TEST(AppStateNoBus, ReadingSavingAndDeletingSayNoSessionBusWasFound) {
    const PrivateDisplay display;
    const ProcessMark mark;
    const TempDir session;
    // Before the keyring is first used, as the app's start does it; everything started from here on
    // carries the mark.
    fs::create_directories(session.path() / "home");
    fs::create_directory(session.path() / "runtime");
    ::chmod((session.path() / "runtime").c_str(), 0700);
    ::setenv("HOME", (session.path() / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (session.path() / "runtime").c_str(), 1);
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv(std::string(testsupport::markVariable).c_str(), mark.value().c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    SessionBus::announce();
    ASSERT_FALSE(SessionBus::isAnnounced());
    const std::string noBus =
        "Keychain error -25291: No session bus found: DBUS_SESSION_BUS_ADDRESS is not set, and " +
        (session.path() / "runtime" / "bus").string() +
        " is no bus of this user. If your desktop keeps its session bus elsewhere, add DBUS_SESSION_BUS_ADDRESS "
        "to the \"env\" of this server in the MCP client's configuration.";

    StateFixture f;
    f.keychainOverride = secretServiceBackend();
    f.writeConfig(signedInConfig("nobus@example.com"));
    auto state = f.makeState();
    // A bounded wait for the next notice: a keyring that prompts would hold it for ever.
    auto nextToast = [&] {
        waitUntil([&] { return !state->toast().isEmpty(); }, std::chrono::seconds(20));
        const std::string toast = state->toast().toStdString();
        state->showToast(QString());
        return toast;
    };

    state->loadKeychainState();
    EXPECT_EQ(nextToast(), "Couldn't read the app password from the keyring: " + noBus);
    state->deletePassword();
    EXPECT_EQ(nextToast(), "Couldn't remove the app password from the keyring: " + noBus);
    state->setPasswordInput("app-pass-word");
    ASSERT_TRUE(state->save());
    EXPECT_TRUE(waitUntil([&] { return !state->saving(); }, std::chrono::seconds(20)));
    EXPECT_EQ(nextToast(), "Couldn't save: " + noBus);
    EXPECT_EQ(state->passwordInput(), "app-pass-word");
    EXPECT_FALSE(state->hasSavedPassword());
    EXPECT_EQ(mark.running(), "") << "started and left running";
    ::unsetenv(std::string(testsupport::markVariable).c_str());
}

}  // namespace
}  // namespace mossgate::testing
