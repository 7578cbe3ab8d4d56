#include "app/ClaudeDesktopControl.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "app/AppUnit.hpp"

namespace mossgate {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t maxEntryBytes = 1024 * 1024;
// Bounds on the scan of an application folder (entries may sit in subfolders).
constexpr int maxFolderDepth = 4;
constexpr std::size_t maxEntriesPerFolder = 10000;
// Bounds on what is read of another process.
constexpr std::size_t maxProcFileBytes = 4 * 1024 * 1024;
constexpr std::string_view launchedFileKey = "GIO_LAUNCHED_DESKTOP_FILE=";
constexpr std::string_view launchedPidKey = "GIO_LAUNCHED_DESKTOP_FILE_PID=";
constexpr std::string_view systemdExecPidKey = "SYSTEMD_EXEC_PID=";
constexpr std::string_view appImageKey = "APPIMAGE=";
constexpr std::string_view appDirKey = "APPDIR=";

std::vector<fs::path> splitFolders(const char* value, std::vector<fs::path> fallback) {
    if (!value || !*value) return fallback;
    std::vector<fs::path> out;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view item = rest.substr(0, colon);
        if (!item.empty() && fs::path(item).is_absolute()) out.emplace_back(item);
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
    }
    return out.empty() ? fallback : out;
}

// An XDG base directory pair with `leaf` appended: the user's folder (`homeVariable`, else
// `inHome` under $HOME), then each of the system's (`dirsVariable`, else `dirsFallback`).
std::vector<fs::path> xdgFolders(const char* homeVariable, const char* inHome, const char* dirsVariable,
                                 std::vector<fs::path> dirsFallback, const char* leaf) {
    const char* home = std::getenv("HOME");
    std::vector<fs::path> folders =
        splitFolders(std::getenv(homeVariable), {fs::path(home && *home ? home : "/") / inHome});
    folders.resize(1);
    for (const fs::path& folder : splitFolders(std::getenv(dirsVariable), std::move(dirsFallback)))
        folders.push_back(folder);
    for (fs::path& folder : folders) folder /= leaf;
    return folders;
}

// The program as a path; with `resolveLinks` the file it finally is, as /proc names it.
std::optional<fs::path> onPath(const std::string& program, bool resolveLinks = true) {
    if (program.empty()) return std::nullopt;
    std::optional<fs::path> found;
    if (program.find('/') != std::string::npos) {
        if (::access(program.c_str(), X_OK) == 0) found = fs::path(program);
    } else {
        for (const fs::path& folder : splitFolders(std::getenv("PATH"), {"/usr/local/bin", "/usr/bin", "/bin"})) {
            const fs::path candidate = folder / program;
            if (::access(candidate.c_str(), X_OK) == 0) {
                found = candidate;
                break;
            }
        }
    }
    if (!found || !resolveLinks) return found;
    std::error_code ec;
    fs::path resolved = fs::canonical(*found, ec);
    if (ec) return std::nullopt;
    return resolved;
}

// At most `limit` bytes of a file; none when it cannot be opened.
std::optional<std::string> readBounded(const fs::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string out;
    char buffer[8192];
    while (out.size() < limit) {
        in.read(buffer, sizeof buffer);
        const std::streamsize n = in.gcount();
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::vector<std::string> splitAtNul(const std::string& bytes) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\0', start);
        words.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return words;
}

// Exec's words without an `env` prefix: `env`, its options and its VAR=value assignments.
std::vector<std::string> withoutEnvPrefix(std::vector<std::string> words) {
    if (words.empty() || fs::path(words.front()).filename() != "env") return words;
    std::size_t i = 1;
    bool options = true;
    while (i < words.size()) {
        const std::string& word = words[i];
        if (options && word == "--") {
            options = false;
            ++i;
        } else if (options && word.size() > 1 && word.front() == '-') {
            // The options that take the next word as their value.
            const bool takesValue = word == "-u" || word == "--unset" || word == "-C" || word == "--chdir";
            i += takesValue ? 2 : 1;
        } else if (word.find('=') != std::string::npos && word.front() != '=') {
            ++i;
        } else {
            break;
        }
    }
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(i, words.size())));
    return words;
}

// The interpreter a script names on its first line ("#!/bin/sh", "#!/usr/bin/env bash"), links
// resolved; none for a program that is no script.
std::optional<fs::path> scriptInterpreter(const fs::path& program) {
    const auto head = readBounded(program, 256);
    if (!head || head->rfind("#!", 0) != 0) return std::nullopt;
    std::istringstream line(head->substr(2, head->find('\n') - 2));
    std::vector<std::string> words;
    for (std::string word; line >> word;) words.push_back(word);
    if (words.empty()) return std::nullopt;
    if (fs::path(words.front()).filename() == "env") {
        for (std::size_t i = 1; i < words.size(); ++i)
            if (words[i].front() != '-' && words[i].find('=') == std::string::npos) return onPath(words[i]);
        return std::nullopt;
    }
    return onPath(words.front());
}

// A package dispatcher runs the entry: the client is the package's, set apart from the user's
// other processes only by the dispatcher's own records.
bool dispatcher(const fs::path& program) {
    const std::string name = program.filename().string();
    return name == "snap" || name == "flatpak";
}

// Programs that run other software for the user too (a shell, an interpreter, `env`, a package
// dispatcher): that a process runs one tells nothing of what it is.
bool sharedProgram(const fs::path& program) {
    static const std::set<std::string, std::less<>> names = {"env",   "sh",   "ash",  "bash", "dash", "zsh",    "ksh",
                                                             "ksh93", "mksh", "fish", "csh",  "tcsh", "busybox"};
    static const std::string_view interpreters[] = {"python", "perl", "ruby", "node", "lua", "php", "tclsh"};
    const std::string name = program.filename().string();
    return dispatcher(program) || names.count(name) > 0 ||
           std::any_of(std::begin(interpreters), std::end(interpreters),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// An AppImage: an ELF file with the AppImage runtime's mark (type 1 or 2) after its
// identification bytes.
bool isAppImage(const fs::path& file) {
    const auto head = readBounded(file, 11);
    if (!head || head->size() < 11) return false;
    const std::string& h = *head;
    return h[0] == '\x7f' && h.compare(1, 3, "ELF") == 0 && h[8] == 'A' && h[9] == 'I' && (h[10] == 1 || h[10] == 2);
}

struct ProcessStat {
    int ppid = 0;
    char state = '?';
    unsigned long long startTime = 0;  // since boot, in clock ticks: with the number, its identity
};

std::optional<ProcessStat> statOf(int pid) {
    const auto bytes = readBounded("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!bytes) return std::nullopt;
    // The name in parentheses may hold anything; the fields follow its last ')'.
    const std::size_t close = bytes->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(bytes->substr(close + 1));
    ProcessStat stat;
    fields >> stat.state >> stat.ppid;
    std::string skipped;
    for (int field = 5; field < 22; ++field) fields >> skipped;
    fields >> stat.startTime;
    if (!fields) return std::nullopt;
    return stat;
}

bool exited(const ProcessStat& stat) {
    return stat.state == 'Z' || stat.state == 'X';
}

struct Process {
    int pid = 0;
    unsigned long long startTime = 0;
};

bool stillRunning(const Process& process) {
    const auto stat = statOf(process.pid);
    return stat && stat->startTime == process.startTime && !exited(*stat);
}

// What tells the client's processes apart from the user's other ones.
struct ClientSignature {
    // Links resolved; empty when the entry's program is not found, or is one that other software
    // shares (an AppImage's too: its runtime).
    fs::path program;
    std::optional<fs::path> interpreter;  // when the program is a script
    std::vector<std::string> leading;     // the entry's arguments
    std::optional<fs::path> appImage;     // the entry's AppImage, links resolved
    fs::path entryFile;
    std::string entryId;
    std::vector<fs::path> folders;
    std::vector<fs::path> autostartFolders;
};

bool beginsWith(const std::vector<std::string>& words, std::size_t from, const std::vector<std::string>& leading) {
    return from <= words.size() && words.size() - from >= leading.size() &&
           std::equal(leading.begin(), leading.end(), words.begin() + static_cast<std::ptrdiff_t>(from));
}

// What is read of one of the user's processes.
struct ProcessView {
    fs::path folder;
    fs::path exe;  // empty when unreadable
    std::vector<std::string> argv;
};

ProcessView viewOf(const fs::path& procFolder) {
    ProcessView view{procFolder, {}, {}};
    std::error_code ec;
    view.exe = fs::read_symlink(procFolder / "exe", ec);
    if (ec) view.exe.clear();
    if (const auto bytes = readBounded(procFolder / "cmdline", maxProcFileBytes)) view.argv = splitAtNul(*bytes);
    return view;
}

// The index in argv of the first word after the interpreter's options (a script, or a command).
std::optional<std::size_t> firstOperand(const std::vector<std::string>& argv) {
    for (std::size_t i = 1; i < argv.size(); ++i)
        if (argv[i].size() <= 1 || argv[i].front() != '-') return i;
    return std::nullopt;
}

// The script the process runs under its interpreter, links resolved: the first word after the
// interpreter's options, when the process's executable is that script's interpreter.
std::optional<fs::path> scriptRun(const ProcessView& view) {
    const auto at = firstOperand(view.argv);
    if (!at || view.exe.empty()) return std::nullopt;
    fs::path script = view.argv[*at];
    std::error_code ec;
    if (script.is_relative()) script = fs::read_symlink(view.folder / "cwd", ec) / script;
    if (ec) return std::nullopt;
    const fs::path resolved = fs::canonical(script, ec);
    if (ec || scriptInterpreter(resolved) != view.exe) return std::nullopt;
    return resolved;
}

// A shell (or another interpreter) given a command line: `sh -c '...'`, `sh -ec '...'`.
bool runsCommandString(const ProcessView& view) {
    for (std::size_t i = 1; i < view.argv.size(); ++i) {
        const std::string& word = view.argv[i];
        if (word.size() <= 1 || word.front() != '-') return false;
        const bool letters = std::all_of(word.begin() + 1, word.end(), [](unsigned char c) { return std::isalpha(c); });
        if (letters && word.back() == 'c') return true;
    }
    return false;
}

// The process runs `program` with arguments that begin with `leading`: as its executable, or as
// the script its interpreter was given.
bool runsProgram(const ProcessView& view, const fs::path& program, const std::optional<fs::path>& interpreter,
                 const std::vector<std::string>& leading) {
    if (view.exe.empty() || view.argv.empty()) return false;
    if (view.exe == program) return beginsWith(view.argv, 1, leading);
    if (!interpreter || view.exe != *interpreter) return false;
    const auto at = firstOperand(view.argv);
    if (!at) return false;
    fs::path script = view.argv[*at];
    std::error_code ec;
    if (script.is_relative()) script = fs::read_symlink(view.folder / "cwd", ec) / script;
    if (ec) return false;
    const fs::path resolved = fs::canonical(script, ec);
    return !ec && resolved == program && beginsWith(view.argv, *at + 1, leading);
}

bool isEntryFile(const std::string& file, const ClientSignature& signature) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(file, ec);
    if (!ec && resolved == signature.entryFile) return true;
    // Its autostart copy, as a session without systemd's units starts it.
    const fs::path normal = fs::path(file).lexically_normal();
    for (const fs::path& folder : signature.autostartFolders)
        if (normal.parent_path() == folder && normal.filename() == signature.entryId) return true;
    // The same id from another folder: a copy the user has since put before it.
    for (const fs::path& folder : signature.folders) {
        const fs::path inside = normal.lexically_relative(folder);
        if (inside.empty() || *inside.begin() == "..") continue;
        std::string id = inside.generic_string();
        std::replace(id.begin(), id.end(), '/', '-');
        if (id == signature.entryId) return true;
    }
    return false;
}

// The marks that launchers leave in the environment of what they start. Each names the launched
// process by its number; what it starts inherits them with a number not its own.
struct LaunchMarks {
    std::optional<std::string> desktopFile;     // GIO: the entry it was launched from
    std::optional<std::string> desktopFilePid;  // GIO
    std::optional<std::string> systemdExecPid;  // systemd: what a service's command started
    // The AppImage runtime, for what it starts from the AppImage's mount: the AppImage and the mount.
    std::optional<std::string> appImage;
    std::optional<std::string> appDir;
};

LaunchMarks marksOf(const fs::path& procFolder) {
    LaunchMarks marks;
    const auto bytes = readBounded(procFolder / "environ", maxProcFileBytes);
    if (!bytes) return marks;
    for (const std::string& variable : splitAtNul(*bytes)) {
        if (variable.rfind(launchedFileKey, 0) == 0) marks.desktopFile = variable.substr(launchedFileKey.size());
        if (variable.rfind(launchedPidKey, 0) == 0) marks.desktopFilePid = variable.substr(launchedPidKey.size());
        if (variable.rfind(systemdExecPidKey, 0) == 0) marks.systemdExecPid = variable.substr(systemdExecPidKey.size());
        if (variable.rfind(appImageKey, 0) == 0) marks.appImage = variable.substr(appImageKey.size());
        if (variable.rfind(appDirKey, 0) == 0) marks.appDir = variable.substr(appDirKey.size());
    }
    return marks;
}

// Runs a program from the mount of `appImage`. What the client opens of other programs (a
// browser) inherits the runtime's variables, but runs from elsewhere.
bool runsFromAppImage(const ProcessView& view, const LaunchMarks& marks, const fs::path& appImage) {
    if (!marks.appImage || !marks.appDir || view.exe.empty()) return false;
    std::error_code ec;
    if (fs::canonical(*marks.appImage, ec) != appImage || ec) return false;
    const fs::path mount = fs::canonical(*marks.appDir, ec);
    if (ec || mount == mount.root_path()) return false;
    const auto program = scriptRun(view);
    const fs::path inside = (program ? *program : view.exe).lexically_relative(mount);
    return !inside.empty() && *inside.begin() != ".." && *inside.begin() != ".";
}

// Runs the client's program: the entry's, with the entry's arguments unless `anyArguments`; for an
// AppImage, one from its mount.
bool runsClient(const ProcessView& view, const LaunchMarks& marks, const ClientSignature& signature,
                bool anyArguments) {
    if (signature.appImage) return runsFromAppImage(view, marks, *signature.appImage);
    if (signature.program.empty()) return false;
    static const std::vector<std::string> none;
    return runsProgram(view, signature.program, signature.interpreter, anyArguments ? none : signature.leading);
}

// Launched from the entry, as the desktop marks it (GIO). A process that only inherited the mark
// from the client (or from one of its own children) is not the client by the mark; one whose mark
// lacks the number (another launcher's, or a child's that dropped it) is only with the client's
// program.
bool launchedFromEntry(const LaunchMarks& marks, const ProcessView& view, int pid, const ClientSignature& signature) {
    if (!marks.desktopFile || marks.desktopFile->empty() || !isEntryFile(*marks.desktopFile, signature)) return false;
    if (marks.desktopFilePid) return *marks.desktopFilePid == std::to_string(pid);
    return runsClient(view, marks, signature, true);
}

// The process's cgroup in the unified (v2) hierarchy, from the "0::" line; none without one.
std::optional<std::string> unifiedCgroup(const fs::path& file) {
    const auto bytes = readBounded(file, 64 * 1024);
    if (!bytes) return std::nullopt;
    std::istringstream lines(*bytes);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("0::", 0) == 0) return line.substr(3);
    return std::nullopt;
}

std::string_view lastComponent(std::string_view cgroup) {
    const std::size_t slash = cgroup.rfind('/');
    return slash == std::string_view::npos ? cgroup : cgroup.substr(slash + 1);
}

bool isOwn(const fs::path& procFolder) {
    struct stat info {};
    return ::stat(procFolder.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

std::optional<int> pidOf(const fs::path& procFolder) {
    const std::string name = procFolder.filename().string();
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(name);
}

// The client's own processes. The client itself: a process running the entry's program with the
// entry's arguments (for an AppImage, one from its mount), one the desktop marked as launched from
// the entry, or the process a desktop or systemd started in a unit of the entry. Below them only
// what runs the client's own program (an Electron client's helpers); below a launcher script, also
// what the script started. Never what the client started of other programs (a browser, an
// editor), nor anything below that, nor the AppImage runtime.
std::vector<Process> clientProcesses(const ClientSignature& signature,
                                     const ClaudeDesktopControl::CgroupFile& cgroupFile) {
    struct Seen {
        ProcessStat stat;
        bool own = false;
        ProcessView view;
    };
    std::map<int, Seen> all;
    std::set<int> roots;
    // The user's processes in units of the entry, by unit.
    std::map<std::string, std::vector<int>> units;
    const int self = ::getpid();
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = pidOf(it->path());
        if (!pid) continue;
        const auto stat = statOf(*pid);
        if (!stat) continue;
        const bool own = *pid != self && !exited(*stat) && isOwn(it->path());
        Seen& seen = all[*pid];
        seen.stat = *stat;
        seen.own = own;
        if (!own) continue;
        seen.view = viewOf(it->path());
        const LaunchMarks marks = marksOf(it->path());
        if (runsClient(seen.view, marks, signature, false) || launchedFromEntry(marks, seen.view, *pid, signature))
            roots.insert(*pid);
        const auto cgroup = unifiedCgroup(cgroupFile(*pid));
        if (!cgroup) continue;
        const auto unit = AppUnit::parse(lastComponent(*cgroup));
        if (!unit || unit->desktopEntryId != signature.entryId) continue;
        if (!unit->scope) {
            // systemd marks what it starts for a service with its number.
            if (marks.systemdExecPid == std::to_string(*pid)) roots.insert(*pid);
        } else {
            units[*cgroup].push_back(*pid);
        }
    }
    // In a scope, the desktop put the process it launched; what that process starts shares it.
    // The launched one is the oldest, and its parent is outside: the desktop's launcher, not the
    // service manager (in its init.scope), which adopts what was left when its parent ended.
    for (const auto& [cgroup, members] : units) {
        unsigned long long oldest = std::numeric_limits<unsigned long long>::max();
        for (int pid : members) oldest = std::min(oldest, all[pid].stat.startTime);
        for (int pid : members) {
            const Seen& seen = all[pid];
            if (seen.stat.startTime != oldest || seen.stat.ppid <= 0) continue;
            const auto parentCgroup = unifiedCgroup(cgroupFile(seen.stat.ppid));
            if (parentCgroup && *parentCgroup != cgroup && lastComponent(*parentCgroup) != "init.scope")
                roots.insert(pid);
        }
    }

    std::multimap<int, int> children;
    for (const auto& [pid, seen] : all) children.emplace(seen.stat.ppid, pid);
    struct Pending {
        int pid;
        std::set<fs::path> programs;  // of the client, from the processes above
        bool launcher;                // a root, or the direct child of a launcher script
    };
    std::set<int> chosen;
    std::vector<Pending> pending;
    for (int root : roots) pending.push_back({root, {}, true});
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        const Seen& seen = all[next.pid];
        // The AppImage runtime serving the mount: ended first, it would take the files of a client
        // that is still quitting.
        if (signature.appImage && seen.view.exe == *signature.appImage) continue;
        if (!seen.own || !chosen.insert(next.pid).second) continue;
        // A launcher script (or a shell given a command) passes for what it starts: its
        // interpreter is never the client's program, or a shell script the client runs (such
        // as xdg-open) would be taken for the client.
        const bool script = next.launcher && (scriptRun(seen.view) || runsCommandString(seen.view));
        if (!script && !seen.view.exe.empty()) next.programs.insert(seen.view.exe);
        const auto [first, last] = children.equal_range(next.pid);
        for (auto child = first; child != last; ++child) {
            const Seen& below = all[child->second];
            if (script || next.programs.count(below.view.exe))
                pending.push_back({child->second, next.programs, script});
        }
    }
    std::vector<Process> out;
    for (int pid : chosen) out.push_back({pid, all[pid].stat.startTime});
    return out;
}

std::optional<DesktopEntry> loadEntry(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || ec) return std::nullopt;
    const auto size = fs::file_size(file, ec);
    if (ec || size > maxEntryBytes) return std::nullopt;
    const auto bytes = readBounded(file, maxEntryBytes);
    if (!bytes) return std::nullopt;
    return DesktopEntry::parse(*bytes);
}

// Counts as installed: not deleted, no terminal program, not run by a package dispatcher (whose
// client keeps its configuration apart), and the program TryExec names is there.
bool counts(const DesktopEntry& entry) {
    if (entry.hidden || entry.terminal) return false;
    const auto words = withoutEnvPrefix(entry.commandLine());
    if (!words.empty())
        if (const auto program = onPath(words.front()); program && dispatcher(*program)) return false;
    return entry.tryExec.empty() || onPath(entry.tryExec).has_value();
}

// An entry by the client's name is the client's own only when it starts Claude's program:
// `claude`, `claude-desktop` or a Claude AppImage. A browser's shortcut for the website is not.
bool startsClaude(const DesktopEntry& entry) {
    if (entry.startupWMClass.rfind("crx_", 0) == 0) return false;
    const auto words = withoutEnvPrefix(entry.commandLine());
    if (words.empty()) return false;
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i].rfind("--app-id=", 0) == 0 || words[i].rfind("--app=", 0) == 0) return false;
    std::string name = fs::path(words.front()).filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "claude" || name == "claude-desktop" || (name.starts_with("claude") && name.ends_with(".appimage"));
}

// The .desktop files of a folder with their ids, in id order.
std::vector<std::pair<std::string, fs::path>> entriesIn(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end && out.size() < maxEntriesPerFolder; it.increment(ec)) {
        if (it.depth() >= maxFolderDepth) it.disable_recursion_pending();
        if (it->path().extension() != ".desktop") continue;
        std::string id = it->path().lexically_relative(folder).generic_string();
        std::replace(id.begin(), id.end(), '/', '-');
        out.emplace_back(std::move(id), it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<int> processesRunning(const fs::path& executable, const std::vector<std::string>& leadingArguments) {
    std::vector<int> found;
    const auto interpreter = scriptInterpreter(executable);
    const int self = ::getpid();
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = pidOf(it->path());
        if (!pid || *pid == self || !isOwn(it->path())) continue;
        if (runsProgram(viewOf(it->path()), executable, interpreter, leadingArguments)) found.push_back(*pid);
    }
    return found;
}

ClaudeDesktopControl::ClaudeDesktopControl(std::string desktopEntryId, std::vector<fs::path> applicationFolders,
                                           CgroupFile cgroupFile, std::vector<fs::path> autostartFolders)
    : desktopEntryId_(std::move(desktopEntryId)),
      applicationFolders_(std::move(applicationFolders)),
      cgroupFile_(std::move(cgroupFile)),
      autostartFolders_(std::move(autostartFolders)) {
    if (!cgroupFile_) cgroupFile_ = [](int pid) { return fs::path("/proc") / std::to_string(pid) / "cgroup"; };
}

std::vector<fs::path> ClaudeDesktopControl::xdgApplicationFolders() {
    return xdgFolders("XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"},
                      "applications");
}

std::vector<fs::path> ClaudeDesktopControl::xdgAutostartFolders() {
    return xdgFolders("XDG_CONFIG_HOME", ".config", "XDG_CONFIG_DIRS", {"/etc/xdg"}, "autostart");
}

std::vector<fs::path> ClaudeDesktopControl::folders() const {
    return applicationFolders_.empty() ? xdgApplicationFolders() : applicationFolders_;
}

std::vector<fs::path> ClaudeDesktopControl::autostartFolders() const {
    return autostartFolders_.empty() ? xdgAutostartFolders() : autostartFolders_;
}

std::optional<ClaudeDesktopControl::Located> ClaudeDesktopControl::locate() const {
    const auto all = folders();
    const bool validId = !desktopEntryId_.empty() && desktopEntryId_.find('/') == std::string::npos;
    if (validId) {
        for (const fs::path& folder : all) {
            const fs::path file = folder / desktopEntryId_;
            std::error_code ec;
            if (!fs::is_regular_file(file, ec)) continue;
            // The first entry with the id hides the later ones, also when it is hidden itself.
            const auto parsed = loadEntry(file);
            if (parsed && counts(*parsed)) return Located{file, desktopEntryId_, *parsed};
            break;
        }
    }
    // Packaged under another id: an entry by the client's name.
    std::set<std::string> seen;
    for (const fs::path& folder : all) {
        for (const auto& [id, file] : entriesIn(folder)) {
            if (!seen.insert(id).second || (validId && id == desktopEntryId_)) continue;
            const auto parsed = loadEntry(file);
            if (parsed && (parsed->name == "Claude" || parsed->name == "Claude Desktop") && startsClaude(*parsed) &&
                counts(*parsed))
                return Located{file, id, *parsed};
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> ClaudeDesktopControl::entry() const {
    const auto found = locate();
    if (!found) return std::nullopt;
    return found->entry;
}

std::optional<fs::path> ClaudeDesktopControl::executable() const {
    const auto found = entry();
    if (!found) return std::nullopt;
    const auto words = withoutEnvPrefix(found->commandLine());
    if (!words.empty())
        if (auto program = onPath(words.front())) return program;
    if (!found->tryExec.empty()) return onPath(found->tryExec);
    return std::nullopt;
}

bool ClaudeDesktopControl::isInstalled() const {
    return locate().has_value();
}

namespace {

ClientSignature signatureOf(const ClaudeDesktopControl::Located& found, std::vector<fs::path> folders,
                            std::vector<fs::path> autostartFolders) {
    ClientSignature signature;
    const auto words = withoutEnvPrefix(found.entry.commandLine());
    if (!words.empty()) {
        if (auto program = onPath(words.front())) {
            if (isAppImage(*program)) {
                signature.appImage = *program;
            } else if (!sharedProgram(*program)) {
                signature.program = *program;
                signature.interpreter = scriptInterpreter(*program);
            }
        }
        // The entry's own arguments too: a program installed for all (a system-wide Electron) runs
        // other things for the user that must not be asked to end.
        signature.leading.assign(words.begin() + 1, words.end());
    }
    std::error_code ec;
    signature.entryFile = fs::canonical(found.file, ec);
    if (ec) signature.entryFile = found.file;
    signature.entryId = found.id;
    for (fs::path& folder : folders) folder = folder.lexically_normal();
    signature.folders = std::move(folders);
    for (fs::path& folder : autostartFolders) folder = folder.lexically_normal();
    signature.autostartFolders = std::move(autostartFolders);
    return signature;
}

}  // namespace

std::vector<int> ClaudeDesktopControl::runningProcesses() const {
    const auto found = locate();
    if (!found) return {};
    std::vector<int> pids;
    for (const Process& p : clientProcesses(signatureOf(*found, folders(), autostartFolders()), cgroupFile_))
        pids.push_back(p.pid);
    return pids;
}

DesktopClientControl::QuitResult ClaudeDesktopControl::quitAndWait(std::chrono::milliseconds bound) {
    const auto found = locate();
    if (!found) return QuitResult::notRunning;
    const std::vector<Process> running =
        clientProcesses(signatureOf(*found, folders(), autostartFolders()), cgroupFile_);
    if (running.empty()) return QuitResult::notRunning;
    // Every one of them: a launcher shell that ends leaves its program running otherwise.
    for (const Process& process : running)
        if (stillRunning(process)) ::kill(process.pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        if (std::none_of(running.begin(), running.end(), stillRunning)) return QuitResult::quit;
        if (std::chrono::steady_clock::now() >= deadline) return QuitResult::stillRunning;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool ClaudeDesktopControl::launch() {
    const auto found = locate();
    if (!found) return false;
    const auto words = found->entry.commandLine();
    if (words.empty()) return false;
    // Started by the name the entry gives, so a launcher script or link still works as intended.
    const auto program = onPath(words.front(), false);
    if (!program) return false;
    // Marked as the desktop marks what it launches from an entry, so the next restart finds it
    // whatever the launcher execs. The shell only sets its own number and execs; it reads none of
    // the entry's words.
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE_PID=$$; export GIO_LAUNCHED_DESKTOP_FILE_PID; "
                                         "exec \"$0\" \"$@\""),
                          QString::fromStdString(program->string())};
    for (std::size_t i = 1; i < words.size(); ++i) arguments << QString::fromStdString(words[i]);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"), QString::fromStdString(found->file.string()));
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

}  // namespace mossgate
