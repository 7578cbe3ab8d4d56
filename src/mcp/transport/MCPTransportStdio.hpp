#pragma once

// MCPTransportStdio: serves one MCPServer over newline-delimited JSON on standard input and output.
// Each line is one message (one CR before the LF is dropped, empty lines are skipped, a last line
// without LF still counts); each reply is one write of compact JSON plus LF, and nothing else ever
// reaches the output. Strictly one message at a time. Reads with plain blocking read(2), so a pipe,
// a regular file and a terminal all work.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/JSONValue.hpp"
#include "mcp/protocol/MCPServer.hpp"

namespace mossgate {

// The transport's framing as a pure function of the bytes it is fed: lines end at LF, one CR
// before the LF is dropped, empty lines are skipped. A line longer than `maxLineBytes` is not
// kept: it comes out as an overlong line with no text. Each byte is looked at once, however the
// stream is split.
class NDJSONFramer {
  public:
    // Real requests are a few kilobytes; one client line must not take all memory.
    static constexpr std::size_t defaultMaxLineBytes = std::size_t{64} << 20;

    struct Line {
        std::string text;
        bool overlong = false;

        bool operator==(const Line&) const = default;
    };

    explicit NDJSONFramer(std::size_t maxLineBytes = defaultMaxLineBytes) : maxLineBytes_(maxLineBytes) {}

    // The lines that this chunk completes, in order.
    std::vector<Line> push(std::string_view chunk);
    // At the end of the input: the last line, which had no LF, if it holds anything.
    std::optional<Line> finish();
    // Bytes of the line in progress.
    const std::string& pending() const { return buffer_; }

  private:
    std::optional<Line> complete();

    std::size_t maxLineBytes_;
    std::string buffer_;
    bool overlong_ = false;
};

class MCPTransportStdio {
  public:
    // A longer line is dropped unread and answered with the parse error.
    static constexpr std::size_t maxLineBytes = NDJSONFramer::defaultMaxLineBytes;

    explicit MCPTransportStdio(const MCPServer& server, int inputFD = 0, int outputFD = 1);

    // Serves until the input ends or can no longer be read, then returns. Ignores SIGPIPE, so a
    // client that closes its end does not kill the process; failed writes are ignored.
    void run() const;

  private:
    void dispatch(const NDJSONFramer::Line& line) const;

    const MCPServer& server_;
    int inputFD_;
    int outputFD_;
};

// value.serialized() followed by one line feed.
std::string ndjsonFrame(const JSONValue& value);

}  // namespace mossgate
