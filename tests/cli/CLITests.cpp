// The helper as a user and an AI client meet it: the program run as a child process in a private
// HOME, with its exact output bytes and exit statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/CLITestSupport.hpp"
#include "core/JSONValue.hpp"

using namespace mossgate;
using namespace mossgate::testing;

namespace {

const std::string usage =
    "Mossgate \xE2\x80\x94 CLI helper\n"
    "\n"
    "USAGE:\n"
    "  mossgate-cli <command>\n"
    "\n"
    "COMMANDS:\n"
    "  serve             Run as a stdio MCP server (used by Claude / Cowork).\n"
    "  test-connection   Test the iCloud IMAP login using saved settings.\n"
    "  status            Print safety settings and readiness as JSON.\n"
    "  print-config      Print MCP client config JSON (never prints the password).\n"
    "\n"
    "Settings and the app password are managed by the\n"
    "\"Mossgate\" app and shared with this helper.\n";

std::vector<JSONValue> replyLines(const std::string& out) {
    std::vector<JSONValue> replies;
    std::size_t start = 0;
    for (std::size_t lf; (lf = out.find('\n', start)) != std::string::npos; start = lf + 1)
        replies.push_back(JSONValue::parse(std::string_view(out).substr(start, lf - start)));
    EXPECT_EQ(start, out.size()) << "every reply ends in a line feed";
    return replies;
}

}  // namespace

TEST(CLI, UsageAndExitStatuses) {
    CLISandbox box;
    ChildResult r = box.cli({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
    for (const char* help : {"help", "-h", "--help"}) {
        r = box.cli({help});
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.out, usage) << help;
        EXPECT_EQ(r.err, "") << help;
    }
    for (const char* unknown : {"Serve", "serve-x", "", "--version"}) {
        r = box.cli({unknown});
        EXPECT_EQ(r.status, 2) << unknown;
        EXPECT_EQ(r.out, usage) << unknown;
        EXPECT_EQ(r.err, std::string("Unknown command: ") + unknown + "\n\n");
    }
}

TEST(CLI, PrintConfigNamesTheRealExecutable) {
    CLISandbox box;
    const std::string real = std::filesystem::canonical(MOSSGATE_CLI_PATH).string();
    const std::filesystem::path link = box.root / "link-to-cli";
    std::filesystem::create_symlink(real, link);
    // The configuration folder in the default place (under HOME), where the helper finds it alone.
    const std::vector<std::string> env = childEnvironment({"HOME=" + (box.root / "home").string(), "XDG_CONFIG_HOME="});
    for (const std::string& program : {std::string(MOSSGATE_CLI_PATH), link.string()}) {
        const ChildResult r = runChild({program, "print-config"}, env, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(JSONValue::parse(r.out), JSONValue::parse(R"({"mcpServers":{"mossgate-mcp":{"args":["serve"],
                                                               "command":")" +
                                                            real + "\"}}}"));
        EXPECT_EQ(r.out, JSONValue::parse(r.out).prettyString() + "\n");
        EXPECT_EQ(r.err,
                  "\n# Add the block above to your MCP client config.\n"
                  "# (This output never contains your app password.)\n");
    }
    EXPECT_FALSE(std::filesystem::exists(box.configFile()));
}

// A client starts the helper without XDG_CONFIG_HOME: a folder other than the default must be in the
// block, or the helper would look in ~/.config. The default one, named or not, stays out of it.
TEST(CLI, PrintConfigPassesAConfigurationFolderOtherThanTheDefault) {
    CLISandbox box;  // XDG_CONFIG_HOME is the sandbox's "config", not HOME/.config
    const std::string home = (box.root / "home").string();
    const std::string real = std::filesystem::canonical(MOSSGATE_CLI_PATH).string();
    const std::string plain = R"({"mcpServers":{"mossgate-mcp":{"args":["serve"],"command":")" + real + "\"}}}";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(box.root / "config").string(), R"({"mcpServers":{"mossgate-mcp":{"args":["serve"],"command":")" + real +
                                             R"(","env":{"XDG_CONFIG_HOME":")" + (box.root / "config").string() +
                                             "\"}}}}"},
        {home + "/.config", plain},
        {home + "/.config/", plain},
        {"relative/config", plain},
    };
    for (const auto& [configHome, expected] : cases) {
        const ChildResult r = runChild({MOSSGATE_CLI_PATH, "print-config"},
                                       childEnvironment({"HOME=" + home, "XDG_CONFIG_HOME=" + configHome}), "");
        EXPECT_EQ(r.status, 0) << configHome;
        EXPECT_EQ(r.out, JSONValue::parse(expected).prettyString() + "\n") << configHome;
    }
}

// JSON holds only UTF-8 text: a folder named in another encoding cannot be written into the block,
// and a block naming some other folder in its place would send the helper there.
TEST(CLI, PrintConfigRefusesAConfigurationFolderWhoseNameIsNotUTF8) {
    CLISandbox box;
    const std::string folder = (box.root / "caf\xE9").string();
    const ChildResult r =
        runChild({MOSSGATE_CLI_PATH, "print-config"},
                 childEnvironment({"HOME=" + (box.root / "home").string(), "XDG_CONFIG_HOME=" + folder}), "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "The configuration folder's name is not valid UTF-8, so no client configuration can name it: " +
                         (box.root / "caf").string() +
                         "\\xE9\n"
                         "Set XDG_CONFIG_HOME to a folder whose name is valid UTF-8.\n");
}

// scripts/client-setup.sh, which scripts/run.sh runs in the caller's own environment once its sandbox
// is gone: print-config's block, and the Claude Code line giving the helper the same folder. Pasted
// into a shell, the line hands `claude` the folder and the path unchanged.
TEST(CLI, ClientSetupPrintsTheBlockAndTheClaudeCodeLineOfTheEnvironmentItRunsIn) {
    CLISandbox box;
    const std::string home = (box.root / "home").string();
    const std::string real = std::filesystem::canonical(MOSSGATE_CLI_PATH).string();
    const std::string odd = (std::filesystem::canonical(box.root) / "it's \"a\" $HOME `id` \\ !x").string();
    std::filesystem::create_directories(odd);
    struct Case {
        std::string xdgConfigHome;  // empty: the default folder
        std::string arguments;      // what `claude` gets, one per line
    };
    const std::vector<Case> cases = {
        {"", "mcp\nadd\nmossgate-mcp\n--\n" + real + "\nserve\n"},
        {odd, "mcp\nadd\nmossgate-mcp\n-e\nXDG_CONFIG_HOME=" + odd + "\n--\n" + real + "\nserve\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgConfigHome);
        const std::vector<std::string> env = childEnvironment({"HOME=" + home, "XDG_CONFIG_HOME=" + c.xdgConfigHome});
        const ChildResult block = runChild({MOSSGATE_CLI_PATH, "print-config"}, env, "");
        ASSERT_EQ(block.status, 0);
        const ChildResult r =
            runChild({"/bin/bash", MOSSGATE_SOURCE_DIR "/scripts/client-setup.sh", MOSSGATE_CLI_PATH}, env, "");
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out.substr(0, block.out.size()), block.out);
        const std::string prefix = "For Claude Code:  ";
        const std::string line = r.out.substr(block.out.size());
        ASSERT_EQ(line.substr(0, prefix.size()), prefix);
        ASSERT_EQ(line.back(), '\n');
        const std::string command = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        const std::string script = "claude() { printf '%s\\n' \"$@\"; }\n" + command + "\n";
        EXPECT_EQ(runChild({"/bin/sh", "-c", script}, env, "").out, c.arguments) << command;
        // As typed into an interactive bash, which expands "!" inside double quotes.
        std::vector<std::string> interactive = env;
        interactive.push_back("HISTFILE=/dev/null");
        EXPECT_EQ(runChild({"/bin/bash", "--norc", "--noprofile", "-i"}, interactive, script).out, c.arguments)
            << command;
    }
}

TEST(CLI, StatusWithoutAnAccount) {
    CLISandbox box;
    const ChildResult r = box.cli({"status", "extra", "words"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const JSONValue status = JSONValue::parse(r.out);
    EXPECT_EQ(r.out, status.prettyString() + "\n");
    EXPECT_EQ(status["configured"], JSONValue(false));
    EXPECT_EQ(status["email"], JSONValue());
    EXPECT_EQ(status["mode"], JSONValue("read-only"));
    EXPECT_FALSE(status["lastConnectionTest"]);
}

TEST(CLI, StatusReadsTheSharedConfiguration) {
    CLISandbox box;
    AppConfig config;
    config.email = "someone@example.com";
    config.safety.readOnly = false;
    box.store().save(config);
    const ChildResult r = box.cli({"status"});
    EXPECT_EQ(r.status, 0);
    const JSONValue status = JSONValue::parse(r.out);
    EXPECT_EQ(status["email"], JSONValue("someone@example.com"));
    EXPECT_EQ(status["mode"], JSONValue("write-enabled"));
}

TEST(CLI, TestConnectionWithoutAnAccount) {
    CLISandbox box;
    const ChildResult r = box.cli({"test-connection"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Not configured. Open the app and save your iCloud email + app password.\n");
    EXPECT_FALSE(std::filesystem::exists(box.configFile()));
}

TEST(CLIServe, EndOfInputAtOnce) {
    CLISandbox box;
    const ChildResult r = box.cli({"serve"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// A client may start the helper with some of its standard descriptors closed. The first file the
// helper opens would then take such a descriptor's place: read as its input, or written with its
// replies. A bounded wait, so a helper that never ends fails the test instead of hanging it.
constexpr std::chrono::seconds generous{30};

TEST(CLIServe, ClosedStandardInputEndsAtOnce) {
    CLISandbox box;
    for (const std::vector<int>& closed : {std::vector<int>{0}, std::vector<int>{0, 1, 2}}) {
        SCOPED_TRACE("closed: " + ::testing::PrintToString(closed));
        Child child = startChild({MOSSGATE_CLI_PATH, "serve"}, box.env, closed);
        const ChildResult r = finishChild(child, "", generous);
        EXPECT_FALSE(r.timedOut) << "serve still running after " << generous.count() << " s";
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

namespace {

// What descriptor `fd` of a running child names once something stays there: /dev/null, or a socket
// such as the journal's. The files that the loader opens for a moment before the program runs do
// not count. Empty when neither turns up in time.
std::string settledDescriptor(pid_t pid, int fd) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    for (auto deadline = std::chrono::steady_clock::now() + generous; std::chrono::steady_clock::now() < deadline;) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(link, ec).string();
        if (target == "/dev/null" || target.starts_with("socket:")) return target;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return "";
}

}  // namespace

TEST(CLIServe, ClosedOutputsTakeNoOtherFile) {
    CLISandbox box;
    const std::string ping = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n";
    for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{2}, std::vector<int>{1, 2}}) {
        SCOPED_TRACE("closed: " + ::testing::PrintToString(closed));
        Child child = startChild({MOSSGATE_CLI_PATH, "serve"}, box.env, closed);
        for (int fd : closed) EXPECT_EQ(settledDescriptor(child.pid, fd), "/dev/null") << "descriptor " << fd;
        const ChildResult r = finishChild(child, ping, generous);
        EXPECT_FALSE(r.timedOut) << "serve still running after " << generous.count() << " s";
        EXPECT_EQ(r.status, 0);
        const bool outputOpen = std::find(closed.begin(), closed.end(), 1) == closed.end();
        EXPECT_EQ(r.out, outputOpen ? "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n" : "");
        EXPECT_EQ(r.err, "");
    }
}

// What the SDK client hides: the raw line rules of the stdio server.
TEST(CLIServe, RawLines) {
    CLISandbox box;
    const std::string input =
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"server/discover\"}\n"  // before initialize
        "this is not json\n"
        "{\"jsonrpc\":\"2.0\",\"method\":\"tools/call\",\"params\":{\"name\":\"get_status\"}}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"notifications/initialized\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"tools/call\",\"params\":{}}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"ping\"}\r\n"
        "{\"jsonrpc\":\"2.0\",\"id\":-7,\"method\":\"ping\"}\n"
        "\n"
        "{\"jsonrpc\":\"2.0\",\"id\":\"s-1\",\"method\":\"ping\"}";  // no final line feed
    const ChildResult r = box.cli({"serve"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<JSONValue> replies = replyLines(r.out);
    const std::vector<JSONValue> expected = {
        JSONValue::parse(
            R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found: server/discover"}})"),
        JSONValue::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"),
        JSONValue::parse(
            R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"tools/call requires a 'name'."}})"),
        JSONValue::parse(R"({"jsonrpc":"2.0","id":0,"result":{}})"),
        JSONValue::parse(R"({"jsonrpc":"2.0","id":-7,"result":{}})"),
        JSONValue::parse(R"({"jsonrpc":"2.0","id":"s-1","result":{}})"),
    };
    EXPECT_EQ(replies, expected);
}

TEST(CLIServe, TenMegabyteLine) {
    CLISandbox box;
    const std::string input =
        "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"get_status\",\"arguments\":"
        "{\"pad\":\"" +
        std::string(10 << 20, 'x') + "\"}}}\n{\"id\":2,\"method\":\"ping\"}\n";
    const ChildResult r = box.cli({"serve"}, input);
    EXPECT_EQ(r.status, 0);
    const std::vector<JSONValue> replies = replyLines(r.out);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ((*(*replies[0]["result"])["structuredContent"])["configured"], JSONValue(false));
    EXPECT_EQ(replies[1], JSONValue::parse(R"({"jsonrpc":"2.0","id":2,"result":{}})"));
}
