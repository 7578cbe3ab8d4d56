#pragma once

// IMAPCommandEngine: the tagged request/response machinery under IMAPClient. Numbers the tags
// (A0001, A0002, ... for the life of the client), sends commands with synchronizing literals and
// gathers the response up to its tagged completion. It knows no command by name: every line but
// the completion is handed back as raw bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imap/IMAPConnection.hpp"
#include "imap/IMAPParser.hpp"

namespace mossgate {

// One piece of a command carrying literals: raw text appended as is, or bytes sent as a
// synchronizing literal.
struct IMAPArg {
    enum class Kind { raw, literal };
    Kind kind = Kind::raw;
    std::string value;

    static IMAPArg raw(std::string text) { return {Kind::raw, std::move(text)}; }
    static IMAPArg literal(std::string bytes) { return {Kind::literal, std::move(bytes)}; }
};

struct IMAPCommandResult {
    std::vector<std::string> lines;  // every line but the completion, raw, in arrival order
    IMAPParser::Completion completion;
};

class IMAPCommandEngine {
  public:
    // Lines a response may gather in all before it is refused, on top of the per-line limit.
    static constexpr std::size_t maxResponseBytes = std::size_t{256} << 20;
    // How much of a tagged line is examined for the completion.
    static constexpr std::size_t tagHeadBytes = 512;

    bool hasConnection() const { return connection_ != nullptr; }
    // Connected, and no fault has put the stream out of step with the commands.
    bool isUsable() const { return connection_ && !connection_->isBroken(); }
    void attach(std::unique_ptr<IMAPConnection> connection) { connection_ = std::move(connection); }
    // Closes and forgets the connection; the tag counter carries on.
    void close() noexcept;

    // The tag, the command, CR LF in one send; then the response. Both forms refuse to begin while
    // a "+" the server sent earlier waits unread: IMAPError::unexpectedResponse, session broken.
    IMAPCommandResult execute(std::string_view command);
    // The pieces in order; before each literal's bytes the server must answer "+". Untagged lines
    // that come before the "+" join the response; a NO or BAD in its place ends the command there,
    // the rest unsent; an OK in its place, like a "+" that no literal waits for (in any command),
    // is IMAPError::unexpectedResponse and breaks the session.
    IMAPCommandResult executeArgs(const std::vector<IMAPArg>& args);
    IMAPCommandResult readUntilTagged(const std::string& tag);
    // One line outside any command (the greeting).
    std::string readLine();

    // "A%04d".
    static std::string tagFor(std::int64_t counter);
    // Nothing for OK; IMAPError::commandFailed naming the first word of the command otherwise.
    static void ensureOK(const IMAPParser::Completion& completion, std::string_view command);
    // An IMAP quoted string; IMAPError::invalidArgument for a control character.
    static std::string quoted(std::string_view text);
    // UTF-8 with U+FFFD for every invalid sequence.
    static std::string lineString(std::string_view bytes);
    // Server text made fit for an error message: controls as blanks, trimmed, 200 characters.
    static std::string safeSummary(std::string_view text);

    std::int64_t tagCounter() const { return tagCounter_; }

  private:
    IMAPConnection& usableConnection();
    std::string nextTag();

    std::unique_ptr<IMAPConnection> connection_;
    std::int64_t tagCounter_ = 0;
};

}  // namespace mossgate
