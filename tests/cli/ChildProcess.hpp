#pragma once

// Runs a program as a child process with a given environment and standard input, and collects its
// exit status, standard output and standard error. Used by the helper's tests and benchmark.
//
//   ChildResult r = runChild({"/path/mossgate-cli", "status"}, environment, "");
//   EXPECT_EQ(r.status, 0);
//
// A child that may hang, or one started without some of its standard descriptors, goes in two steps:
//
//   Child child = startChild({"/path/mossgate-cli", "serve"}, environment, /*closed=*/{1});
//   ChildResult r = finishChild(child, input, std::chrono::seconds(30));

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace mossgate::testing {

struct ChildResult {
    int status = -1;  // the exit status; 128 + the signal when killed by one
    std::string out;
    std::string err;
    bool timedOut = false;  // still running at the time-out, and killed then
};

// The variables a test child inherits from this process (D-Bus session, trust store, runtime dir,
// PATH), with `overrides` ("NAME=value") set on top.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (const char* name : {"PATH", "DBUS_SESSION_BUS_ADDRESS", "SSL_CERT_FILE", "XDG_RUNTIME_DIR", "HOME",
                             "XDG_CONFIG_HOME", "XDG_DATA_HOME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value) env.push_back(std::string(name) + "=" + value);
    }
    for (const std::string& o : overrides) {
        const std::string name = o.substr(0, o.find('='));
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        env.push_back(o);
    }
    return env;
}

// A started child and this process's ends of its standard input, output and error.
struct Child {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
};

// Starts the program with pipes on its descriptors 0, 1 and 2, except those listed in `closed`,
// which the child starts without.
inline Child startChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::vector<int>& closed = {}) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int childEnds[3] = {in[0], out[1], err[1]};
    for (int fd = 0; fd < 3; ++fd) {
        if (std::find(closed.begin(), closed.end(), fd) != closed.end()) {
            posix_spawn_file_actions_addclose(&actions, fd);
        } else {
            posix_spawn_file_actions_adddup2(&actions, childEnds[fd], fd);
        }
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    return {pid, in[1], out[0], err[0]};
}

// Feeds `input` to the child and closes its standard input, collects both outputs and waits for it
// to end. With a time-out, a child that has not ended by then is killed and marked `timedOut`.
inline ChildResult finishChild(Child& child, const std::string& input,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds::zero()) {
    // Feed standard input while draining both outputs, so no side can block the other.
    ::signal(SIGPIPE, SIG_IGN);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const bool bounded = timeout > std::chrono::milliseconds::zero();
    // Readable once the child has ended, so the wait for it can be bounded too.
    int exitFD = bounded ? static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0)) : -1;
    if (bounded && exitFD < 0) throw std::runtime_error("pidfd_open failed");
    ChildResult result;
    std::size_t written = 0;
    int& inFD = child.in;
    if (input.empty() && inFD >= 0) {
        ::close(inFD);
        inFD = -1;
    }
    int &outFD = child.out, &errFD = child.err;
    while (outFD >= 0 || errFD >= 0 || exitFD >= 0) {
        pollfd fds[4];
        int n = 0;
        if (inFD >= 0) fds[n++] = {inFD, POLLOUT, 0};
        if (outFD >= 0) fds[n++] = {outFD, POLLIN, 0};
        if (errFD >= 0) fds[n++] = {errFD, POLLIN, 0};
        if (exitFD >= 0) fds[n++] = {exitFD, POLLIN, 0};
        int wait = -1;
        if (bounded) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        const int ready = ::poll(fds, static_cast<nfds_t>(n), wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) {
            ::kill(child.pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == exitFD) {
                ::close(exitFD);
                exitFD = -1;
                continue;
            }
            if (fds[i].fd == inFD) {
                const ssize_t w = ::write(inFD, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 || written == input.size()) {
                    ::close(inFD);
                    inFD = -1;
                }
                continue;
            }
            char buf[65536];
            const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
            std::string& sink = fds[i].fd == outFD ? result.out : result.err;
            if (r > 0) {
                sink.append(buf, static_cast<std::size_t>(r));
            } else {
                ::close(fds[i].fd);
                (fds[i].fd == outFD ? outFD : errFD) = -1;
            }
        }
    }
    for (int* fd : {&inFD, &outFD, &errFD, &exitFD}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

inline ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            const std::string& input) {
    Child child = startChild(argv, env);
    return finishChild(child, input);
}

}  // namespace mossgate::testing
