// The helper with no bus of the user's to be found, on a desktop with an X display, where GLib
// alone would start a bus over X11 (dbus-x11 is installed) or take a runtime folder's `bus` that the
// rule rejects. Whatever is at the runtime folder's `bus`, the keyring is never asked:
// test-connection and the mail tools give the no-bus error, and nothing is started (no process
// carries the helper's mark afterwards).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "cli/CLITestSupport.hpp"
#include "core/JSONValue.hpp"
#include "support/PrivateBus.hpp"
#include "support/PrivateDisplay.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using mossgate::testsupport::PrivateBus;
using mossgate::testsupport::PrivateDisplay;
using mossgate::testsupport::ProcessMark;
namespace fs = std::filesystem;

namespace {

std::string noBusError(const fs::path& runtime) {
    return "Keychain error -25291: No session bus found: DBUS_SESSION_BUS_ADDRESS is not set, and " +
           (runtime / "bus").string() +
           " is no bus of this user. If your desktop keeps its session bus elsewhere, add DBUS_SESSION_BUS_ADDRESS "
           "to the \"env\" of this server in the MCP client's configuration.";
}

class CLINoBus : public ::testing::Test {
  protected:
    void SetUp() override {
        AppConfig config;
        config.email = "probe@icloud.com";
        config.imapHost = "127.0.0.1";
        config.imapPort = 9;  // never reached: the password comes first
        box.store().save(config);
    }

    // The buses of the test's own run unmarked: only what the helper starts carries the mark.
    std::unique_ptr<PrivateBus> startBus(const fs::path& at) const {
        return std::make_unique<PrivateBus>(at, std::vector<std::string>{"PATH=" + std::string(std::getenv("PATH")),
                                                                         "HOME=" + (box.root / "home").string()});
    }

    // The helper's environment: the runtime folder given, the display set, no bus address.
    std::vector<std::string> environment(const fs::path& runtime) const {
        return {"PATH=" + std::string(std::getenv("PATH")),
                "HOME=" + (box.root / "home").string(),
                "XDG_CONFIG_HOME=" + (box.root / "config").string(),
                "XDG_RUNTIME_DIR=" + runtime.string(),
                "DISPLAY=" + display.name(),
                mark.entry()};
    }

    ChildResult cli(const fs::path& runtime, const std::vector<std::string>& args, const std::string& input = "",
                    const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{MOSSGATE_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = environment(runtime);
        env.insert(env.end(), extra.begin(), extra.end());
        Child child = startChild(argv, env);
        return finishChild(child, input, std::chrono::seconds(60));
    }

    CLISandbox box;
    PrivateDisplay display;
    ProcessMark mark;
};

TEST_F(CLINoBus, TestConnectionGivesTheNoBusErrorWhateverIsAtTheRuntimeFolder) {
    struct Case {
        const char* what;
        mode_t mode;
        std::function<void(const fs::path& busPath)> place;
    };
    // A bus in a folder of its own that no one else can write: taken, were it at the runtime folder.
    fs::create_directory(box.root / "elsewhere");
    ::chmod((box.root / "elsewhere").c_str(), 0700);
    const auto realBus = startBus(box.root / "elsewhere" / "bus");
    std::unique_ptr<PrivateBus> openBus;
    const Case cases[] = {
        {"nothing", 0700, [](const fs::path&) {}},
        {"a bus in a folder anyone can write", 0777, [&](const fs::path& at) { openBus = startBus(at); }},
        {"a link to a bus", 0700, [&](const fs::path& at) { fs::create_symlink(box.root / "elsewhere" / "bus", at); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path runtime = box.root / ("runtime-" + std::to_string(n++));
        fs::create_directory(runtime);
        ::chmod(runtime.c_str(), c.mode);
        c.place(runtime / "bus");
        const std::string before = box.configText();
        const ChildResult r = cli(runtime, {"test-connection"});
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, noBusError(runtime) + "\n") << c.what;
        EXPECT_EQ(box.configText(), before) << c.what;
        EXPECT_EQ(mark.running(), "") << c.what << ": started and left running";
        mark.endAll();
    }
}

TEST_F(CLINoBus, AMailToolGivesTheNoBusError) {
    const fs::path runtime = box.root / "runtime";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    const ChildResult r =
        cli(runtime, {"serve"},
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_inbox","arguments":{}}})"
            "\n");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    const JSONValue reply = JSONValue::parse(r.out.substr(0, r.out.find('\n')));
    const std::optional<JSONValue> result = reply["result"];
    ASSERT_TRUE(result) << r.out;
    EXPECT_EQ((*result)["isError"], JSONValue(true));
    const std::optional<JSONValue> structured = (*result)["structuredContent"];
    ASSERT_TRUE(structured) << r.out;
    const std::optional<JSONValue> error = (*structured)["error"];
    ASSERT_TRUE(error) << r.out;
    EXPECT_EQ(error->stringValue(), noBusError(runtime));
    EXPECT_EQ(mark.running(), "") << "started and left running";
}

// An address set by whoever started the helper is taken as it is, even with nothing at the runtime
// folder; the keyring's answer there is shown, as the keyring gave it.
TEST_F(CLINoBus, AnAnnouncedBusIsTakenAndTheKeyringsErrorShown) {
    fs::create_directory(box.root / "elsewhere");
    ::chmod((box.root / "elsewhere").c_str(), 0700);
    const auto announced = startBus(box.root / "elsewhere" / "bus");
    const fs::path runtime = box.root / "runtime";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    const ChildResult r = cli(runtime, {"test-connection"}, "", {"DBUS_SESSION_BUS_ADDRESS=" + announced->address()});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Keychain error -25291: The name org.freedesktop.secrets was not provided by any .service files\n");
    EXPECT_EQ(mark.running(), "") << "started and left running";
}

}  // namespace
