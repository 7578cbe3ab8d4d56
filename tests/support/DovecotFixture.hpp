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
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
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
        std::string all;
        for (const auto& file : sessionFiles(rawlogDir + "/" + user)) {
            std::ifstream in(file, std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                all += stamp(line) ? line.substr(line.find(' ') + 1) : line;
                all += '\n';
            }
        }
        return all;
    }

    // The client-side rawlog files (*.in) of a folder, in the order their sessions began: by the
    // time stamp of each file's first line. The names hold process numbers, which order nothing:
    // they change width at 10000 and wrap at pid_max. Files with nothing recorded yet come last.
    static std::vector<std::filesystem::path> sessionFiles(const std::string& folder) {
        struct Session {
            std::optional<std::pair<long long, long long>> begun;  // seconds, microseconds
            std::filesystem::path file;
        };
        std::vector<Session> sessions;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.path().extension() != ".in") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string first;
            std::getline(in, first);
            sessions.push_back({stamp(first), entry.path()});
        }
        std::sort(sessions.begin(), sessions.end(), [](const Session& a, const Session& b) {
            if (a.begun.has_value() != b.begun.has_value()) return a.begun.has_value();
            if (a.begun != b.begun) return a.begun < b.begun;
            return a.file < b.file;
        });
        std::vector<std::filesystem::path> files;
        for (auto& session : sessions) files.push_back(std::move(session.file));
        return files;
    }

    // The "<seconds>.<microseconds> " that rawlog puts before every line it records.
    static std::optional<std::pair<long long, long long>> stamp(const std::string& line) {
        const std::size_t space = line.find(' ');
        const std::size_t dot = line.find('.');
        if (space == std::string::npos || dot == std::string::npos || dot == 0 || dot + 1 >= space || space - dot > 7 ||
            dot > 18)
            return std::nullopt;
        const auto digitsOnly = [&](std::size_t from, std::size_t to) {
            return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(from),
                               line.begin() + static_cast<std::ptrdiff_t>(to),
                               [](char c) { return c >= '0' && c <= '9'; });
        };
        if (!digitsOnly(0, dot) || !digitsOnly(dot + 1, space)) return std::nullopt;
        // Microseconds as written, padded on the right, so ".5" and ".500000" compare alike.
        std::string micros = line.substr(dot + 1, space - dot - 1);
        micros.resize(6, '0');
        return std::make_pair(std::stoll(line.substr(0, dot)), std::stoll(micros));
    }
};

}  // namespace mossgate::testsupport
