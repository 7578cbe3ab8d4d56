/*
 * Runs dbus-daemon as a session bus on a chosen unix socket, with a config file written next to
 * the socket that lets any connection own any name and send anywhere. The constructor writes the
 * config, spawns the daemon with its standard output on a pipe, and waits up to 30 seconds for it
 * to print its address. stop, called by the destructor and when no address comes, terminates and
 * reaps the daemon and deletes the config. The object owns the process, so copying is deleted.
 */
#pragma once

// A D-Bus session bus of the test's own at a socket path it chooses, with no service files: nothing
// can be activated on it. Ended by its process number when the object goes.
//
//   PrivateBus bus(folder / "bus", environment);   // listening once constructed
//   bus.address();                                  // "unix:path=..." as the daemon reports it

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace mossgate::testsupport {

class PrivateBus {
  public:
    // `environment`: the daemon's, as "NAME=value" entries.
    PrivateBus(const std::filesystem::path& socket, const std::vector<std::string>& environment) {
        // The config is named "<socket>.conf", so buses with different socket paths never share a
        // config file.
        config_ = socket.string() + ".conf";
        std::ofstream(config_) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig>\n"
                                  "  <type>session</type>\n"
                                  "  <listen>unix:path="
                               << socket.string()
                               << "</listen>\n"
                                  "  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                  "    <allow eavesdrop=\"true\"/>\n"
                                  "    <allow own=\"*\"/>\n"
                                  "  </policy>\n"
                                  "</busconfig>\n";
        // The daemon gets out[1] as its standard output, and --print-address=1 makes it print the
        // address there; this process reads out[0].
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // dup2 clears close-on-exec on the copy, so the daemon's descriptor 1 survives the exec
        // while the original pipe end does not.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, devnull, 0);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
        const std::string configOption = "--config-file=" + config_.string();
        const char* argv[] = {"/usr/bin/dbus-daemon", configOption.c_str(), "--nofork",
                              "--nopidfile",          "--print-address=1",  nullptr};
        // envp points into this copy, which must outlive posix_spawn; the daemon sees only these
        // entries.
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(devnull);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            pid_ = -1;
            throw std::runtime_error("cannot start dbus-daemon");
        }
        // It prints its address once it listens.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (address_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd fd{out[0], POLLIN, 0};
            // A timeout or an interrupted poll only re-checks the deadline; each wait lasts at
            // most 100 ms.
            if (::poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            // End of file or a read error means the daemon closed its output, so no more of the
            // address can come.
            if (n <= 0) break;
            address_.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        if (address_.find('\n') == std::string::npos) {
            stop();
            throw std::runtime_error("dbus-daemon did not report its address");
        }
        // Keeps the first line only, without its newline.
        address_.resize(address_.find('\n'));
    }
    ~PrivateBus() { stop(); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

  private:
    void stop() {
        // pid_ is -1 before a spawn and after a stop, so a second call only tries to delete the
        // config again.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::error_code ec;
        // The error_code form keeps a missing file from throwing out of the destructor.
        std::filesystem::remove(config_, ec);
    }

    pid_t pid_ = -1;
    std::filesystem::path config_;
    std::string address_;
};

}  // namespace mossgate::testsupport
