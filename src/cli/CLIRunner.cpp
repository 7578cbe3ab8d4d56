/*
 * Carries out the helper's commands: run picks one from the first argument, serve hands freshly
 * built tools to an MCP server over standard input and output, test-connection reads the saved
 * address and its Keychain password, runs an IMAP test and records the outcome on the shared
 * configuration, status prints the get_status tool's JSON, and print-config prints a client block
 * naming this executable. Standard output goes through buffered stdio, standard error through
 * direct write calls. setInvocationName must run before ownExecutablePath for its fall-back to use
 * the program's first argument.
 */
#include "cli/CLIRunner.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/AppConfig.hpp"
#include "core/AppLogger.hpp"
#include "core/ClientConfigBlock.hpp"
#include "core/ConfigStore.hpp"
#include "core/EmailRiskDetector.hpp"
#include "core/KeychainError.hpp"
#include "core/KeychainStore.hpp"
#include "imap/IMAPClient.hpp"
#include "imap/IMAPConnectionTest.hpp"
#include "imap/IMAPError.hpp"
#include "mcp/protocol/MCPServer.hpp"
#include "mcp/tools/MCPTools.hpp"
#include "mcp/transport/MCPTransportStdio.hpp"

namespace mossgate::CLIRunner {
namespace {

// A function-local static, so the name exists on first use whatever the static initialisation
// order; it stays empty until setInvocationName is called.
std::string& invocationName() {
    static std::string name;
    return name;
}

// Buffered, one line feed appended; flushed by exit.
void printOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// Unbuffered, in one write, one line feed appended.
void printErr(std::string_view text) {
    // Copied so the text and its line feed leave in the same write.
    std::string bytes(text);
    bytes.push_back('\n');
    std::string_view rest = bytes;
    // Loops because write may take fewer bytes than asked; EINTR retries, and any other error
    // drops the rest without a report.
    while (!rest.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Builds a new MCPTools on each call from the shared stores, the shared risk detector and the
// standard client factory, so serve and status each get their own.
MCPTools sharedTools() {
    return MCPTools(ConfigStore::shared(), KeychainStore::shared(), EmailRiskDetector::shared(),
                    MCPTools::standardClientFactory());
}

// Records the outcome on the configuration as it is now, not as it was when the test began: the app
// may have saved other settings meanwhile. A failed save is not reported.
void recordTestResult(bool success) {
    const ConfigStore& store = ConfigStore::shared();
    AppConfig config = store.load();
    config.lastConnectionTestDate = std::chrono::system_clock::now();
    config.lastConnectionTestSuccess = success;
    try {
        store.save(config);
    } catch (...) {
    }
}

// Joins with single spaces: {"IMAP4rev1", "MOVE"} gives "IMAP4rev1 MOVE", an empty list gives "",
// and an empty first word adds no space before the next.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

}  // namespace

std::string usageText() {
    // Pads each name to a column of 18 characters: "status" (6) gets 12 spaces, "test-connection"
    // (15) gets 3, so every name must be at most 18 characters long for the count to stay valid.
    auto command = [](std::string_view name, std::string_view description) {
        std::string line = "  ";
        line += name;
        line.append(18 - name.size(), ' ');
        line += description;
        line += '\n';
        return line;
    };
    std::string text;
    text += "Mossgate \u2014 CLI helper\n";
    text += "\n";
    text += "USAGE:\n";
    text += "  mossgate-cli <command>\n";
    text += "\n";
    text += "COMMANDS:\n";
    text += command("serve", "Run as a stdio MCP server (used by Claude / Cowork).");
    text += command("test-connection", "Test the iCloud IMAP login using saved settings.");
    text += command("status", "Print safety settings and readiness as JSON.");
    text += command("print-config", "Print MCP client config JSON (never prints the password).");
    text += "\n";
    text += "Settings and the app password are managed by the\n";
    text += "\"Mossgate\" app and shared with this helper.\n";
    return text;
}

int run(const std::vector<std::string>& args) {
    auto usage = [] {
        const std::string text = usageText();
        // Drops usageText's final line feed because printOut adds one back.
        printOut(std::string_view(text).substr(0, text.size() - 1));
    };
    if (args.empty()) {
        usage();
        return 2;
    }
    const std::string& command = args.front();
    // Only the first argument is looked at; any further arguments are ignored.
    if (command == "serve") return serve();
    if (command == "test-connection") return testConnection();
    if (command == "status") return status();
    if (command == "print-config") return printConfig();
    if (command == "-h" || command == "--help" || command == "help") {
        usage();
        return 0;
    }
    // The message goes to standard error followed by an empty line (the explicit "\n" plus
    // printErr's own), while the usage below goes to standard output.
    printErr("Unknown command: " + command + "\n");
    usage();
    return 2;
}

int serve() {
    AppLogger::info(AppLogger::Category::mcp, "mossgate-cli serve starting");
    const MCPServer server(sharedTools());
    const MCPTransportStdio transport(server);
    // serve returns 0 once run returns, so nothing that ends the transport shows in the exit code.
    transport.run();
    return 0;
}

int testConnection() {
    const AppConfig config = ConfigStore::shared().load();
    // An empty address means unconfigured, the same test as AppConfig::isConfigured.
    if (config.email.empty()) {
        printErr("Not configured. Open the app and save your iCloud email + app password.");
        return 1;
    }
    std::optional<std::string> password;
    try {
        password = KeychainStore::shared().read(config.email);
    } catch (const KeychainError& e) {
        // A keyring that could not be read (locked, no bus, its daemon gone) is no missing password:
        // its own text says what stands in the way, as the tools show it.
        printErr(e.description());
        return 1;
    }
    // An absent entry and a stored empty password are treated alike.
    if (!password || password->empty()) {
        printErr("No app password in Keychain for " + AppLogger::redact(config.email) + ".");
        return 1;
    }

    const std::unique_ptr<IMAPClient> client = IMAPClient::forConfig(config, *password);
    const IMAPConnectionTestResult result = runIMAPConnectionTest(*client);
    // The outcome is saved to the configuration before anything is printed, for failure and
    // success alike.
    if (!result.succeeded()) {
        recordTestResult(false);
        printErr("\u274C Connection failed: " + (result.error ? result.error->description() : "An error occurred."));
        return 1;
    }

    recordTestResult(true);
    // Prints the full address, whereas the missing-password message above passes it through
    // redact.
    printOut("\u2705 Connected to " + config.imapHost + ":" + std::to_string(config.imapPort) + " as " + config.email);
    printOut(std::string("   INBOX selected OK \u00B7 MOVE supported: ") + (result.moveSupported ? "yes" : "no"));
    printOut("   Capabilities: " + joined(result.capabilities));
    return 0;
}

int status() {
    // Calls the same get_status tool an MCP client would, with no arguments; the exit code follows
    // the tool's isError flag.
    const ToolCallResult result = sharedTools().handle("get_status", JSONValue::Object{});
    printOut(result.structured.prettyString());
    return result.isError ? 1 : 0;
}

int printConfig() {
    const auto configHome = ConfigStore::shared().configHomeForClients();
    if (!ClientConfigBlock::canName(configHome)) {
        // Nothing on standard output: a block naming some other folder would send the helper there.
        printErr("The configuration folder's name is not valid UTF-8, so no client configuration can name it: " +
                 ClientConfigBlock::shownName(*configHome));
        printErr("Set XDG_CONFIG_HOME to a folder whose name is valid UTF-8.");
        return 1;
    }
    printOut(ClientConfigBlock::block(ownExecutablePath(), configHome).prettyString());
    // An empty argument gives a blank line on standard error, separating the hints from the JSON.
    printErr("");
    printErr("# Add the block above to your MCP client config.");
    printErr("# (This output never contains your app password.)");
    return 0;
}

std::string ownExecutablePath() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The kernel's link names the running file itself, whatever path or link started it.
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc link, falls back to the remembered first argument, or the bare name
    // "mossgate-cli" when none was set, made absolute against the current folder.
    if (ec || path.empty()) {
        ec.clear();
        path = invocationName().empty() ? fs::path("mossgate-cli") : fs::path(invocationName());
        path = fs::absolute(path, ec);
    }
    // Resolves links and dot steps for the parts that exist; on error the unresolved path is
    // returned instead.
    fs::path resolved = fs::weakly_canonical(path, ec);
    return (ec ? path : resolved).string();
}

void setInvocationName(std::string argv0) {
    invocationName() = std::move(argv0);
}

}  // namespace mossgate::CLIRunner
