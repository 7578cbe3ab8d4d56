// mossgate-cli: started by AI clients as `mossgate-cli serve`, or by a user in a terminal.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CLIRunner.hpp"
#include "core/SessionBus.hpp"

namespace {

// A client may start us with standard input, output or error closed. The first file we open (the
// journal's socket, at the first log line) would then take that number: serve would wait for ever
// reading it, or write its replies into it. /dev/null holds the place instead, so a closed input
// reads as its end and closed outputs swallow what goes to them.
void holdStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower ones are open by now, so the lowest free number is this one.
        ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardDescriptors();
    // MCP clients start us without the session bus's address: the keyring is reached through it.
    mossgate::SessionBus::announce();
    mossgate::CLIRunner::setInvocationName(argc > 0 && argv[0] ? argv[0] : "");
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::exit(mossgate::CLIRunner::run(args));
}
