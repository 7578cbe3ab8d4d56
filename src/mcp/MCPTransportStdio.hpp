#pragma once

// MCPTransportStdio: serves one MCPServer over newline-delimited JSON on standard input and output.
// Each line is one message (one CR before the LF is dropped, empty lines are skipped, a last line
// without LF still counts); each reply is one write of compact JSON plus LF, and nothing else ever
// reaches the output. Strictly one message at a time. Reads with plain blocking read(2), so a pipe,
// a regular file and a terminal all work.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/JSONValue.hpp"
#include "mcp/MCPServer.hpp"

namespace mossgate {

class MCPTransportStdio {
  public:
    // A longer line is dropped unread and answered with the parse error, so one client line cannot
    // take all memory; real requests are a few kilobytes.
    static constexpr std::size_t maxLineBytes = std::size_t{64} << 20;

    explicit MCPTransportStdio(const MCPServer& server, int inputFD = 0, int outputFD = 1);

    // Serves until the input ends or can no longer be read, then returns. Ignores SIGPIPE, so a
    // client that closes its end does not kill the process; failed writes are ignored.
    void run() const;

  private:
    void dispatch(std::string& line, bool overlong) const;

    const MCPServer& server_;
    int inputFD_;
    int outputFD_;
};

// Cuts chunked data into lines with the same rules as the transport.
struct NDJSONFramer {
    std::string buffer;  // bytes after the last complete line

    std::vector<std::string> push(std::string_view chunk);
};

// value.serialized() followed by one line feed.
std::string ndjsonFrame(const JSONValue& value);

}  // namespace mossgate
