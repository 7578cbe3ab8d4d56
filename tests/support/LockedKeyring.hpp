#pragma once

// The test keyring locked, as after a login that did not unlock it, for tests that run in a keyring
// session of their own (mossgate_test OWN_KEYRING): locking it there disturbs no other test. Without
// a display the desktop's unlock prompt fails at once, so what is locked stays locked.
//
//   LockedKeyring::lock();                                   // the login collection, through gdbus
//   UnlockWatch watch;                                       // records the Unlock calls on the bus
//   ...                                                      // the code under test
//   EXPECT_TRUE(watch.sawUnlock());                          // it asked the desktop to unlock
//   EXPECT_EQ(LockedKeyring::items(service, account), "locked");

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace mossgate::testsupport {

struct LockedKeyring {
    // Locks the login collection (the default one); true when gdbus succeeded.
    static bool lock() {
        return std::system(
                   "gdbus call --session --dest org.freedesktop.secrets --object-path "
                   "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "
                   "\"['/org/freedesktop/secrets/collection/login']\" >/dev/null") == 0;
    }

    // Where the Secret Service has items for service and account: "none", "locked", "unlocked" or
    // "both", asked over D-Bus directly (SearchItems lists locked items without unlocking them).
    static std::string items(const std::string& service, const std::string& account) {
        const std::string command =
            "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
            "--method org.freedesktop.Secret.Service.SearchItems \"{'service': '" +
            service + "', 'account': '" + account + "'}\" 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return "popen failed";
        std::string out;
        std::array<char, 512> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
        ::pclose(pipe);
        // The reply is "(unlocked paths, locked paths)": "(@ao [], [objectpath '...'])".
        const std::size_t split = out.find("], ");
        if (split == std::string::npos) return "unexpected reply: " + out;
        const bool unlocked = out.substr(0, split).find("objectpath") != std::string::npos;
        const bool locked = out.substr(split).find("objectpath") != std::string::npos;
        if (unlocked && locked) return "both";
        return unlocked ? "unlocked" : locked ? "locked" : "none";
    }
};

// A dbus-monitor on the session bus that records every Secret Service Unlock call while it lives.
class UnlockWatch {
  public:
    UnlockWatch() {
        char pattern[] = "/tmp/mossgate-unlock-watch.XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0) return;
        log_ = pattern;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fd, 1);
        posix_spawn_file_actions_adddup2(&actions, fd, 2);
        const char* argv[] = {"dbus-monitor", "--session",
                              "type='method_call',interface='org.freedesktop.Secret.Service',member='Unlock'", nullptr};
        if (::posix_spawnp(&pid_, "dbus-monitor", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fd);
        // It is listening once it has become a monitor (it then loses its own name).
        waitFor("NameLost", std::chrono::seconds(5));
    }
    ~UnlockWatch() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        if (!log_.empty()) std::filesystem::remove(log_, ec);
    }
    UnlockWatch(const UnlockWatch&) = delete;
    UnlockWatch& operator=(const UnlockWatch&) = delete;

    // An Unlock call has been seen (waiting a little for the monitor to write it).
    bool sawUnlock() const { return waitFor("member=Unlock", std::chrono::seconds(2)); }

  private:
    bool waitFor(const std::string& text, std::chrono::milliseconds bound) const {
        const auto end = std::chrono::steady_clock::now() + bound;
        do {
            std::ifstream in(log_);
            std::stringstream content;
            content << in.rdbuf();
            if (content.str().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    pid_t pid_ = -1;
    std::string log_;
};

}  // namespace mossgate::testsupport
