#pragma once

// Connection info of the test Dovecot started by the CTest fixtures `dovecot` and
// `dovecot_nomove` (tests/support/dovecot.cmake), for tests registered with mossgate_use_dovecot.
//
//   auto server = mossgate::testsupport::DovecotServer::fromEnvironment();   // or NOMOVE variable
//   std::string user = server.newAccount();   // fresh INBOX seeded with tests/support/mail/*.eml
//   mossgate::IMAPClient client(server.host, server.port, user, server.password);
//   ...
//   std::string sent = server.clientInput(user);   // what the client sent after LOGIN (rawlog)

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestPeers.hpp"

namespace mossgate::testsupport {

struct DovecotServer {
    std::map<std::string, std::string> values;  // every KEY=VALUE line of the env file
    std::string envFile;
    std::string host;
    int port = 0;
    std::string caFile;
    std::string untrustedCAFile;  // a CA that did not sign the server's certificate
    std::string password;         // every account's password
    std::string root;
    std::string rawlogDir;
    std::string newAccountScript;
    std::string kind;  // "normal" or "nomove"

    static DovecotServer load(const std::string& envFile) {
        std::ifstream in(envFile);
        if (!in) throw std::runtime_error("no test Dovecot env file at " + envFile);
        DovecotServer server;
        server.envFile = envFile;
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq != std::string::npos) server.values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        auto value = [&](const char* key) {
            auto found = server.values.find(key);
            if (found == server.values.end()) throw std::runtime_error(std::string("env file lacks ") + key);
            return found->second;
        };
        server.host = value("HOST");
        server.port = std::stoi(value("PORT"));
        server.caFile = value("CA_FILE");
        server.untrustedCAFile = value("UNTRUSTED_CA_FILE");
        server.password = value("PASSWORD");
        server.root = value("ROOT");
        server.rawlogDir = value("RAWLOG_DIR");
        server.newAccountScript = value("NEW_ACCOUNT");
        server.kind = value("KIND");
        return server;
    }

    // "MOSSGATE_DOVECOT_ENV" or "MOSSGATE_DOVECOT_NOMOVE_ENV", set by mossgate_use_dovecot.
    static DovecotServer fromEnvironment(const char* variable = "MOSSGATE_DOVECOT_ENV") {
        if (const auto missing = TestPeers::missingDovecot(variable)) throw std::runtime_error(*missing);
        return load(std::getenv(variable));
    }

    // A login name no other test uses; its INBOX holds the fixture mail unless `empty`.
    std::string newAccount(bool empty = false) const {
        std::string command = "bash '" + newAccountScript + "' '" + envFile + "'" + (empty ? " --empty" : "");
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) throw std::runtime_error("cannot run " + newAccountScript);
        std::string out;
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
        int status = ::pclose(pipe);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        if (status != 0 || out.empty()) throw std::runtime_error("new-account.sh failed");
        return out;
    }

    // Everything the client sent after LOGIN in the user's sessions, as Dovecot's rawlog
    // recorded it, one line per recorded line (its time stamp and CR LF removed), oldest session first.
    std::string clientInput(const std::string& user) const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(rawlogDir + "/" + user, ec)) {
            if (entry.path().extension() == ".in") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        std::string all;
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                auto space = line.find(' ');
                bool stamped =
                    space != std::string::npos && space > 0 && line.find_first_not_of("0123456789.") == space;
                all += stamped ? line.substr(space + 1) : line;
                all += '\n';
            }
        }
        return all;
    }
};

}  // namespace mossgate::testsupport
