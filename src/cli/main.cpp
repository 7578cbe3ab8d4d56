// mossgate-cli: started by AI clients as `mossgate-cli serve`, or by a user in a terminal.

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CLIRunner.hpp"

int main(int argc, char** argv) {
    mossgate::CLIRunner::setInvocationName(argc > 0 && argv[0] ? argv[0] : "");
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::exit(mossgate::CLIRunner::run(args));
}
