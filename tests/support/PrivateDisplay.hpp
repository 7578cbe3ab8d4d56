#pragma once

// A private X display, for tests of what a program does when DISPLAY is set, and the mark that ties
// processes to a test: a variable in a program's environment that everything it starts inherits, a
// bus daemon that forked away included (and what that daemon activates, which gets its environment).
//
//   PrivateDisplay display;                  // Xvfb on a free display number, ended when it goes
//   ProcessMark mark;                        // MOSSGATE_TEST_MARK=<unique to this object>
//   ... start the program with "DISPLAY=" + display.name() and mark.entry() in its environment ...
//   EXPECT_EQ(mark.running(), "");           // what carries the mark and still runs; ended when it goes

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace mossgate::testsupport {

inline constexpr std::string_view markVariable = "MOSSGATE_TEST_MARK";

// The mark of this object: "MOSSGATE_TEST_MARK=<pid>-<random>". Processes are found by it alone,
// never by name; the destructor ends those still running.
class ProcessMark {
  public:
    ProcessMark() {
        std::random_device random;
        value_ = std::to_string(::getpid()) + "-" + std::to_string(random()) + std::to_string(random());
        entry_ = std::string(markVariable) + "=" + value_;
    }
    ~ProcessMark() { endAll(); }
    ProcessMark(const ProcessMark&) = delete;
    ProcessMark& operator=(const ProcessMark&) = delete;

    // "MOSSGATE_TEST_MARK=<value>", for a child's environment.
    const std::string& entry() const { return entry_; }
    const std::string& value() const { return value_; }

    // The processes other than this one whose environment carries the mark.
    std::vector<pid_t> pids() const {
        std::vector<pid_t> out;
        std::error_code ec;
        for (const auto& dir : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = dir.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = static_cast<pid_t>(std::stol(name));
            if (pid == ::getpid()) continue;
            std::ifstream in(dir.path() / "environ", std::ios::binary);
            const std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (carries(environment)) out.push_back(pid);
        }
        return out;
    }

    // Those processes as "pid (program)" lines; empty when there are none.
    std::string running() const {
        std::string out;
        for (const pid_t pid : pids()) {
            std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
            std::string program;
            std::getline(in, program);
            out += std::to_string(pid) + " (" + program + ")\n";
        }
        return out;
    }

    // Ends every process that carries the mark, and waits (bounded) until none does.
    void endAll() const {
        for (int round = 0; round < 100; ++round) {
            const std::vector<pid_t> left = pids();
            if (left.empty()) return;
            for (const pid_t pid : left) ::kill(pid, round < 50 ? SIGTERM : SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

  private:
    bool carries(const std::string& environment) const {
        for (std::size_t at = 0; at < environment.size();) {
            const std::size_t end = environment.find('\0', at);
            const std::string_view variable(environment.data() + at,
                                            (end == std::string::npos ? environment.size() : end) - at);
            if (variable == entry_) return true;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return false;
    }

    std::string value_;
    std::string entry_;
};

// Xvfb on a display number it picks itself (-displayfd), started without any test's mark.
class PrivateDisplay {
  public:
    PrivateDisplay() {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // -displayfd needs a descriptor that survives the exec: a copy without close-on-exec.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, devnull, 0);
        posix_spawn_file_actions_adddup2(&actions, devnull, 1);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, markVariable.size() + 1) != std::string(markVariable) + "=")
                environment.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24", nullptr};
        const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(devnull);
        ::close(ready[1]);
        if (spawned != 0) {
            ::close(ready[0]);
            pid_ = -1;
            throw std::runtime_error("cannot start Xvfb");
        }
        // It writes the number once it accepts clients.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd fd{ready[0], POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) continue;
            char buffer[32];
            const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(ready[0]);
        if (number.find('\n') == std::string::npos) {
            stop();
            throw std::runtime_error("Xvfb did not report its display number");
        }
        name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~PrivateDisplay() { stop(); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // The value for DISPLAY.
    const std::string& name() const { return name_; }

  private:
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace mossgate::testsupport
