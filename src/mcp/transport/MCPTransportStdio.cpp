/*
 * Reads standard input in chunks, lets NDJSONFramer cut them into lines, and hands each line to
 * the server, writing any reply plus LF to the output. run() owns the read loop, dispatch() turns
 * one line into at most one reply, and writeAll() pushes that reply out whole. The framer keeps
 * the unfinished line and its overlong flag between push() calls, so finish() has to come once
 * after the last read to flush a line that had no LF.
 */
#include "mcp/transport/MCPTransportStdio.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/AppLogger.hpp"

namespace mossgate {
namespace {

using Category = AppLogger::Category;

// write(2) may take only part of the bytes, so this loops until all are out; on EAGAIN it blocks
// in poll until the descriptor is writable, which lets a non-blocking output still receive the
// whole reply.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return;  // a closed or broken output: the reply is lost, serving goes on
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

MCPTransportStdio::MCPTransportStdio(const MCPServer& server, int inputFD, int outputFD)
    : server_(server), inputFD_(inputFD), outputFD_(outputFD) {}

void MCPTransportStdio::run() const {
    ::signal(SIGPIPE, SIG_IGN);
    AppLogger::info(Category::mcp, "stdio MCP server started");

    NDJSONFramer framer;
    std::vector<char> chunk(std::size_t{1} << 16);
    for (;;) {
        const ssize_t n = ::read(inputFD_, chunk.data(), chunk.size());
        // A read of zero bytes is the end of the input: the loop ends and the pending line is
        // flushed below.
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // A client may hand us a non-blocking descriptor: wait for data rather than stop.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{inputFD_, POLLIN, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            AppLogger::error(Category::mcp, "stdio input stream ended");
            break;
        }
        // Only lines this chunk completes are dispatched; for example a chunk "a\nb" dispatches
        // "a" and leaves "b" pending for the next chunk or for finish().
        for (const NDJSONFramer::Line& line : framer.push({chunk.data(), static_cast<std::size_t>(n)})) dispatch(line);
    }
    if (auto last = framer.finish()) dispatch(*last);
    AppLogger::info(Category::mcp, "stdio MCP server stopped");
}

void MCPTransportStdio::dispatch(const NDJSONFramer::Line& line) const {
    std::optional<std::string> reply =
        line.overlong ? JSONRPC::failure(std::nullopt, JSONRPCErrorCode::parseError, "Parse error").serialized()
                      : server_.handleRaw(line.text);
    // A message the server does not answer, such as a notification, writes nothing.
    if (!reply) return;
    reply->push_back('\n');
    writeAll(outputFD_, *reply);
}

std::optional<NDJSONFramer::Line> NDJSONFramer::complete() {
    // The buffer and flag are reset after being moved out, so the next line starts empty whatever
    // the moved-from string holds.
    Line line{std::move(buffer_), overlong_};
    buffer_.clear();
    overlong_ = false;
    // An overlong line is returned even with empty text so that it still gets its error; only a
    // normal line loses its CR, and "\r" alone becomes empty and is skipped.
    if (!line.overlong) {
        if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
        if (line.text.empty()) return std::nullopt;
    }
    return line;
}

std::vector<NDJSONFramer::Line> NDJSONFramer::push(std::string_view data) {
    std::vector<Line> lines;
    while (!data.empty()) {
        const void* lf = std::memchr(data.data(), '\n', data.size());
        const std::size_t take =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data.data()) : data.size();
        // With a limit of 10, 8 buffered bytes and a take of 3, the sum 11 exceeds the limit: the
        // line turns overlong, its memory is released, and its further bytes are ignored until the
        // LF.
        if (!overlong_ && buffer_.size() + take <= maxLineBytes_) {
            buffer_.append(data.data(), take);
        } else if (!overlong_) {
            overlong_ = true;
            std::string().swap(buffer_);
        }
        if (!lf) break;
        // Skips the taken bytes and the LF itself.
        data.remove_prefix(take + 1);
        if (auto line = complete()) lines.push_back(std::move(*line));
    }
    return lines;
}

std::optional<NDJSONFramer::Line> NDJSONFramer::finish() {
    return complete();
}

std::string ndjsonFrame(const JSONValue& value) {
    std::string frame = value.serialized();
    frame.push_back('\n');
    return frame;
}

}  // namespace mossgate
