#pragma once

// CLIRunner: the commands of mossgate-cli. `serve` runs the MCP server on standard input and
// output; `test-connection`, `status` and `print-config` serve a user in a terminal. Results and
// the usage go to standard output; failures of test-connection and the comments of print-config
// go to standard error, so print-config's standard output is pure JSON. The helper has no options
// and reads no settings of its own: everything comes from the shared configuration and Keychain.

#include <string>
#include <string_view>
#include <vector>

namespace mossgate::CLIRunner {

// Dispatches on the first argument (the program name excluded). 0 success, 1 a command failed,
// 2 no command or an unknown one.
int run(const std::vector<std::string>& args);

int serve();
int testConnection();
int status();
int printConfig();

// The helper's own executable, symbolic links resolved.
std::string ownExecutablePath();
// Remembers the program's first argument, the fall-back of ownExecutablePath.
void setInvocationName(std::string argv0);

// The thirteen lines of the usage, each ending in a line feed.
std::string usageText();

}  // namespace mossgate::CLIRunner
