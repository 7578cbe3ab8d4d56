#pragma once
// `mossgate-cli serve` as an AI client runs it: one long-lived child with pipes to its standard
// input and output, one JSON-RPC line at a time. Header-only and free of Mossgate's libraries, so
// the tools benchmark can also build on its own.
//
//   ServeProcess serve("/path/mossgate-cli");
//   std::string reply = serve.request(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

extern char** environ;

namespace mossgate::bench {

class ServeProcess {
  public:
    explicit ServeProcess(const std::string& cli) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            closeBoth(toChild);
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        char* argv[] = {const_cast<char*>(cli.c_str()), const_cast<char*>("serve"), nullptr};
        const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
        if (spawned != 0) {
            ::close(in_);
            ::close(out_);
            throw std::runtime_error("cannot start " + cli);
        }
    }
    ~ServeProcess() {
        ::close(in_);  // end of input ends serve
        char buf[4096];
        while (::read(out_, buf, sizeof buf) > 0) {
        }
        ::close(out_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    // Sends one request line (the line feed is added here) and returns the next reply line,
    // without its line feed.
    std::string request(std::string_view line) {
        sending_.assign(line);
        sending_ += '\n';
        for (std::size_t done = 0; done < sending_.size();) {
            const ssize_t n = ::write(in_, sending_.data() + done, sending_.size() - done);
            if (n <= 0) throw std::runtime_error("serve closed its input");
            done += static_cast<std::size_t>(n);
        }
        for (;;) {
            if (auto lf = pending_.find('\n'); lf != std::string::npos) {
                std::string reply = pending_.substr(0, lf);
                pending_.erase(0, lf + 1);
                return reply;
            }
            char chunk[65536];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) throw std::runtime_error("serve ended");
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t pid() const { return pid_; }

  private:
    static void closeBoth(int fds[2]) {
        ::close(fds[0]);
        ::close(fds[1]);
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string sending_, pending_;
};

}  // namespace mossgate::bench
