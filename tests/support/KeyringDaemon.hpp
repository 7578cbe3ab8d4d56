#pragma once

// The gnome-keyring of a keyring session of the test's own (mossgate_test OWN_KEYRING), ended and
// started again as after a crash or an upgrade. The daemon is found by the bus: the process that
// owns org.freedesktop.secrets on the session's bus, which no other test shares.
//
//   ASSERT_TRUE(KeyringDaemon::awaitOwner());        // before the first keyring call
//   const pid_t old = KeyringDaemon::ownerPid();     // 0 while no one owns the name
//   ASSERT_TRUE(KeyringDaemon::end(old));            // gone, and the name with it
//   ASSERT_TRUE(KeyringDaemon::start());             // unlocked again, owning the name

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace mossgate::testsupport {

struct KeyringDaemon {
    // The process number of the owner of org.freedesktop.secrets on the session bus; 0 when none.
    static pid_t ownerPid() {
        FILE* pipe = ::popen(
            "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method "
            "org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets 2>/dev/null",
            "r");
        if (!pipe) return 0;
        std::array<char, 128> buffer{};
        std::string out;
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
        ::pclose(pipe);
        // "(uint32 1234,)"
        const std::size_t at = out.find("uint32 ");
        return at == std::string::npos ? 0 : static_cast<pid_t>(std::stol(out.substr(at + 7)));
    }

    // Ends the daemon `pid` (the name's owner, as ownerPid() gave it) and waits until it has ended
    // and nobody owns the name.
    static bool end(pid_t pid) {
        if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return false;
        return waitFor([pid] { return !running(pid) && ownerPid() == 0; });
    }

    // Starts a daemon unlocked with the session's password (scripts/with-keyring.sh's), and waits
    // until it owns the name. It forks away, with none of our descriptors but /dev/null, and ends with
    // the session's bus.
    static bool start() {
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, devnull, 1);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
        pid_t pid = -1;
        const char* argv[] = {"gnome-keyring-daemon", "--unlock", "--components=secrets", nullptr};
        const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(devnull);
        ::close(input[0]);
        if (spawned == 0) {
            const std::string password = "mossgate-test";
            (void)!::write(input[1], password.data(), password.size());
        }
        ::close(input[1]);
        if (spawned != 0) return false;
        // The process started hands over to the daemon it forked and exits.
        ::waitpid(pid, nullptr, 0);
        return awaitOwner();
    }

    // Waits until a daemon owns org.freedesktop.secrets. The daemon claims the name a moment after
    // `gnome-keyring-daemon --unlock` has returned; a keyring call in that moment has the bus
    // activate a second daemon, with the keyring locked.
    static bool awaitOwner() {
        return waitFor([] { return ownerPid() != 0; });
    }

  private:
    // Whether the process runs; a zombie has ended (an orphan's may be reaped late).
    static bool running(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        const std::size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
    }

    template <typename Condition>
    static bool waitFor(Condition done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
};

}  // namespace mossgate::testsupport
