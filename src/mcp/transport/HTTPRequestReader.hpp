#pragma once

// HTTPRequestReader: gathers the one request of a connection from the bytes as they arrive and
// applies the size limits. Fed chunks, it tells whether it needs more, holds a complete request
// (head and exactly the declared body), or refuses it. Bytes after the body, a pipelined second
// request included, are dropped. It does no I/O, so any split of the input can be tested.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/transport/HTTPRequestHead.hpp"

namespace mossgate {

class HTTPRequestReader {
  public:
    // A head still without its empty line is refused once more bytes than this have arrived; a
    // longer head that arrives whole in the same chunk as its end is read.
    static constexpr std::size_t maxHeadBytes = 16384;
    // The largest body a request may declare.
    static constexpr std::int64_t maxBodyBytes = 4194304;

    enum class Status {
        needMore,       // neither the head nor the declared body is complete
        complete,       // head() and body() hold the request
        headTooLarge,   // 431: no end of the head within the limit
        bodyTooLarge,   // 413: the declared body is over the limit (and is not read)
        invalidLength,  // a negative Content-Length: the request is not served
    };

    // Appends a chunk and gives the status. Once the status is no longer needMore it stays as it
    // is and further chunks are ignored.
    Status append(std::string_view chunk);

    Status status() const { return status_; }
    // The parsed head, present from the moment its end has arrived.
    const std::optional<HTTPRequestHead>& head() const { return head_; }
    // The body once the status is complete, else empty.
    std::string_view body() const;
    // Moves the body out once the status is complete.
    std::string takeBody();

  private:
    Status status_ = Status::needMore;
    std::string buffer_;        // the head while it is incomplete; then only the body
    std::size_t scanFrom_ = 0;  // where the next search for the head's end begins
    std::optional<HTTPRequestHead> head_;
};

}  // namespace mossgate
