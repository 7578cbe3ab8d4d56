#pragma once

// IMAPLineReader: cuts the server's byte stream into logical lines. A line ends at CR LF, except
// that a line ending in a literal announcement ("{n}" or "{n+}") goes on with CR LF, the n literal
// bytes (never searched for CR LF) and whatever follows them up to the next CR LF. Fed bytes, it
// hands back complete lines; it does no I/O, so it can be tested with any split of the input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mossgate {

class IMAPLineReader {
  public:
    // A logical line, literals included, may not grow past this; beyond it the response is refused
    // rather than held in memory.
    static constexpr std::size_t defaultMaxLineBytes = std::size_t{64} << 20;

    explicit IMAPLineReader(std::size_t maxLineBytes = defaultMaxLineBytes) : maxLineBytes_(maxLineBytes) {}

    void append(std::string_view bytes);

    // The next logical line without its final CR LF, literals inlined; nothing while more bytes are
    // needed. Throws IMAPError::unexpectedResponse when the line or a literal passes the limit.
    std::optional<std::string> nextLine();

    // Bytes received and not yet handed out.
    std::size_t pendingBytes() const { return line_.size() + (buffer_.size() - start_); }

  private:
    void compact();

    std::size_t maxLineBytes_;
    std::string buffer_;            // received bytes; those before start_ are consumed
    std::size_t start_ = 0;         // first unconsumed byte
    std::size_t scanFrom_ = 0;      // where the next CR LF search begins (bytes before it hold none)
    std::string line_;              // the logical line gathered so far (up to the last literal)
    std::int64_t literalLeft_ = 0;  // literal bytes still to copy into line_
};

}  // namespace mossgate
