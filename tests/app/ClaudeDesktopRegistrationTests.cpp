// Registration with AI clients: the merge into Claude Desktop's file (kept members and values,
// refusals that leave the file alone, links and modes), the copied texts (the block equal to
// print-config's, the Claude Code command escaped for a shell), the helper path, the restart
// paths over a stand-in process control, and the web pages.
#include <sys/stat.h>

#include <QFile>
#include <cstdio>

#include "app/AppStateTestSupport.hpp"
#include "app/ClaudeDesktopConfigFile.hpp"
#include "core/JSONValue.hpp"

namespace mossgate::testing {
namespace {

using Quit = DesktopClientControl::QuitResult;

// Fixture shared by the registration tests. Each test gets a fresh StateFixture whose helper path
// is set to `helper`, so expected JSON and commands can be written as literal text around it.
struct Registration : ::testing::Test {
    // Gives the temporary folder, the settings, the client's config file path and the recording
    // desktop and client objects that makeState wires into each state.
    StateFixture f;
    // A helper path with nothing a shell or JSON would treat specially.
    const std::string helper = "/opt/mossgate/bin/mossgate-cli";

    // Set before any makeState call, so every state built in a test uses this helper path.
    Registration() { f.settings.cliHelperPath = helper; }

    // Reports whether the state's log holds an entry whose message matches exactly.
    bool logged(const AppState& state, const std::string& message) {
        // The condition never holds, so this just lets the event loop run for the full 20 ms. Work
        // queued by the state then has time to run before the log is read.
        waitUntil([] { return false; }, std::chrono::milliseconds(20));
        for (const LogEntry& e : state.logs()->entries())
            if (e.message == message) return true;
        return false;
    }
};

// No folder and no file exist at first. Setup must create both and write a file holding only the
// server map with this one entry. The result is compared parsed, so layout and key order do not
// matter.
TEST_F(Registration, WithoutAFileCreatesTheFolderAndAFileWithOnlyTheEntry) {
    auto state = f.makeState();
    ASSERT_FALSE(state->claudeDesktopConfigured());
    state->setupClaudeDesktop();
    // ASSERT, because every later check reads the file.
    ASSERT_TRUE(fs::exists(f.claudeFile()));
    EXPECT_EQ(
        JSONValue::parse(readFile(f.claudeFile())),
        JSONValue::parse(R"({"mcpServers": {"mossgate-mcp": {"args": ["serve"], "command": ")" + helper + R"("}}})"));
    EXPECT_TRUE(state->claudeDesktopConfigured());
    EXPECT_EQ(state->toast(), "Connected to Claude Desktop. Please restart Claude Desktop.");
    EXPECT_TRUE(logged(*state, "Installed into Claude Desktop config"));
}

// The user's file holds values that a careless round trip would change. These include 2^53+1, the
// 64-bit signed extremes, the smallest positive double, a NUL escape and another server with its
// own env.
TEST_F(Registration, KeepsEveryOtherMemberAndValueAndReplacesOnlyItsOwnEntry) {
    const std::string before = R"({
  "globalShortcut": "Ctrl+Space",
  "exact": 9007199254740993,
  "largest": 9223372036854775807,
  "smallest": -9223372036854775808,
  "fraction": 0.1,
  "tiny": 5e-324,
  "nested": {"list": [1, 2.5, null, true, "a/b", "\u00e9\u0000"], "empty": {}},
  "mcpServers": {
    "other": {"command": "/usr/bin/other", "args": ["--x"], "env": {"TOKEN": "t"}},
    "mossgate-mcp": {"command": "/old/path", "args": ["old"], "env": {"stale": "1"}}
  }
})";
    writeFile(f.claudeFile(), before);
    auto state = f.makeState();
    EXPECT_TRUE(state->claudeDesktopConfigured());  // listed, whatever its path
    state->setupClaudeDesktop();

    const std::string text = readFile(f.claudeFile());
    const JSONValue after = JSONValue::parse(text);
    const JSONValue original = JSONValue::parse(before);
    // Every top-level member except the server map must come back equal, compared one by one so a
    // failure names the key.
    for (const auto& [key, value] : *original.objectValue()) {
        if (key == "mcpServers") continue;
        EXPECT_EQ((*after[key]), value) << key;  // same kind too: integers stay integers
    }
    // The other server's entry is left exactly as it was.
    EXPECT_EQ(*(*after["mcpServers"])["other"], *(*original["mcpServers"])["other"]);
    // The entry is ours, but what its "env" holds besides our own variable is the user's.
    EXPECT_EQ(*(*after["mcpServers"])["mossgate-mcp"],
              JSONValue::parse(R"({"args": ["serve"], "command": ")" + helper + R"(", "env": {"stale": "1"}})"));
    // No top-level member was added or dropped.
    EXPECT_EQ(after.objectValue()->size(), original.objectValue()->size());
    // Integers beyond a double's exact range are written digit for digit.
    EXPECT_NE(text.find("9007199254740993"), std::string::npos);
    EXPECT_NE(text.find("-9223372036854775808"), std::string::npos);
}

// One refused file. `name` becomes the test-name suffix, and `text` is written byte for byte as
// the file.
struct RefusedCase {
    const char* name;
    std::string text;
};

// Derives from Registration to reuse its fixture and `logged`.
class RefusedFile : public Registration, public ::testing::WithParamInterface<RefusedCase> {};

// For every refused text, the file keeps its exact bytes and the status reads unregistered. The
// user sees the failure toast and the log gets the failure line.
TEST_P(RefusedFile, IsLeftUntouchedAndTheSetupFails) {
    writeFile(f.claudeFile(), GetParam().text);
    auto state = f.makeState();
    state->setupClaudeDesktop();
    EXPECT_EQ(readFile(f.claudeFile()), GetParam().text);
    EXPECT_FALSE(state->claudeDesktopConfigured());
    EXPECT_EQ(state->toast(), "Couldn't connect. Make sure Claude Desktop is installed.");
    EXPECT_TRUE(logged(*state, "Claude Desktop install failed"));
    // Nothing was left behind beside it either.
    int files = 0;
    // Counts every entry in the folder. Exactly one, the original file, means no temporary or
    // backup file was left beside it.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.claudeFile().parent_path())) ++files;
    EXPECT_EQ(files, 1);
}

// Cases are top levels that are not objects, cut-off or empty input, and a server map that is
// text, a number or an array. They also cover integers just past the 64-bit unsigned and signed
// ranges, and a lone 0xFF byte, which is never valid UTF-8.
INSTANTIATE_TEST_SUITE_P(Table, RefusedFile,
                         ::testing::Values(RefusedCase{"EmptyArray", "[]"}, RefusedCase{"NotJSON", "{\"mcpServers\": "},
                                           RefusedCase{"Empty", ""}, RefusedCase{"Text", "\"just text\""},
                                           RefusedCase{"ServersText", R"({"mcpServers": "text", "keep": 1})"},
                                           RefusedCase{"ServersNumber", R"({"mcpServers": 42})"},
                                           RefusedCase{"ServersArray", R"({"mcpServers": [{"mossgate-mcp": {}}]})"},
                                           // Would come back rounded: 2^64 is beyond every integer the tree holds.
                                           RefusedCase{"IntegerBeyond64Bits",
                                                       R"({"id": 18446744073709551616, "mcpServers": {}})"},
                                           RefusedCase{"NegativeBeyond64Bits", R"({"id": -9223372036854775809})"},
                                           RefusedCase{"InvalidUTF8", "{\"name\": \"\xff\"}"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Digits inside strings stay strings. The escaped quote must not end the string early, or the
// digits after it would be read as a number too large to keep and the file refused.
TEST_F(Registration, ANumberInsideAStringIsNoNumber) {
    writeFile(f.claudeFile(), R"({"id": "18446744073709551616", "escaped": "a\"99999999999999999999"})");
    auto state = f.makeState();
    state->setupClaudeDesktop();
    EXPECT_TRUE(state->claudeDesktopConfigured());
    // The value is read back as text, digit for digit.
    EXPECT_EQ((*JSONValue::parse(readFile(f.claudeFile()))["id"]).stringValue(), "18446744073709551616");
}

// Registering again keeps what the user added to the entry's "env" (a bus address, say) and sets or
// removes only XDG_CONFIG_HOME; an "env" left empty goes, so the default case is the plain entry.
TEST_F(Registration, RegisteringAgainKeepsTheUsersOwnEnvironment) {
    // Resolved, so the folder text equals what the state derives from its configuration folder.
    const fs::path elsewhere = fs::canonical(f.dir.path()) / "settings";
    struct Case {
        const char* name;
        std::string env;  // the old entry's
        std::optional<fs::path> configHome;
        std::string expectedEnv;  // "" for none
    };
    // With the default folder, XDG_CONFIG_HOME is removed and other variables stay. With another
    // folder, it is set to that folder, the parent of the app's own folder. An env left empty, or
    // null, is dropped.
    const std::vector<Case> cases = {
        {"bus, default folder", R"({"DBUS_SESSION_BUS_ADDRESS": "unix:path=/run/b", "XDG_CONFIG_HOME": "/old"})",
         std::nullopt, R"({"DBUS_SESSION_BUS_ADDRESS": "unix:path=/run/b"})"},
        {"bus, other folder", R"({"DBUS_SESSION_BUS_ADDRESS": "unix:path=/run/b"})", elsewhere,
         R"({"DBUS_SESSION_BUS_ADDRESS": "unix:path=/run/b", "XDG_CONFIG_HOME": ")" + elsewhere.string() + "\"}"},
        {"only ours, default folder", R"({"XDG_CONFIG_HOME": "/old"})", std::nullopt, ""},
        {"only ours, other folder", R"({"XDG_CONFIG_HOME": "/old"})", elsewhere,
         R"({"XDG_CONFIG_HOME": ")" + elsewhere.string() + "\"}"},
        {"empty", "{}", std::nullopt, ""},
        {"null", "null", std::nullopt, ""},
        // Not ours to judge: kept as they are.
        {"values that are no text", R"({"N": 1, "O": {"x": true}, "XDG_CONFIG_HOME": 2})", std::nullopt,
         R"({"N": 1, "O": {"x": true}})"},
    };
    // Each case rewrites the file and builds a new state, so no case sees another's result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // configFolder is the app's folder inside the config home. nullopt leaves the fixture's
        // default place.
        f.configFolder = c.configHome ? std::optional(*c.configHome / "com.brackwell.mossgate") : std::nullopt;
        writeFile(f.claudeFile(),
                  R"({"mcpServers": {"mossgate-mcp": {"command": "/old", "args": [], "env": )" + c.env + "}}}");
        auto state = f.makeState();
        state->setupClaudeDesktop();
        EXPECT_TRUE(state->claudeDesktopConfigured());
        // The expected entry is built as a JSONValue, so prettyString gives the same key order and
        // layout the state writes.
        JSONValue::Object entry{{"args", JSONValue::strings({"serve"})}, {"command", helper}};
        if (!c.expectedEnv.empty()) entry.emplace("env", JSONValue::parse(c.expectedEnv));
        const JSONValue expected = JSONValue::Object{{"mcpServers", JSONValue::Object{{"mossgate-mcp", entry}}}};
        // Byte for byte what a first registration writes.
        EXPECT_EQ(readFile(f.claudeFile()), expected.prettyString());
    }
}

// The user's variables in a form that nothing can be merged into: the file is left as it is.
TEST_F(Registration, AnEnvThatIsNoObjectIsLeftAlone) {
    // The env is given as a string, an array and a number, none of them objects.
    for (const std::string env : {R"("A=1")", R"(["A=1"])", "5"}) {
        SCOPED_TRACE(env);
        const std::string before = R"({"mcpServers": {"mossgate-mcp": {"command": "/old", "env": )" + env + "}}}";
        writeFile(f.claudeFile(), before);
        auto state = f.makeState();
        state->setupClaudeDesktop();
        // Byte-identical, so no partial merge happened.
        EXPECT_EQ(readFile(f.claudeFile()), before);
        EXPECT_EQ(state->toast(), "Couldn't connect. Make sure Claude Desktop is installed.");
        EXPECT_TRUE(logged(*state, "Claude Desktop install failed"));
    }
}

// The client's config path is a symlink into another folder. The new content must land in the
// target, and the link must still point there afterwards.
TEST_F(Registration, ALinkedFileIsReplacedWhereItLivesAndTheLinkStays) {
    const fs::path real = f.dir.path() / "dotfiles" / "claude.json";
    writeFile(real, R"({"theme": "dark"})");
    fs::create_directories(f.claudeFile().parent_path());
    fs::create_symlink(real, f.claudeFile());
    auto state = f.makeState();
    state->setupClaudeDesktop();
    // symlink_status does not follow the link, so this checks the link itself survived rather than
    // being replaced by a regular file.
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(f.claudeFile())));
    EXPECT_EQ(fs::read_symlink(f.claudeFile()), real);
    const JSONValue after = JSONValue::parse(readFile(real));
    EXPECT_EQ((*after["theme"]).stringValue(), "dark");
    EXPECT_TRUE((*after["mcpServers"])["mossgate-mcp"]);
}

// A link whose target is missing is refused, not followed. Setup must not create the target file.
TEST_F(Registration, ADanglingLinkIsRefused) {
    fs::create_directories(f.claudeFile().parent_path());
    fs::create_symlink(f.dir.path() / "missing.json", f.claudeFile());
    auto state = f.makeState();
    state->setupClaudeDesktop();
    EXPECT_FALSE(state->claudeDesktopConfigured());
    EXPECT_FALSE(fs::exists(f.dir.path() / "missing.json"));
}

// For each mode, the rewritten file keeps exactly the permission bits it had. For example, 0640
// stays 0640 and does not become the process's default mode.
TEST_F(Registration, KeepsThePermissionBits) {
    for (mode_t mode : {0600, 0640, 0644}) {
        writeFile(f.claudeFile(), "{}");
        ASSERT_EQ(::chmod(f.claudeFile().c_str(), mode), 0);
        auto state = f.makeState();
        state->setupClaudeDesktop();
        struct stat info {};
        ASSERT_EQ(::stat(f.claudeFile().c_str(), &info), 0);
        // 07777 masks off the file-type bits from st_mode, leaving the permission, setuid, setgid
        // and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_TRUE(state->claudeDesktopConfigured());
    }
}

TEST_F(Registration, AnUnreadableFileIsLeftAlone) {
    // Root reads the file whatever its mode, so the unreadable case cannot happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    writeFile(f.claudeFile(), R"({"keep": true})");
    ::chmod(f.claudeFile().c_str(), 0200);
    // The file is write-only for its owner. A setup that wrote without first reading would drop
    // the user's "keep" member.
    auto state = f.makeState();
    state->setupClaudeDesktop();
    ::chmod(f.claudeFile().c_str(), 0600);
    // Permission restored just above, so the test can read the bytes back.
    EXPECT_EQ(readFile(f.claudeFile()), R"({"keep": true})");
    EXPECT_FALSE(state->claudeDesktopConfigured());
}

TEST_F(Registration, AFolderThatCannotBeMadeFails) {
    // A regular file occupies the folder's path, so creating the folder fails.
    writeFile(f.claudeFile().parent_path(), "a file where the folder belongs");
    auto state = f.makeState();
    state->setupClaudeDesktop();
    EXPECT_FALSE(state->claudeDesktopConfigured());
    EXPECT_EQ(state->toast(), "Couldn't connect. Make sure Claude Desktop is installed.");
}

// listsServer is true only for an object whose "mcpServers" is an object with our key. The entry's
// value does not matter, and even null counts. Unparsable or empty text reads as false.
TEST(RegistrationStatus, ReadsAsRegisteredOnlyForAServerMapListingUs) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"mcpServers": {"mossgate-mcp": null}})", true},
        {R"({"mcpServers": {"mossgate-mcp": {"command": "/else"}}})", true},
        {R"({"mcpServers": {"other": {}}})", false},
        {R"({"mcpServers": []})", false},
        {R"({"mossgate-mcp": {}})", false},
        {R"([])", false},
        {"{", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ClaudeDesktopConfigFile::listsServer(text), expected) << text;
}

// The texts that are copied

// What print-config prints, with its own path in place of `path`, run with `environment` ("env"'s
// arguments: -u NAME to unset, NAME=value to set).
std::string printConfigWith(const std::string& path, const std::string& environment) {
    // Runs the built helper's print-config under `env` with the given variables. Stderr is
    // dropped, and all of stdout is read.
    std::FILE* pipe = ::popen(("env " + environment + " " MOSSGATE_CLI_PATH " print-config 2>/dev/null").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // The helper must exit with status 0.
    EXPECT_EQ(::pclose(pipe), 0);
    // The helper puts its own path in "command". Replacing its first occurrence with `path` makes
    // the output comparable to the state's block, which uses the configured helper path.
    const std::string own = *(*(*(*JSONValue::parse(out)["mcpServers"])["mossgate-mcp"])["command"]).stringValue();
    const std::size_t at = out.find(own);
    EXPECT_NE(at, std::string::npos);
    out.replace(at, own.size(), path);
    return out;
}

// The app and the helper in one HOME, the configuration folder in the default place or elsewhere
// (XDG_CONFIG_HOME): the entry written into Claude Desktop's file, the copied block and print-config
// carry the folder exactly when it is not the default, since clients start the helper without it.
TEST_F(Registration, TheBlocksCarryTheConfigurationFolderOnlyWhenItIsNotTheDefault) {
    // HOME points into the temporary folder, so the default config home (~/.config) lies inside
    // it.
    const fs::path home = f.dir.path() / "home";
    // HOME is saved so it can be restored at the end of the test.
    const char* savedHome = std::getenv("HOME");
    const std::string restoreHome = savedHome ? savedHome : "";
    ::setenv("HOME", home.c_str(), 1);
    struct Case {
        const char* name;
        fs::path configHome;
        std::string environment;  // print-config's
        bool passed;
    };
    // Cases: variable unset, default folder named explicitly, and a relative value (ignored, as
    // the XDG base directory rules require, so the default applies). Only a truly different folder
    // is passed on.
    const std::vector<Case> cases = {
        {"default", home / ".config", "-u XDG_CONFIG_HOME HOME=" + home.string(), false},
        {"default, named", home / ".config",
         "HOME=" + home.string() + " XDG_CONFIG_HOME=" + (home / ".config").string(), false},
        {"relative", home / ".config", "HOME=" + home.string() + " XDG_CONFIG_HOME=relative/config", false},
        {"elsewhere", f.dir.path() / "settings",
         "HOME=" + home.string() + " XDG_CONFIG_HOME=" + (f.dir.path() / "settings").string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The app's own folder sits inside the config home.
        f.configFolder = c.configHome / "com.brackwell.mossgate";
        // Removed so each case is a first registration.
        fs::remove(f.claudeFile());
        JSONValue::Object entry{{"args", JSONValue::strings({"serve"})}, {"command", helper}};
        // The env member appears only when the folder is not the default.
        if (c.passed) entry.emplace("env", JSONValue::Object{{"XDG_CONFIG_HOME", c.configHome.string()}});

        auto state = f.makeState();
        state->setupClaudeDesktop();
        // Compared in the pretty form (keys sorted), so that a failure shows both texts.
        EXPECT_EQ((*(*JSONValue::parse(readFile(f.claudeFile()))["mcpServers"])["mossgate-mcp"]).prettyString(),
                  JSONValue(entry).prettyString());
        EXPECT_EQ(
            state->mcpConfigJSON().toStdString(),
            JSONValue(JSONValue::Object{{"mcpServers", JSONValue::Object{{"mossgate-mcp", entry}}}}).prettyString());
        // print-config prints the same block with a trailing newline.
        EXPECT_EQ(state->mcpConfigJSON().toStdString() + "\n", printConfigWith(helper, c.environment));
        state->copyMCPConfig();
        // ASSERT so that `back()` below is never called on an empty list.
        ASSERT_FALSE(f.desktop->copied.empty());
        EXPECT_EQ(f.desktop->copied.back(), state->mcpConfigJSON().toStdString());
        EXPECT_EQ(state->toast(), "Copied the connection config.");
    }
    // Puts HOME back, or unsets it if it was unset before the test.
    savedHome ? ::setenv("HOME", restoreHome.c_str(), 1) : ::unsetenv("HOME");
}

// A folder name that is not UTF-8 cannot go into JSON, onto the clipboard or into a command line as
// it is; any stand-in would name another folder. Nothing is written or copied, and the app says why.
TEST_F(Registration, AFolderWhoseNameIsNotUTF8IsNamedNowhere) {
    // The folder name ends in the single byte 0xE9, which is not valid UTF-8 on its own.
    const fs::path home = fs::canonical(f.dir.path()) / "caf\xE9";
    f.configFolder = home / "com.brackwell.mossgate";
    const std::string before = R"({"mcpServers": {"other": {"command": "/usr/bin/other"}}})";
    writeFile(f.claudeFile(), before);
    // The notice shows the valid part of the path as text, then the bad byte written as the four
    // characters \xE9.
    const QString notice = "The settings folder's name isn't valid UTF-8, so AI clients can't be told where it is: " +
                           QString::fromStdString((fs::canonical(f.dir.path()) / "caf").string()) +
                           "\\xE9. Start Mossgate with XDG_CONFIG_HOME naming a folder whose name is valid UTF-8.";
    auto state = f.makeState();
    state->setupClaudeDesktop();
    // The file is untouched, even though it held a valid server map.
    EXPECT_EQ(readFile(f.claudeFile()), before);
    EXPECT_FALSE(state->claudeDesktopConfigured());
    EXPECT_EQ(state->toast(), notice);
    EXPECT_TRUE(logged(*state, "Claude Desktop install failed"));
    state->copyMCPConfig();
    EXPECT_EQ(state->toast(), notice);
    state->copyClaudeCodeCommand();
    EXPECT_EQ(state->toast(), notice);
    // Neither copy reached the clipboard.
    EXPECT_TRUE(f.desktop->copied.empty());
    // The connect screen shows it in place of the command.
    EXPECT_EQ(state->claudeCodeCommand(), notice);
    EXPECT_EQ(state->mcpConfigJSON(), notice);
}

TEST(RegistrationHelperPath, UsesTheHelperBesideTheProgramElseTheInstalledOne) {
    // With no cliHelperPath setting, the state looks for a helper beside the test program first,
    // then falls back to the installed path. The first assert makes sure no file beside the
    // program is found.
    StateFixture f;  // no path setting: the real rule
    const QString beside = QCoreApplication::applicationDirPath() + "/mossgate-cli";
    ASSERT_FALSE(QFile::exists(beside));
    auto state = f.makeState();
    // MOSSGATE_INSTALL_BINDIR is a compile definition for the install folder.
    const QString installed = QStringLiteral(MOSSGATE_INSTALL_BINDIR "/mossgate-cli");
    EXPECT_EQ(state->cliHelperPath(), installed);
    EXPECT_TRUE(state->claudeCodeCommand().contains(installed));
    EXPECT_TRUE(state->mcpConfigJSON().contains(installed));
    state->setupClaudeDesktop();
    EXPECT_NE(readFile(f.claudeFile()).find(installed.toStdString()), std::string::npos);

    // An empty file beside the program is enough to be chosen. The same state now reports it, so
    // the path is looked up on each call rather than fixed at construction.
    writeFile(beside.toStdString(), "");
    EXPECT_EQ(state->cliHelperPath(), beside);
    // Removed so later tests find no helper beside the program.
    QFile::remove(beside);
}

// One helper path (`path`) and the exact text the command shows for it (`shown`).
struct CommandCase {
    const char* name;
    std::string path;
    std::string shown;
};

// Pasted into a shell, the arguments `claude` gets, one per line: from a script, and from an
// interactive bash reading the line as typed (history expansion on).
void expectArgumentsThroughShells(const std::string& command, const std::string& arguments) {
    TempDir dir;
    // The script defines a shell function `claude` that prints each argument on its own line, then
    // runs the command. The shell's own parsing is what gets checked.
    writeFile(dir.path() / "run.sh", "claude() { printf '%s\\n' \"$@\"; }\n" + command + "\n");
    // The script path is single-quoted for the outer shell.
    const std::string script = "'" + (dir.path() / "run.sh").string() + "'";
    // Two readings: a plain `sh` running the file, and an interactive bash reading it from stdin,
    // where `!` triggers history expansion. HOME and HISTFILE keep the user's rc files and history
    // out, and stderr (prompts) is dropped.
    for (const std::string& shell :
         {"sh " + script,
          "HOME=/nonexistent HISTFILE=/dev/null bash --norc --noprofile -i <" + script + " 2>/dev/null"}) {
        std::FILE* pipe = ::popen(shell.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
        EXPECT_EQ(out, arguments) << shell;
    }
}

class ClaudeCodeCommand : public ::testing::TestWithParam<CommandCase> {};

// The command has a fixed shape and is copied as shown. Both shells must recover the exact helper
// path as one argument.
TEST_P(ClaudeCodeCommand, EscapesWhatAShellWouldReadInsideQuotes) {
    const CommandCase& c = GetParam();
    StateFixture f;
    f.settings.cliHelperPath = c.path;
    auto state = f.makeState();
    const std::string command = state->claudeCodeCommand().toStdString();
    EXPECT_EQ(command, "claude mcp add mossgate-mcp -- " + c.shown + " serve");
    state->copyClaudeCodeCommand();
    ASSERT_EQ(f.desktop->copied.size(), 1u);
    EXPECT_EQ(f.desktop->copied.back(), command);
    EXPECT_EQ(state->toast(), "Command copied. Paste it into your terminal and run it.");
    expectArgumentsThroughShells(command, "mcp\nadd\nmossgate-mcp\n--\n" + c.path + "\nserve\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClaudeCodeCommand,
    ::testing::Values(CommandCase{"Plain", "/usr/bin/mossgate-cli", "\"/usr/bin/mossgate-cli\""},
                      CommandCase{"Spaces", "/home/me/My Apps/mossgate-cli", "\"/home/me/My Apps/mossgate-cli\""},
                      CommandCase{"Quote", "/a\"b/mossgate-cli", "\"/a\\\"b/mossgate-cli\""},
                      CommandCase{"Dollar", "/a$HOME/mossgate-cli", "\"/a\\$HOME/mossgate-cli\""},
                      CommandCase{"Backtick", "/a`id`/mossgate-cli", "\"/a\\`id\\`/mossgate-cli\""},
                      CommandCase{"Backslash", "/a\\b/mossgate-cli", "\"/a\\\\b/mossgate-cli\""},
                      CommandCase{"SingleQuote", "/it's/mossgate-cli", "\"/it's/mossgate-cli\""},
                      CommandCase{"Bang", "/a!b/mossgate-cli", "'/a!b/mossgate-cli'"},
                      CommandCase{"SingleQuoteAndBang", "/it's!/mossgate-cli", "'/it'\\''s!/mossgate-cli'"},
                      CommandCase{"BangAndDollar", "/a!$HOME\"/mossgate-cli", "'/a!$HOME\"/mossgate-cli'"}),
    [](const auto& info) { return std::string(info.param.name); });

// A configuration folder other than the default travels in the command as it does in the block,
// after the server's name (Claude Code's -e takes every word up to the next option or "--"), and
// quoted as the helper path is.
struct FolderCase {
    const char* name;
    std::string part;    // the folder's last part
    std::string quoted;  // the whole folder as the command shows it, "{dir}" for the test's own folder
};

class ClaudeCodeCommandWithAFolder : public ::testing::TestWithParam<FolderCase> {};

// A non-default config folder adds -e XDG_CONFIG_HOME=folder before "--", quoted by the same rules
// as the helper path.
TEST_P(ClaudeCodeCommandWithAFolder, GivesTheHelperTheSameFolder) {
    const FolderCase& c = GetParam();
    StateFixture f;
    f.settings.cliHelperPath = "/usr/bin/mossgate-cli";
    // Resolved, so {dir} matches the folder text the state builds.
    const std::string dir = fs::canonical(f.dir.path()).string();
    const fs::path folder = dir + "/" + c.part;
    f.configFolder = folder / "com.brackwell.mossgate";
    auto state = f.makeState();
    const std::string command = state->claudeCodeCommand().toStdString();
    std::string quoted = c.quoted;
    // Replaces the five characters "{dir}" with the test's folder.
    quoted.replace(quoted.find("{dir}"), 5, dir);
    EXPECT_EQ(command,
              "claude mcp add mossgate-mcp -e XDG_CONFIG_HOME=" + quoted + " -- \"/usr/bin/mossgate-cli\" serve");
    state->copyClaudeCodeCommand();
    ASSERT_EQ(f.desktop->copied.size(), 1u);
    EXPECT_EQ(f.desktop->copied.back(), command);
    // The shell must see "-e" and "XDG_CONFIG_HOME=<folder>" as separate arguments. The folder is
    // the parent of the app's own folder.
    expectArgumentsThroughShells(command, "mcp\nadd\nmossgate-mcp\n-e\nXDG_CONFIG_HOME=" + folder.string() +
                                              "\n--\n/usr/bin/mossgate-cli\nserve\n");
}

// The same quoting cases as the helper path, applied to the folder's last part.
INSTANTIATE_TEST_SUITE_P(Table, ClaudeCodeCommandWithAFolder,
                         ::testing::Values(FolderCase{"Plain", "settings", "\"{dir}/settings\""},
                                           FolderCase{"Spaces", "My Settings", "\"{dir}/My Settings\""},
                                           FolderCase{"Quote", "a\"b", "\"{dir}/a\\\"b\""},
                                           FolderCase{"Dollar", "a$HOME", "\"{dir}/a\\$HOME\""},
                                           FolderCase{"Backtick", "a`id`", "\"{dir}/a\\`id\\`\""},
                                           FolderCase{"Backslash", "a\\b", "\"{dir}/a\\\\b\""},
                                           FolderCase{"Bang", "a!b", "'{dir}/a!b'"},
                                           FolderCase{"SingleQuoteAndBang", "it's!$x", "'{dir}/it'\\''s!$x'"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Restarting Claude Desktop

struct RestartCase {
    // Client behaviour to arrange (installed, what quitting returns, whether launching works), and
    // the quit and launch counts and toast expected.
    const char* name;
    bool installed;
    Quit quit;
    bool launches;
    int quitRequests;
    int launchAttempts;
    std::string toast;
};

class Restart : public ::testing::TestWithParam<RestartCase> {};

// Restart completes asynchronously, so the test waits for a toast before checking counts.
TEST_P(Restart, ReportsWhatReallyHappened) {
    const RestartCase& c = GetParam();
    StateFixture f;
    f.client->installed = c.installed;
    f.client->quitResult = c.quit;
    f.client->launchSucceeds = c.launches;
    auto state = f.makeState();
    state->restartClaudeDesktop();
    ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); }));
    EXPECT_EQ(state->toast().toStdString(), c.toast);
    EXPECT_EQ(f.client->quitRequests, c.quitRequests);
    EXPECT_EQ(f.client->launches, c.launchAttempts);
}

// When not installed, nothing is asked of the client. If the app is still running after the quit,
// no launch is tried. If it was not running, it is still launched, but the toast says opened
// rather than restarted.
INSTANTIATE_TEST_SUITE_P(
    Table, Restart,
    ::testing::Values(RestartCase{"NotInstalled", false, Quit::quit, true, 0, 0,
                                  "Claude Desktop wasn't found. Please install it first."},
                      RestartCase{"Quits", true, Quit::quit, true, 1, 1, "Restarted Claude Desktop."},
                      RestartCase{"WasNotRunning", true, Quit::notRunning, true, 1, 1, "Opened Claude Desktop."},
                      RestartCase{"DoesNotQuit", true, Quit::stillRunning, true, 1, 0,
                                  "Claude Desktop didn't quit in time. Quit it yourself, then open it again."},
                      RestartCase{"CannotBeOpened", true, Quit::quit, false, 1, 1,
                                  "Couldn't open Claude Desktop. Please open it yourself."}),
    [](const auto& info) { return std::string(info.param.name); });

// Quitting takes 500 ms. A second press during that time must be ignored, and the restarting flag
// must change once to true and once to false.
TEST(RestartTwice, RunsOneRestartAtATime) {
    StateFixture f;
    f.client->quitDelayMilliseconds = 500;
    auto state = f.makeState();
    std::vector<bool> seen;  // what the buttons were told, in order
    QObject::connect(state.get(), &AppState::restartingClaudeDesktopChanged,
                     [&] { seen.push_back(state->restartingClaudeDesktop()); });
    state->restartClaudeDesktop();
    EXPECT_TRUE(state->restartingClaudeDesktop());
    state->restartClaudeDesktop();  // a second press while the first waits
    ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); }));
    EXPECT_FALSE(state->restartingClaudeDesktop());
    // 700 ms is well past the 500 ms quit delay, so a second restart would have shown in the
    // counts.
    spin(std::chrono::milliseconds(700));
    EXPECT_EQ(f.client->quitRequests, 1);
    EXPECT_EQ(f.client->launches, 1);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // Done, it can run again.
    state->restartClaudeDesktop();
    EXPECT_TRUE(waitUntil([&] { return f.client->launches == 2; }));
}

// The toasts follow the language set at the time of the restart.
TEST(RestartInJapanese, UsesTheJapaneseTexts) {
    StateFixture f;
    f.client->quitResult = Quit::stillRunning;
    auto state = f.makeState();
    state->setLanguage(AppLanguage::japanese);
    state->restartClaudeDesktop();
    ASSERT_TRUE(waitUntil([&] { return !state->toast().isEmpty(); }));
    EXPECT_EQ(state->toast(),
              "Claude Desktop が時間内に終了しませんでした。手動で終了してから、もう一度開いてください。");
    f.client->quitResult = Quit::notRunning;
    state->restartClaudeDesktop();
    ASSERT_TRUE(waitUntil([&] { return state->toast() == "Claude Desktop を開きました。"; }));
    f.client->installed = false;
    state->restartClaudeDesktop();
    // No wait: when not installed, the toast is set before restartClaudeDesktop returns.
    EXPECT_EQ(state->toast(), "Claude Desktop が見つかりませんでした。先にインストールしてください。");
    state->setLanguage(AppLanguage::english);
}

// The state is destroyed while the quit is pending. The quit still reaches the client, but no
// launch follows, so the pending step must not act for a state that is gone.
TEST(RestartAfterTheStateIsGone, DoesNothing) {
    StateFixture f;
    f.client->quitDelayMilliseconds = 300;
    auto state = f.makeState();
    state->restartClaudeDesktop();
    state.reset();
    ASSERT_TRUE(waitUntil([&] { return f.client->quitRequests == 1; }));
    // An extra 100 ms after the quit gives any launch time to show.
    spin(std::chrono::milliseconds(100));
    EXPECT_EQ(f.client->launches, 0);
}

// Web pages and the settings folder

TEST(WebPages, OpenTheirSettingsAndTheJapaneseHelpInBothLanguages) {
    // openAppPasswordHelp opens the Japanese help page in either language. The neutral variant
    // opens the English-US page. Pages open in call order.
    StateFixture f;
    auto state = f.makeState();
    state->openAppleIDPage();
    state->openAppPasswordHelp();
    state->setLanguage(AppLanguage::japanese);
    state->openAppPasswordHelp();
    state->setLanguage(AppLanguage::english);
    state->openAppPasswordHelpNeutral();
    state->openClaudeDesktopDownload();
    EXPECT_EQ(f.desktop->opened,
              (std::vector<std::string>{"https://appleid.apple.com/", "https://support.apple.com/ja-jp/102654",
                                        "https://support.apple.com/ja-jp/102654",
                                        "https://support.apple.com/en-us/102654", "https://claude.ai/download"}));
}

// Text with no scheme, and a host containing a space, are not valid addresses, so nothing is
// opened.
TEST(WebPages, AnInvalidAddressDoesNothing) {
    StateFixture f;
    f.settings.appleIDPage = "not an address";
    f.settings.claudeDesktopDownloadPage = "https://exa mple.com/";
    auto state = f.makeState();
    state->openAppleIDPage();
    state->openClaudeDesktopDownload();
    EXPECT_TRUE(f.desktop->opened.empty());
}

// The settings file is revealed in the file manager even before it exists. configFilePath gives
// the same path.
TEST(SettingsFolder, RevealsTheConfigurationFileEvenBeforeItExists) {
    StateFixture f;
    auto state = f.makeState();
    state->openSettingsFolder();
    ASSERT_EQ(f.desktop->revealed.size(), 1u);
    EXPECT_EQ(f.desktop->revealed.front(), f.configDir() / "config.json");
    EXPECT_EQ(state->configFilePath().toStdString(), (f.configDir() / "config.json").string());
}

}  // namespace
}  // namespace mossgate::testing
