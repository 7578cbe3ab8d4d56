// Claude Desktop's control on this computer, with real programs in its place (copies of sleep and
// bash under a private desktop entry), and the desktop services on Qt's offscreen platform.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <set>

#include "app/AppStateTestSupport.hpp"
#include "app/AppUnit.hpp"
#include "app/ClaudeDesktopControl.hpp"
#include "app/DesktopEntry.hpp"
#include "app/LinuxDesktopServices.hpp"

namespace mossgate::testing {

// Takes the addresses QDesktopServices would hand to the browser.
class URLCatcher : public QObject {
    Q_OBJECT
  public:
    std::vector<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

namespace {

using Quit = DesktopClientControl::QuitResult;

TEST(DesktopEntryParse, ReadsTheMainGroupOnly) {
    const auto entry = DesktopEntry::parse(
        "# comment\n[Desktop Entry]\nName=Claude\nExec=/opt/Claude/claude "
        "%U\nTryExec=claude\r\nStartupWMClass=Claude\n"
        "[Desktop Action new]\nExec=/elsewhere\nHidden=true\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Claude");
    EXPECT_EQ(entry->exec, "/opt/Claude/claude %U");
    EXPECT_EQ(entry->tryExec, "claude");
    EXPECT_EQ(entry->startupWMClass, "Claude");
    EXPECT_FALSE(entry->hidden);
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nName=No exec\n"));
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nExec=x\n"));
    EXPECT_FALSE(DesktopEntry::parse(""));
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\nExec=x\nHidden=true\n")->hidden);
}

TEST(DesktopEntryParse, SplitsExecIntoWordsWithQuotingUndone) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"claude-desktop %U", {"claude-desktop"}},
        {"/usr/bin/env  FOO=1   claude --flag %f", {"/usr/bin/env", "FOO=1", "claude", "--flag"}},
        {R"("/opt/My Apps/claude" --name "a \"quoted\" word")", {"/opt/My Apps/claude", "--name", "a \"quoted\" word"}},
        {R"("/path/with \\ backslash" 100%%)", {"/path/with \\ backslash", "100%"}},
        {R"(claude "unterminated)", {}},
        {"", {}},
    };
    for (const auto& [exec, words] : cases) {
        DesktopEntry entry;
        entry.exec = exec;
        EXPECT_EQ(entry.commandLine(), words) << exec;
    }
    // The string escapes of a value come off before the quoting rules apply.
    EXPECT_EQ(DesktopEntry::parse("[Desktop Entry]\nExec=\"/a b/c\" x\\sy\n")->commandLine(),
              (std::vector<std::string>{"/a b/c", "x", "y"}));
}

// Since boot, in clock ticks: with the number, a process's identity.
unsigned long long startTimeOf(int pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // The fields after the name, from the third (the state) on; the start time is the 22nd.
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;
    return fields ? std::stoull(field) : 0;
}

// A private application folder with a "Claude Desktop" that is a copy of sleep.
struct FakeClaude : ::testing::Test {
    TempDir dir;
    fs::path applications = dir.path() / "applications";
    fs::path program = dir.path() / "opt" / "fake-claude";
    // Blocks a shell's `read` for as long as a test runs.
    fs::path idle = dir.path() / "idle";
    std::vector<pid_t> children;
    std::vector<fs::path> standIns;  // more programs whose processes go at the end

    FakeClaude() {
        fs::create_directories(applications);
        fs::create_directories(program.parent_path());
        fs::copy_file("/bin/sleep", program);
        ::mkfifo(idle.c_str(), 0600);
        // What a stand-in leaves behind when its parent ends comes back to us, to be ended here.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~FakeClaude() override {
        standIns.push_back(program);
        std::vector<int> left;
        for (const fs::path& standIn : standIns)
            for (int pid : processesRunning(fs::canonical(standIn))) left.push_back(pid);
        for (int pid : left) ::kill(pid, SIGKILL);
        for (int pid : left) ::waitpid(pid, nullptr, 0);
        for (pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    void writeEntry(const std::string& body, const std::string& id = "claude-desktop.desktop") {
        writeFile(applications / id, body);
    }
    // Reads a process's cgroup from a stand-in file where a test gave one.
    ClaudeDesktopControl control(const std::string& id = "claude-desktop.desktop") const {
        const fs::path files = dir.path() / "cgroup";
        return ClaudeDesktopControl(
            id, {applications},
            [files](int pid) {
                const fs::path standIn = files / (std::to_string(pid) + "-" + std::to_string(startTimeOf(pid)));
                return fs::exists(standIn) ? standIn : fs::path("/proc") / std::to_string(pid) / "cgroup";
            },
            {dir.path() / "config/autostart", dir.path() / "xdg/autostart"});
    }
    // As if the process ran in the cgroup `path` (of the unified hierarchy).
    void putInCgroup(int pid, const std::string& path) const {
        writeFile(dir.path() / "cgroup" / (std::to_string(pid) + "-" + std::to_string(startTimeOf(pid))),
                  "1:name=systemd:" + path + "\n0::" + path + "\n");
    }
    // Restarts the client through the app's state, as its button does: the notice it showed once
    // done, empty when none came.
    std::string restartFromTheState() const {
        StateFixture f;
        AppState state(AppState::Dependencies{f.store(), f.keychain(), f.factory(), f.desktop,
                                              std::make_shared<ClaudeDesktopControl>(control()), f.settings});
        state.restartClaudeDesktop();
        waitUntil([&] { return !state.toast().isEmpty(); });
        return state.toast().toStdString();
    }

    // A copy of a system program under the test folder.
    fs::path copyOf(const fs::path& original, const std::string& relative) {
        const fs::path copy = dir.path() / relative;
        fs::create_directories(copy.parent_path());
        fs::copy_file(original, copy);
        standIns.push_back(copy);
        return copy;
    }
    // The program under another name, as a package links it into the path.
    fs::path linkToProgram(const std::string& name) const {
        const fs::path link = dir.path() / "named" / name;
        fs::create_directories(link.parent_path());
        fs::create_symlink(program, link);
        return link;
    }
    // Shell commands that start `n` helpers of the running bash (its own binary), idle meanwhile.
    std::string helpers(int n) const {
        std::string out;
        for (int i = 0; i < n; ++i) out += "\"$BASH\" -c '" + idleCommand() + "' &\n";
        return out;
    }
    std::string idleCommand() const { return "read -t 60 <> \"" + idle.string() + "\""; }
    // The helpers of `standIn` running; by their command, so a shell's fork that has yet to
    // start one does not count.
    std::size_t helpersOf(const fs::path& standIn) const { return runningOf(standIn, {"-c", idleCommand()}); }

    // Runs the program as our child, ignoring SIGTERM when asked (the disposition survives exec).
    pid_t start(bool ignoreTerm, const char* seconds = "30") {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (ignoreTerm) ::signal(SIGTERM, SIG_IGN);
            ::execl(program.c_str(), program.c_str(), seconds, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(pid);
        waitUntil([&] { return !processesRunning(fs::canonical(program), {seconds}).empty(); });
        return pid;
    }

    // A launcher script beside the program, as clients are packaged: `body` after the shebang,
    // with $CLIENT the program.
    fs::path launcher(const std::string& body, const std::string& name = "claude-launcher") {
        const fs::path script = dir.path() / "bin" / name;
        writeFile(script, "#!/bin/sh\nCLIENT='" + program.string() + "'\n" + body);
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    // Runs `argv` as our child with `extra` added to the environment; an entry "NAME_PID=" gets
    // the child's own number, as GIO and systemd give it, unless it already holds one. With
    // `cgroup`, the child moves itself into that cgroup (its folder) before it starts `argv`.
    pid_t spawn(const std::vector<std::string>& argv, std::vector<std::string> extra = {},
                const fs::path& cgroup = {}) {
        std::vector<std::string> environment = extra;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        std::vector<std::size_t> pidSlots;
        for (std::size_t i = 0; i < extra.size(); ++i)
            if (environment[i].ends_with("_PID=")) {
                pidSlots.push_back(i);
                environment[i] += std::string(20, '\0');
            }
        std::vector<char*> args, env;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (std::string& e : environment) env.push_back(e.data());
        env.push_back(nullptr);
        const std::string procs = cgroup.empty() ? std::string() : (cgroup / "cgroup.procs").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only what is safe between fork and exec: digits written into the reserved room.
            char digits[20];
            int n = 0;
            for (pid_t self = ::getpid(); self > 0; self /= 10) digits[n++] = static_cast<char>('0' + self % 10);
            for (std::size_t slot : pidSlots) {
                char* out = env[slot] + std::strlen(env[slot]);
                for (int i = n; i > 0;) *out++ = digits[--i];
            }
            if (!procs.empty()) {
                const int fd = ::open(procs.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0 || ::write(fd, "0", 1) != 1) ::_exit(126);
                ::close(fd);
            }
            ::execve(args[0], args.data(), env.data());
            ::_exit(127);
        }
        children.push_back(pid);
        return pid;
    }

    std::size_t running(const std::vector<std::string>& leading = {}) const {
        return processesRunning(fs::canonical(program), leading).size();
    }
    static std::size_t runningOf(const fs::path& standIn, const std::vector<std::string>& leading = {}) {
        return processesRunning(fs::canonical(standIn), leading).size();
    }
    static bool alive(pid_t child) { return ::waitpid(child, nullptr, WNOHANG) == 0; }
};

TEST_F(FakeClaude, InstalledByItsDesktopEntry) {
    EXPECT_FALSE(control().isInstalled());
    writeEntry("[Desktop Entry]\nType=Application\nExec=" + program.string() + " 30 %U\n");
    EXPECT_TRUE(control().isInstalled());
    EXPECT_EQ(control().executable(), fs::canonical(program));
    writeEntry("[Desktop Entry]\nExec=" + program.string() + "\nHidden=true\n");
    EXPECT_FALSE(control().isInstalled());
    writeEntry("[Desktop Entry]\nExec=x\nTryExec=" + (dir.path() / "missing").string() + "\n");
    EXPECT_FALSE(control().isInstalled());
    EXPECT_FALSE(ClaudeDesktopControl("../claude-desktop.desktop", {applications / "sub"}).isInstalled());
}

TEST_F(FakeClaude, TheFirstFolderWithTheEntryWins) {
    const fs::path user = dir.path() / "user-applications";
    writeFile(user / "claude-desktop.desktop", "[Desktop Entry]\nExec=" + program.string() + "\nHidden=true\n");
    writeEntry("[Desktop Entry]\nExec=" + program.string() + "\n");
    EXPECT_FALSE(ClaudeDesktopControl("claude-desktop.desktop", {user, applications}).isInstalled());
    EXPECT_TRUE(ClaudeDesktopControl("claude-desktop.desktop", {dir.path() / "none", applications}).isInstalled());
}

TEST_F(FakeClaude, LaunchesDetachedQuitsAndReportsWhenNothingRuns) {
    writeEntry("[Desktop Entry]\nExec=\"" + program.string() + "\" 30 %U\n");
    auto c = control();
    EXPECT_EQ(c.quitAndWait(std::chrono::milliseconds(500)), Quit::notRunning);
    ASSERT_TRUE(c.launch());
    ASSERT_TRUE(waitUntil([&] { return processesRunning(fs::canonical(program)).size() == 1; }));
    EXPECT_EQ(c.quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_TRUE(processesRunning(fs::canonical(program)).empty());
}

TEST_F(FakeClaude, OneThatIgnoresTheRequestIsStillRunningAfterTheBound) {
    writeEntry("[Desktop Entry]\nExec=" + program.string() + "\n");
    const pid_t pid = start(true);
    EXPECT_EQ(control().quitAndWait(std::chrono::milliseconds(300)), Quit::stillRunning);
    EXPECT_EQ(::kill(pid, 0), 0);
}

TEST_F(FakeClaude, OnlyItsOwnExecutableIsAsked) {
    writeEntry("[Desktop Entry]\nExec=" + program.string() + "\n");
    // Another sleep of the same user, by the same name elsewhere: left alone.
    const fs::path other = dir.path() / "other" / "fake-claude";
    fs::create_directories(other.parent_path());
    fs::copy_file("/bin/sleep", other);
    const pid_t bystander = ::fork();
    if (bystander == 0) {
        ::execl(other.c_str(), other.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    children.push_back(bystander);
    waitUntil([&] { return !processesRunning(fs::canonical(other)).empty(); });
    start(false);
    EXPECT_EQ(control().quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_EQ(::waitpid(bystander, nullptr, WNOHANG), 0);
}

TEST_F(FakeClaude, TheSameProgramRunningSomethingElseIsLeftAlone) {
    // As with a shell or a system-wide Electron named by the entry: only the entry's own command.
    writeEntry("[Desktop Entry]\nExec=" + program.string() + " 30 %U\n");
    const pid_t other = start(false, "31");
    const pid_t client = start(false, "30");
    EXPECT_EQ(control().quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_EQ(::waitpid(other, nullptr, WNOHANG), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(client, &status, 0), client);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST_F(FakeClaude, AnEnvPrefixIsSkipped) {
    writeEntry("[Desktop Entry]\nExec=env FOO=1 BAR=\"a b\" " + program.string() + " 30 %U\n");
    EXPECT_EQ(control().executable(), fs::canonical(program));
    const pid_t client = spawn({"/usr/bin/env", "FOO=1", "BAR=a b", program.string(), "30"});
    ASSERT_TRUE(waitUntil([&] { return running({"30"}) == 1; }));
    EXPECT_EQ(control().quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_FALSE(alive(client));
}

TEST_F(FakeClaude, ALauncherScriptQuitsWithTheHelpersItSpawned) {
    // An Electron-style client: the launcher stays, its helpers are processes of its own.
    const fs::path script = launcher("\"$CLIENT\" 40 & \"$CLIENT\" 41 & wait\n");
    writeEntry("[Desktop Entry]\nExec=" + script.string() + " %U\n");
    const pid_t bystander = start(false, "40");
    const pid_t client = spawn({script.string()});
    ASSERT_TRUE(waitUntil([&] { return running() == 3; }));
    EXPECT_EQ(control().runningProcesses().size(), 3u);
    EXPECT_EQ(control().quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_FALSE(alive(client));
    EXPECT_EQ(running(), 1u);
    EXPECT_TRUE(alive(bystander));

    // Run under its interpreter by hand, it is found the same way; an editor showing it is not.
    const pid_t underShell = spawn({"/bin/sh", script.string()});
    const pid_t reader = spawn({"/usr/bin/tail", "-f", script.string()});
    ASSERT_TRUE(waitUntil([&] { return running() == 3; }));
    EXPECT_EQ(control().quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_FALSE(alive(underShell));
    EXPECT_TRUE(alive(reader));
}

TEST_F(FakeClaude, OneLaunchedFromTheEntryIsFoundByItsEnvironment) {
    // The launcher execs the program: only the desktop's launch mark tells it is the client.
    const fs::path script = launcher("exec \"$CLIENT\" 30 \"$@\"\n");
    writeEntry("[Desktop Entry]\nExec=" + script.string() + " %U\n");
    const std::string entryFile = "GIO_LAUNCHED_DESKTOP_FILE=" + (applications / "claude-desktop.desktop").string();
    const pid_t client = spawn({script.string()}, {entryFile, "GIO_LAUNCHED_DESKTOP_FILE_PID="});
    // Left alone: one from another entry, and one that only inherited the mark from a process
    // that is not it.
    const pid_t otherEntry = spawn({program.string(), "30"}, {"GIO_LAUNCHED_DESKTOP_FILE=/elsewhere/other.desktop",
                                                              "GIO_LAUNCHED_DESKTOP_FILE_PID="});
    const pid_t inherited = spawn({program.string(), "30"}, {entryFile, "GIO_LAUNCHED_DESKTOP_FILE_PID=1"});
    ASSERT_TRUE(waitUntil([&] { return running({"30"}) == 3; }));
    EXPECT_EQ(control().runningProcesses(), std::vector<int>{client});
    EXPECT_EQ(control().quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_FALSE(alive(client));
    EXPECT_TRUE(alive(otherEntry));
    EXPECT_TRUE(alive(inherited));
}

TEST_F(FakeClaude, WhatItLaunchesTheNextRestartFinds) {
    const fs::path script = launcher("exec \"$CLIENT\" 30 \"$@\"\n");
    writeEntry("[Desktop Entry]\nExec=" + script.string() + " %U\n");
    auto c = control();
    ASSERT_TRUE(c.launch());
    ASSERT_TRUE(waitUntil([&] { return running({"30"}) == 1; }));
    EXPECT_EQ(c.quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_EQ(running(), 0u);
}

// Through the state: the old client quits, exactly one new one runs, and only then "Restarted".
TEST_F(FakeClaude, RestartFromTheStateReplacesALauncherScriptClient) {
    const fs::path script = launcher("\"$CLIENT\" 40 & \"$CLIENT\" 30 & wait\n");
    writeEntry("[Desktop Entry]\nExec=" + script.string() + " %U\n");
    const pid_t old = spawn({script.string()});
    ASSERT_TRUE(waitUntil([&] { return running() == 2; }));
    EXPECT_EQ(restartFromTheState(), "Restarted Claude Desktop.");
    EXPECT_FALSE(alive(old));
    EXPECT_TRUE(waitUntil([&] { return running() == 2; }));
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(running({"30"}), 1u);
}

TEST_F(FakeClaude, AWebAppShortcutNamedClaudeIsNotItAndItsBrowserIsLeftAlone) {
    // A browser's "install as app" shortcut for the Claude website, and no entry of the client's
    // own: the browser was started from the shortcut, so its main process carries the mark.
    const fs::path browser = copyOf("/bin/bash", "opt/google/chrome/google-chrome");
    const fs::path shortcut = applications / "chrome-fmpnliohjhemenmnlpbfagaolkdacoja-Default.desktop";
    writeFile(shortcut, "[Desktop Entry]\nType=Application\nName=Claude\nExec=" + browser.string() +
                            " --profile-directory=Default "
                            "--app-id=fmpnliohjhemenmnlpbfagaolkdacoja\n"
                            "StartupWMClass=crx_fmpnliohjhemenmnlpbfagaolkdacoja\n");
    const pid_t main = spawn({browser.string(), "-c", helpers(2) + "wait"},
                             {"GIO_LAUNCHED_DESKTOP_FILE=" + shortcut.string(), "GIO_LAUNCHED_DESKTOP_FILE_PID="});
    ASSERT_TRUE(waitUntil([&] { return helpersOf(browser) == 2; }));  // two tabs
    EXPECT_FALSE(control().isInstalled());
    EXPECT_EQ(restartFromTheState(), "Claude Desktop wasn't found. Please install it first.");
    EXPECT_TRUE(alive(main));
    EXPECT_EQ(helpersOf(browser), 2u);
}

TEST_F(FakeClaude, WhatTheClientStartedIsLeftRunning) {
    // An Electron-style client: its helpers run its own binary. A browser opened from a chat,
    // through an xdg-open that waits for it or directly, runs another program.
    const fs::path client = copyOf("/bin/bash", "opt/Claude/claude");
    const fs::path browser = copyOf("/bin/sleep", "opt/firefox/firefox");
    const fs::path xdgOpen = dir.path() / "bin" / "xdg-open";
    writeFile(xdgOpen, "#!/bin/sh\n\"" + browser.string() + "\" 60\n");
    fs::permissions(xdgOpen, fs::perms::owner_all);
    standIns.push_back(xdgOpen);
    const fs::path app = dir.path() / "opt" / "Claude" / "app.sh";
    writeFile(app, helpers(1) + "\"" + xdgOpen.string() + "\" https://example.org/ &\n\"" + browser.string() +
                       "\" 61 &\nwait\n");
    writeEntry("[Desktop Entry]\nExec=" + client.string() + " " + app.string() + " %U\n");
    const pid_t pid = spawn({client.string(), app.string()});
    ASSERT_TRUE(
        waitUntil([&] { return helpersOf(client) == 1 && runningOf(browser) == 2 && runningOf(xdgOpen) == 1; }));
    EXPECT_EQ(control().runningProcesses().size(), 2u);
    EXPECT_EQ(control().quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_FALSE(alive(pid));
    EXPECT_EQ(runningOf(client), 0u);
    EXPECT_EQ(runningOf(browser), 2u);
    EXPECT_EQ(runningOf(xdgOpen), 1u);
}

// The processes running `standIn` now.
std::set<int> processesOf(const fs::path& standIn) {
    const auto pids = processesRunning(fs::canonical(standIn));
    return {pids.begin(), pids.end()};
}

TEST_F(FakeClaude, AnAppImageQuitsFromItsMountAndItsRuntimeIsNeverAsked) {
    // Laid out as the AppImage runtime does: the AppImage (a bash carrying the runtime's mark)
    // forks the server of its mount, which keeps running the AppImage and records any request to
    // end, then execs AppRun from the mount with the runtime's variables. The client runs from
    // the mount with a helper; a browser it opens inherits the variables.
    const fs::path appImage = copyOf("/bin/bash", "Applications/Claude-0.9.3-x86_64.AppImage");
    {
        std::fstream file(appImage, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(8);
        file.write("AI\x02", 3);
    }
    const fs::path mount = dir.path() / "tmp" / ".mount_ClaudeX1b2c3";
    const fs::path client = copyOf("/bin/bash", "tmp/.mount_ClaudeX1b2c3/claude");
    const fs::path browser = copyOf("/bin/sleep", "opt/firefox/firefox");
    writeFile(mount / "AppRun", "#!/bin/sh\nexec \"$APPDIR/claude\" \"$APPDIR/app.sh\" \"$@\"\n");
    fs::permissions(mount / "AppRun", fs::perms::owner_all);
    writeFile(mount / "app.sh", helpers(1) + "\"" + browser.string() + "\" 60 &\nwait\n");
    const fs::path signalled = dir.path() / "runtime-signalled";
    const fs::path runtime = dir.path() / "runtime";
    writeFile(runtime, "( trap 'echo $BASHPID >> \"" + signalled.string() + "\"; exit' TERM; " + idleCommand() +
                           " ) &\nexport APPIMAGE='" + fs::canonical(appImage).string() + "' APPDIR='" +
                           mount.string() + "' OWD=\"$PWD\" ARGV0=\"$0\"\nexec \"$APPDIR/AppRun\" \"$@\"\n");
    writeFile(
        applications / "appimagekit_4a1c-Claude.desktop",
        "[Desktop Entry]\nType=Application\nName=Claude\nExec=" + appImage.string() + " " + runtime.string() + " %U\n");
    const pid_t old = spawn({appImage.string(), runtime.string()});
    ASSERT_TRUE(
        waitUntil([&] { return helpersOf(client) == 1 && runningOf(browser) == 1 && runningOf(appImage) == 1; }));
    const std::set<int> oldClient = processesOf(client);
    const std::set<int> oldBrowser = processesOf(browser);
    const std::set<int> oldRuntime = processesOf(appImage);
    ASSERT_EQ(oldClient.size(), 2u);
    const auto found = control().runningProcesses();
    EXPECT_EQ(std::set<int>(found.begin(), found.end()), oldClient);

    EXPECT_EQ(restartFromTheState(), "Restarted Claude Desktop.");
    EXPECT_FALSE(alive(old));
    // A new client from a new start of the AppImage; the old one's processes are gone.
    EXPECT_TRUE(waitUntil([&] { return helpersOf(client) == 1 && processesOf(appImage).size() == 2; }));
    for (int pid : processesOf(client)) EXPECT_EQ(oldClient.count(pid), 0u) << pid;
    // What the old client opened, and the old runtime, are still running; no runtime was asked.
    for (int pid : oldBrowser) EXPECT_EQ(processesOf(browser).count(pid), 1u) << pid;
    for (int pid : oldRuntime) EXPECT_EQ(processesOf(appImage).count(pid), 1u) << pid;
    EXPECT_FALSE(fs::exists(signalled)) << readFile(signalled);
}

TEST_F(FakeClaude, ASnapIsNotItAndItsDispatcherIsLeftAlone) {
    // The Snap's entry runs the snap's command, a link to the dispatcher, which also runs the
    // user's other snap processes.
    const fs::path snap = copyOf("/bin/bash", "usr/bin/snap");
    const fs::path command = dir.path() / "snap" / "bin" / "claude";
    fs::create_directories(command.parent_path());
    fs::create_symlink(snap, command);
    writeFile(applications / "claude_claude.desktop",
              "[Desktop Entry]\nType=Application\nName=Claude\nExec=env "
              "BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/claude_claude.desktop " +
                  command.string() + " %U\n");
    spawn({snap.string(), "-c", idleCommand(), "userd", "--autostart"});
    spawn({snap.string(), "-c", idleCommand(), "watch"});
    spawn({command.string(), "-c", idleCommand(), "claude"});
    ASSERT_TRUE(waitUntil([&] { return helpersOf(snap) == 3; }));
    EXPECT_FALSE(control().isInstalled());
    EXPECT_EQ(restartFromTheState(), "Claude Desktop wasn't found. Please install it first.");
    EXPECT_EQ(runningOf(snap), 3u);
    EXPECT_EQ(helpersOf(snap), 3u);
}

class FromItsAutostartCopy : public FakeClaude, public ::testing::WithParamInterface<const char*> {};

// A session without systemd's units starts autostart entries itself, marked with the copy.
TEST_P(FromItsAutostartCopy, TheClientIsFoundAndRestarted) {
    const fs::path script = launcher("exec \"$CLIENT\" 30 \"$@\"\n", "claude-desktop");
    const std::string body = "[Desktop Entry]\nExec=" + script.string() + " %U\n";
    writeEntry(body);
    const fs::path folder = dir.path() / GetParam();
    writeFile(folder / "claude-desktop.desktop", body + "X-GNOME-Autostart-enabled=true\n");
    writeFile(folder / "other.desktop", body);
    const pid_t old =
        spawn({script.string()}, {"GIO_LAUNCHED_DESKTOP_FILE=" + (folder / "claude-desktop.desktop").string(),
                                  "GIO_LAUNCHED_DESKTOP_FILE_PID="});
    // Another autostart entry's program is not it.
    const pid_t other =
        spawn({program.string(), "31"},
              {"GIO_LAUNCHED_DESKTOP_FILE=" + (folder / "other.desktop").string(), "GIO_LAUNCHED_DESKTOP_FILE_PID="});
    ASSERT_TRUE(waitUntil([&] { return running({"30"}) == 1 && running({"31"}) == 1; }));
    EXPECT_EQ(control().runningProcesses(), std::vector<int>{old});
    EXPECT_EQ(restartFromTheState(), "Restarted Claude Desktop.");
    EXPECT_FALSE(alive(old));
    EXPECT_TRUE(alive(other));
    EXPECT_TRUE(waitUntil([&] { return running({"30"}) == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Folders, FromItsAutostartCopy, ::testing::Values("config/autostart", "xdg/autostart"),
                         [](const auto& info) { return info.index == 0 ? "User" : "System"; });

TEST_F(FakeClaude, ATerminalEntryNamedClaudeIsNotItAndItsToolIsLeftRunning) {
    // A command-line assistant whose program is `claude`, with an entry that opens a terminal.
    const fs::path claude = linkToProgram("claude");
    writeFile(applications / "claude-code.desktop",
              "[Desktop Entry]\nType=Application\nName=Claude\nExec=" + claude.string() + " 30\nTerminal=true\n");
    const pid_t tool = spawn({claude.string(), "30"});
    ASSERT_TRUE(waitUntil([&] { return running({"30"}) == 1; }));
    EXPECT_FALSE(control().isInstalled());
    EXPECT_EQ(restartFromTheState(), "Claude Desktop wasn't found. Please install it first.");
    EXPECT_TRUE(alive(tool));
    // Nor by the client's id.
    writeEntry("[Desktop Entry]\nExec=" + claude.string() + " 30\nTerminal=true\n");
    EXPECT_FALSE(control().isInstalled());
}

TEST_F(FakeClaude, AMarkWithoutItsNumberCountsOnlyWithTheEntrysProgram) {
    writeEntry("[Desktop Entry]\nExec=" + program.string() + " 30 %U\n");
    // The mark of the entry, without GIO's number: another launcher's, or a child's that dropped it.
    const std::string mark = "GIO_LAUNCHED_DESKTOP_FILE=" + (applications / "claude-desktop.desktop").string();
    const fs::path browser = copyOf("/bin/sleep", "opt/firefox/firefox");
    const pid_t other = spawn({browser.string(), "30"}, {mark});
    const pid_t client = spawn({program.string(), "31"}, {mark});
    const pid_t unmarked = spawn({program.string(), "32"});
    ASSERT_TRUE(waitUntil([&] { return running() == 2 && runningOf(browser) == 1; }));
    EXPECT_EQ(control().runningProcesses(), std::vector<int>{client});
    EXPECT_EQ(control().quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_FALSE(alive(client));
    EXPECT_TRUE(alive(other));
    EXPECT_TRUE(alive(unmarked));
}

TEST(AppUnitParse, ReadsTheEntryIdAsDesktopsNameTheirUnits) {
    struct Case {
        std::string unit;
        std::optional<std::string> entryId;
        bool scope;
    };
    const std::vector<Case> cases = {
        {R"(app-gnome-claude\x2ddesktop-4242.scope)", "claude-desktop.desktop", true},
        {R"(app-claude\x2ddesktop-5c2b1e.scope)", "claude-desktop.desktop", true},
        {R"(app-claude\x2ddesktop@autostart.service)", "claude-desktop.desktop", false},
        {R"(app-KDE-com.anthropic.Claude@12345.service)", "com.anthropic.Claude.desktop", false},
        {R"(app-claude.service)", "claude.desktop", false},
        {R"(app-flatpak-com.anthropic.Claude-2901.scope)", "com.anthropic.Claude.desktop", true},
        {R"(app-gnome-vendor\x2dclaude\x2D1-77.scope)", "vendor-claude-1.desktop", true},
        // An id that is not escaped reads as its last part.
        {R"(app-gnome-claude-desktop-4242.scope)", "desktop.desktop", true},
        {R"(app-claude\x2ddesktop.scope)", std::nullopt, false},  // a scope has its random part
        {R"(app-claude\x2ddesktop@.service)", std::nullopt, false},
        {R"(app-gnome--4242.scope)", std::nullopt, false},
        {R"(app-gnome-claude\x2zdesktop-4242.scope)", std::nullopt, false},
        {R"(app-gnome-claude desktop-4242.scope)", std::nullopt, false},
        {R"(app-claude\x2ddesktop-4242.slice)", std::nullopt, false},
        {R"(claude\x2ddesktop-4242.scope)", std::nullopt, false},
        {"session-2.scope", std::nullopt, false},
        {"init.scope", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto unit = AppUnit::parse(c.unit);
        ASSERT_EQ(unit.has_value(), c.entryId.has_value()) << c.unit;
        if (!unit) continue;
        EXPECT_EQ(unit->desktopEntryId, *c.entryId) << c.unit;
        EXPECT_EQ(unit->scope, c.scope) << c.unit;
    }
}

struct UnitCase {
    const char* name;
    std::string unit;
    bool service;  // systemd started it, and marks it with its number
};

class InItsUnit : public FakeClaude, public ::testing::WithParamInterface<UnitCase> {};

// Started where the desktop leaves no launch mark: only the unit tells the client.
TEST_P(InItsUnit, ALauncherThatExecsTheClientIsFoundAndRestarted) {
    const UnitCase& c = GetParam();
    const fs::path script = launcher("exec \"$CLIENT\" 30 \"$@\"\n", "claude-desktop");
    writeEntry("[Desktop Entry]\nExec=" + script.string() + " %U\n");
    const pid_t old = spawn({script.string()},
                            c.service ? std::vector<std::string>{"SYSTEMD_EXEC_PID="} : std::vector<std::string>{});
    ASSERT_TRUE(waitUntil([&] { return running({"30"}) == 1; }));
    putInCgroup(old, "/user.slice/user-1000.slice/user@1000.service/app.slice/" + c.unit);
    EXPECT_EQ(control().runningProcesses(), std::vector<int>{old});
    EXPECT_EQ(restartFromTheState(), "Restarted Claude Desktop.");
    EXPECT_FALSE(alive(old));
    EXPECT_TRUE(waitUntil([&] { return running({"30"}) == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Table, InItsUnit,
                         ::testing::Values(UnitCase{"GnomeScope", R"(app-gnome-claude\x2ddesktop-4242.scope)", false},
                                           UnitCase{"PlasmaScope", R"(app-claude\x2ddesktop-5c2b1e.scope)", false},
                                           UnitCase{"PlasmaService", R"(app-claude\x2ddesktop@5c2b1e.service)", true},
                                           UnitCase{"Autostart", R"(app-claude\x2ddesktop@autostart.service)", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeClaude, OthersInOrBesideItsUnitAreNotIt) {
    const std::string appSlice = "/user.slice/user-1000.slice/user@1000.service/app.slice/";
    const std::string scope = appSlice + R"(app-gnome-claude\x2ddesktop-4242.scope)";
    const fs::path script = launcher("exec \"$CLIENT\" 30 \"$@\"\n", "claude-desktop");
    writeEntry("[Desktop Entry]\nExec=" + script.string() + " %U\n");
    const pid_t client = spawn({script.string()});
    const fs::path browser = copyOf("/bin/sleep", "opt/firefox/firefox");
    // A browser the client opened through a launcher that did not wait: the user's service
    // manager took it over, and it stays in the client's unit.
    const pid_t manager = spawn({"/bin/sh", "-c", "\"$0\" 60 & wait", browser.string()});
    // One that inherited systemd's mark in the client's service, one in another entry's unit and
    // one in a unit whose id is not escaped as unit names escape it.
    const pid_t inherited = spawn({browser.string(), "61"}, {"SYSTEMD_EXEC_PID=1"});
    const pid_t otherEntry = spawn({browser.string(), "62"});
    const pid_t unescaped = spawn({browser.string(), "63"});
    ASSERT_TRUE(waitUntil([&] { return running({"30"}) == 1 && runningOf(browser) == 4; }));
    putInCgroup(client, scope);
    putInCgroup(manager, "/user.slice/user-1000.slice/user@1000.service/init.scope");
    const auto adopted = processesRunning(fs::canonical(browser), {"60"});
    ASSERT_EQ(adopted.size(), 1u);
    putInCgroup(adopted.front(), scope);
    putInCgroup(inherited, appSlice + R"(app-claude\x2ddesktop@autostart.service)");
    putInCgroup(otherEntry, appSlice + R"(app-gnome-firefox\x2desr-77.scope)");
    putInCgroup(unescaped, appSlice + "app-gnome-claude-desktop-78.scope");
    EXPECT_EQ(control().runningProcesses(), std::vector<int>{client});
    EXPECT_EQ(control().quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_FALSE(alive(client));
    // With the client gone, what is left in its unit is still not it.
    EXPECT_TRUE(control().runningProcesses().empty());
    EXPECT_EQ(runningOf(browser), 4u);
}

// The cgroup v2 hierarchy, where this process may make cgroups of its own (as root).
std::optional<fs::path> writableUnifiedHierarchy() {
    if (::geteuid() != 0) return std::nullopt;
    std::istringstream mounts(readFile("/proc/self/mountinfo"));
    for (std::string line; std::getline(mounts, line);) {
        // "... mount-point options - cgroup2 source ..."
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        const auto dash = std::find(words.begin(), words.end(), "-");
        if (words.size() < 5 || dash == words.end() || dash + 1 == words.end() || *(dash + 1) != "cgroup2") continue;
        const fs::path mount = words[4];
        if (::access(mount.c_str(), W_OK) == 0) return mount;
    }
    return std::nullopt;
}

// A private cgroup holding one app unit; its processes are ended and both are removed at the end.
class ScratchUnit {
  public:
    ScratchUnit(const fs::path& hierarchy, const std::string& unit) {
        std::string pattern = (hierarchy / "mossgate-test.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        parent_ = pattern;
        if (::mkdir((parent_ / unit).c_str(), 0755) == 0) unit_ = parent_ / unit;
    }
    ~ScratchUnit() {
        if (!unit_.empty()) {
            waitUntil([&] {
                std::istringstream procs(readFile(unit_ / "cgroup.procs"));
                bool empty = true;
                for (int pid; procs >> pid; empty = false) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, WNOHANG);
                }
                return empty && ::rmdir(unit_.c_str()) == 0;
            });
        }
        if (!parent_.empty()) ::rmdir(parent_.c_str());
    }
    ScratchUnit(const ScratchUnit&) = delete;
    ScratchUnit& operator=(const ScratchUnit&) = delete;
    const fs::path& folder() const { return unit_; }

  private:
    fs::path parent_;
    fs::path unit_;
};

TEST_F(FakeClaude, InARealAppUnitTheClientQuitsAndWhatItStartedStays) {
    const auto hierarchy = writableUnifiedHierarchy();
    if (!hierarchy) GTEST_SKIP() << "no writable cgroup v2 hierarchy (needs root)";
    // An id of its own: another run of these tests on this computer has its units too.
    const std::string suffix = dir.path().extension().string().substr(1);
    const std::string id = "claude-desktop-" + suffix + ".desktop";
    ScratchUnit unit(*hierarchy, R"(app-gnome-claude\x2ddesktop\x2d)" + suffix + "-42.scope");
    if (unit.folder().empty()) GTEST_SKIP() << "cannot make a cgroup in " << *hierarchy;
    // The launcher execs the client; the unit also holds what the client starts.
    const fs::path client = copyOf("/bin/bash", "opt/Claude/claude");
    const fs::path browser = copyOf("/bin/sleep", "opt/firefox/firefox");
    const fs::path app = dir.path() / "opt" / "Claude" / "app.sh";
    writeFile(app, helpers(1) + "\"" + browser.string() + "\" 60 &\nwait\n");
    const fs::path script =
        launcher("exec '" + client.string() + "' '" + app.string() + "' \"$@\"\n", "claude-desktop");
    writeEntry("[Desktop Entry]\nExec=" + script.string() + " %U\n", id);
    const pid_t pid = spawn({script.string()}, {}, unit.folder());
    ASSERT_TRUE(waitUntil([&] { return helpersOf(client) == 1 && runningOf(browser) == 1; }));
    EXPECT_EQ(control(id).runningProcesses().size(), 2u);
    EXPECT_EQ(control(id).quitAndWait(std::chrono::seconds(5)), Quit::quit);
    EXPECT_FALSE(alive(pid));
    EXPECT_EQ(runningOf(client), 0u);
    EXPECT_EQ(runningOf(browser), 1u);
}

struct NamedEntryCase {
    const char* name;
    std::string file;     // under the application folder
    std::string program;  // the name by which Exec starts the stand-in ("PROGRAM" in the body)
    std::string body;
    bool installed;
};

class NamedEntry : public FakeClaude, public ::testing::WithParamInterface<NamedEntryCase> {};

TEST_P(NamedEntry, CountsAsInstalledByItsNameWhenItStartsClaude) {
    const NamedEntryCase& c = GetParam();
    const fs::path named = linkToProgram(c.program);
    std::string body = c.body;
    for (std::size_t at; (at = body.find("PROGRAM")) != std::string::npos;) body.replace(at, 7, named.string());
    writeFile(applications / c.file, "[Desktop Entry]\nType=Application\n" + body);
    auto found = control();
    ASSERT_EQ(found.isInstalled(), c.installed);
    if (!c.installed) return;
    // Restart goes through the entry found.
    EXPECT_EQ(found.locate()->file, applications / c.file);
    ASSERT_TRUE(found.launch());
    ASSERT_TRUE(waitUntil([&] { return running() == 1; }));
    EXPECT_EQ(found.quitAndWait(std::chrono::seconds(5)), Quit::quit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedEntry,
    ::testing::Values(
        NamedEntryCase{"Claude", "com.anthropic.Claude.desktop", "claude", "Name=Claude\nExec=PROGRAM 30\n", true},
        NamedEntryCase{"ClaudeDesktop", "vendor/claude.desktop", "claude-desktop",
                       "Name=Claude Desktop\nExec=env A=1 PROGRAM 30 %U\n", true},
        NamedEntryCase{"AppImage", "claude.desktop", "Claude_Desktop-0.9.3-x86_64.AppImage",
                       "Name=Claude\nExec=PROGRAM 30\n", true},
        NamedEntryCase{"OtherName", "claude-code.desktop", "claude", "Name=Claude Code\nExec=PROGRAM 30\n", false},
        NamedEntryCase{"OnlyTranslated", "x.desktop", "claude", "Name=Other\nName[ja]=Claude\nExec=PROGRAM 30\n",
                       false},
        NamedEntryCase{"Hidden", "claude.desktop", "claude", "Name=Claude\nExec=PROGRAM 30\nHidden=true\n", false},
        NamedEntryCase{"TryExecMissing", "claude.desktop", "claude",
                       "Name=Claude\nExec=PROGRAM 30\nTryExec=/nonexistent/claude\n", false},
        // Another program by the client's name: a browser's web-app shortcut for the website
        // among them.
        NamedEntryCase{"OtherProgram", "claude.desktop", "fake-claude", "Name=Claude\nExec=PROGRAM 30\n", false},
        NamedEntryCase{"WebAppId", "chrome-fmpnliohjhemenmnlpbfagaolkdacoja-Default.desktop", "google-chrome",
                       "Name=Claude\nExec=PROGRAM --profile-directory=Default "
                       "--app-id=fmpnliohjhemenmnlpbfagaolkdacoja\n"
                       "StartupWMClass=crx_fmpnliohjhemenmnlpbfagaolkdacoja\n",
                       false},
        NamedEntryCase{"WebAppAddress", "claude.desktop", "claude",
                       "Name=Claude\nExec=PROGRAM --app=https://claude.ai/\n", false},
        NamedEntryCase{"WebAppWindowClass", "claude.desktop", "claude",
                       "Name=Claude\nExec=PROGRAM "
                       "30\nStartupWMClass=crx_fmpnliohjhemenmnlpbfagaolkdacoja\n",
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeClaude, ANamedEntryHiddenInAnEarlierFolderDoesNotCount) {
    const fs::path user = dir.path() / "user-applications";
    const fs::path claude = linkToProgram("claude");
    writeFile(user / "claude.desktop", "[Desktop Entry]\nName=Claude\nExec=" + claude.string() + "\nHidden=true\n");
    writeFile(applications / "claude.desktop", "[Desktop Entry]\nName=Claude\nExec=" + claude.string() + "\n");
    EXPECT_FALSE(ClaudeDesktopControl("claude-desktop.desktop", {user, applications}).isInstalled());
    EXPECT_TRUE(ClaudeDesktopControl("claude-desktop.desktop", {applications}).isInstalled());
}

TEST(XDGApplicationFolders, FollowTheEnvironment) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    ::setenv("XDG_DATA_DIRS", "/one:relative:/two", 1);
    EXPECT_EQ(ClaudeDesktopControl::xdgApplicationFolders(),
              (std::vector<fs::path>{"/data/home/applications", "/one/applications", "/two/applications"}));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(ClaudeDesktopControl::xdgApplicationFolders(),
              (std::vector<fs::path>{fs::path(home) / ".local/share/applications", "/usr/local/share/applications",
                                     "/usr/share/applications"}));

    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfigHome = configHome ? configHome : "";
    ::setenv("XDG_CONFIG_HOME", "/config/home", 1);
    ::setenv("XDG_CONFIG_DIRS", "/etc/one:relative:/etc/two", 1);
    EXPECT_EQ(ClaudeDesktopControl::xdgAutostartFolders(),
              (std::vector<fs::path>{"/config/home/autostart", "/etc/one/autostart", "/etc/two/autostart"}));
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(ClaudeDesktopControl::xdgAutostartFolders(),
              (std::vector<fs::path>{fs::path(home) / ".config/autostart", "/etc/xdg/autostart"}));
    if (configHome) ::setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
}

// Desktop services

TEST(LinuxDesktopServicesTest, CopiesToTheClipboardAndOpensAddresses) {
    LinuxDesktopServices services;
    QGuiApplication::clipboard()->setText("old");
    services.copyText("claude mcp add mossgate-mcp -- \"/x\" serve");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "claude mcp add mossgate-mcp -- \"/x\" serve");

    URLCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    services.openURL("https://claude.ai/download");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls.front(), QUrl("https://claude.ai/download"));
}

TEST(LinuxDesktopServicesTest, WithoutAFileManagerOnTheBusOpensTheFolder) {
    LinuxDesktopServices services;
    URLCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    services.revealFile("/nonexistent/mossgate/config.json");
    EXPECT_TRUE(waitUntil([&] { return !catcher.urls.empty(); }, std::chrono::seconds(8)));
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls.front(), QUrl::fromLocalFile("/nonexistent/mossgate"));
}

}  // namespace
}  // namespace mossgate::testing

#include "DesktopClientTests.moc"
