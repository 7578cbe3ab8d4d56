#include "app/ClaudeDesktopControl.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace mossgate {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t maxEntryBytes = 1024 * 1024;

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

// The arguments of a process after its program name; none when they cannot be read.
std::optional<std::vector<std::string>> argumentsOf(const fs::path& procFolder) {
    std::ifstream in(procFolder / "cmdline", std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
    if (words.empty()) return std::nullopt;
    words.erase(words.begin());
    return words;
}

bool isClient(const fs::path& procFolder, const fs::path& executable, const std::vector<std::string>& leading) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink(procFolder / "exe", ec);
    if (ec || exe != executable) return false;
    const auto arguments = argumentsOf(procFolder);
    return arguments && arguments->size() >= leading.size() &&
           std::equal(leading.begin(), leading.end(), arguments->begin());
}

bool stillRunning(int pid, const fs::path& executable, const std::vector<std::string>& leading) {
    if (::kill(pid, 0) != 0) return false;
    // The number may already belong to another program.
    return isClient("/proc/" + std::to_string(pid), executable, leading);
}

}  // namespace

std::vector<int> processesRunning(const fs::path& executable, const std::vector<std::string>& leadingArguments) {
    std::vector<int> found;
    std::error_code ec;
    const uid_t self = ::geteuid();
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat info {};
        if (::stat(it->path().c_str(), &info) != 0 || info.st_uid != self) continue;
        if (!isClient(it->path(), executable, leadingArguments)) continue;
        const int pid = std::stoi(name);
        if (pid != ::getpid()) found.push_back(pid);
    }
    return found;
}

ClaudeDesktopControl::ClaudeDesktopControl(std::string desktopEntryId, std::vector<fs::path> applicationFolders)
    : desktopEntryId_(std::move(desktopEntryId)), applicationFolders_(std::move(applicationFolders)) {}

std::vector<fs::path> ClaudeDesktopControl::xdgApplicationFolders() {
    const char* home = std::getenv("HOME");
    const fs::path homeData = fs::path(home && *home ? home : "/") / ".local/share";
    std::vector<fs::path> folders = splitFolders(std::getenv("XDG_DATA_HOME"), {homeData});
    folders.resize(1);
    for (const fs::path& folder : splitFolders(std::getenv("XDG_DATA_DIRS"), {"/usr/local/share", "/usr/share"}))
        folders.push_back(folder);
    for (fs::path& folder : folders) folder /= "applications";
    return folders;
}

std::optional<DesktopEntry> ClaudeDesktopControl::entry() const {
    if (desktopEntryId_.empty() || desktopEntryId_.find('/') != std::string::npos) return std::nullopt;
    const auto folders = applicationFolders_.empty() ? xdgApplicationFolders() : applicationFolders_;
    for (const fs::path& folder : folders) {
        const fs::path file = folder / desktopEntryId_;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > maxEntryBytes || ec) continue;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // The first entry with the id hides the later ones, also when it is hidden itself.
        auto parsed = DesktopEntry::parse(bytes.str());
        if (!parsed || parsed->hidden) return std::nullopt;
        return parsed;
    }
    return std::nullopt;
}

std::optional<fs::path> ClaudeDesktopControl::executable() const {
    const auto found = entry();
    if (!found) return std::nullopt;
    if (!found->tryExec.empty()) return onPath(found->tryExec);
    const auto words = found->commandLine();
    if (words.empty()) return std::nullopt;
    return onPath(words.front());
}

bool ClaudeDesktopControl::isInstalled() const {
    const auto found = entry();
    if (!found) return false;
    // TryExec names a program that must exist for the entry to count.
    return found->tryExec.empty() || onPath(found->tryExec).has_value();
}

DesktopClientControl::QuitResult ClaudeDesktopControl::quitAndWait(std::chrono::milliseconds bound) {
    const auto found = entry();
    const auto program = executable();
    if (!found || !program) return QuitResult::notRunning;
    // The entry's own arguments too: a shared program (a shell, a system-wide Electron) runs other
    // things for the user that must not be asked to end.
    std::vector<std::string> leading = found->commandLine();
    if (!leading.empty()) leading.erase(leading.begin());
    const std::vector<int> running = processesRunning(*program, leading);
    if (running.empty()) return QuitResult::notRunning;
    for (int pid : running) ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        bool any = false;
        for (int pid : running) any = any || stillRunning(pid, *program, leading);
        if (!any) return QuitResult::quit;
        if (std::chrono::steady_clock::now() >= deadline) return QuitResult::stillRunning;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool ClaudeDesktopControl::launch() {
    const auto found = entry();
    if (!found) return false;
    const auto words = found->commandLine();
    if (words.empty()) return false;
    // Started by the name the entry gives, so a launcher script or link still works as intended.
    const auto program = onPath(words.front(), false);
    if (!program) return false;
    QStringList arguments;
    for (std::size_t i = 1; i < words.size(); ++i) arguments << QString::fromStdString(words[i]);
    return QProcess::startDetached(QString::fromStdString(program->string()), arguments);
}

}  // namespace mossgate
