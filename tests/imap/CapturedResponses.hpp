#pragma once
// Reads the server transcripts captured from Dovecot (tests/imap/data) and splits them into the
// logical lines the connection hands to the parser: CR LF ends a line unless the line announces a
// literal, whose bytes (CR LF included) are then part of the line.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "imap/IMAPParser.hpp"

namespace mossgate::testing {

inline std::string readCaptured(const std::string& name) {
    std::ifstream in(std::string(MOSSGATE_TESTS_DIR) + "/imap/data/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing test data " + name);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::vector<std::string> logicalLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", pos);
        if (end == std::string_view::npos) throw std::runtime_error("transcript without final CR LF");
        const std::string_view piece = bytes.substr(pos, end - pos);
        pos = end + 2;
        if (auto n = IMAPParser::trailingLiteralLength(piece)) {
            line.append(piece).append("\r\n").append(bytes.substr(pos, static_cast<std::size_t>(*n)));
            pos += static_cast<std::size_t>(*n);
            continue;
        }
        line.append(piece);
        lines.push_back(std::move(line));
        line.clear();
    }
    return lines;
}

inline std::vector<std::string> capturedLines(const std::string& name) {
    return logicalLines(readCaptured(name));
}

}  // namespace mossgate::testing
