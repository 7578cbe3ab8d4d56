/*
 * Serves MCP over standard input and output. run reads in 64 KiB chunks, gathers the bytes up to
 * each line feed into one line buffer, and hands each finished line to dispatch, which asks the
 * server for a reply and writes it with writeAll. An overlong flag carried across chunks marks a
 * line being skipped. NDJSONFramer cuts buffered chunks into lines without that limit.
 */
#include "mcp/MCPTransportStdio.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/AppLogger.hpp"

namespace mossgate {
namespace {

using Category = AppLogger::Category;

// Loops because write may take only part of the bytes; a full non-blocking descriptor is waited on
// with poll rather than retried in a busy loop.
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

    std::string line;
    bool overlong = false;
    std::vector<char> chunk(std::size_t{1} << 16);
    for (;;) {
        const ssize_t n = ::read(inputFD_, chunk.data(), chunk.size());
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
        std::string_view data(chunk.data(), static_cast<std::size_t>(n));
        while (!data.empty()) {
            const void* lf = std::memchr(data.data(), '\n', data.size());
            const std::size_t take =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data.data()) : data.size();
            // A line of exactly maxLineBytes is kept; one byte more sets overlong and frees the
            // buffer, and the rest of that line is dropped until its LF.
            if (!overlong && line.size() + take <= maxLineBytes) {
                line.append(data.data(), take);
            } else if (!overlong) {
                overlong = true;
                // Swapping with an empty string frees the capacity, which clear() would keep.
                std::string().swap(line);
            }
            if (!lf) break;
            data.remove_prefix(take + 1);
            dispatch(line, overlong);
            overlong = false;
        }
    }
    // Serves a last line without LF; after a clean end the line is empty and dispatch writes
    // nothing.
    dispatch(line, overlong);
    AppLogger::info(Category::mcp, "stdio MCP server stopped");
}

void MCPTransportStdio::dispatch(std::string& line, bool overlong) const {
    std::optional<std::string> reply;
    if (overlong) {
        reply = JSONRPC::failure(std::nullopt, JSONRPCErrorCode::parseError, "Parse error").serialized();
    } else {
        // The CR is removed before the empty check, so a line of only CR is skipped too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) return;
        reply = server_.handleRaw(line);
    }
    line.clear();
    if (!reply) return;
    reply->push_back('\n');
    writeAll(outputFD_, *reply);
}

std::vector<std::string> NDJSONFramer::push(std::string_view chunk) {
    buffer.append(chunk);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Example: pushing "a\r\n\nb" gives {"a"}, skips the empty line and keeps "b" in buffer for
    // the next push.
    for (std::size_t lf; (lf = buffer.find('\n', start)) != std::string::npos; start = lf + 1) {
        std::size_t end = lf;
        if (end > start && buffer[end - 1] == '\r') --end;
        if (end > start) lines.emplace_back(buffer, start, end - start);
    }
    buffer.erase(0, start);
    return lines;
}

std::string ndjsonFrame(const JSONValue& value) {
    std::string frame = value.serialized();
    frame.push_back('\n');
    return frame;
}

}  // namespace mossgate
