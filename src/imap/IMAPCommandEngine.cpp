#include "imap/IMAPCommandEngine.hpp"

#include <cstdio>

#include "core/Text.hpp"
#include "imap/IMAPError.hpp"

namespace mossgate {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Lines of a response that failed part-way may still arrive; reading on would hand them to the
// next command, so the connection is given up.
[[noreturn]] void failOutOfStep(IMAPConnection& connection, IMAPError error) {
    connection.markBroken();
    throw error;
}

IMAPParser::Completion completionOf(IMAPConnection& connection, const std::string& head, const std::string& tag) {
    auto completion = IMAPParser::parseCompletion(head, tag);
    if (!completion) failOutOfStep(connection, IMAPError::unexpectedResponse(IMAPCommandEngine::safeSummary(head)));
    return std::move(*completion);
}

void gather(IMAPConnection& connection, IMAPCommandResult& result, std::size_t& gathered, std::string line) {
    constexpr std::size_t limit = IMAPCommandEngine::maxResponseBytes;
    gathered += line.size();
    if (gathered > limit) {
        failOutOfStep(connection,
                      IMAPError::unexpectedResponse("response larger than " + std::to_string(limit >> 20) + " MiB"));
    }
    result.lines.push_back(std::move(line));
}

// The completion and its text come from the head, so a long tagged line is examined no further.
std::string headOf(const std::string& line) {
    return IMAPCommandEngine::lineString(std::string_view(line).substr(0, IMAPCommandEngine::tagHeadBytes));
}

[[noreturn]] void failUnexpected(IMAPConnection& connection, const std::string& head) {
    failOutOfStep(connection, IMAPError::unexpectedResponse(IMAPCommandEngine::safeSummary(head)));
}

// A "+" received before the command went out answers no literal of it; taken by the first one,
// it would let that literal's bytes go before the server asked for them.
IMAPConnection& readyForCommand(IMAPConnection& connection) {
    if (auto line = connection.receivedContinuation()) failUnexpected(connection, headOf(*line));
    return connection;
}

// Reads up to the "+" that lets a literal's bytes go (none), or the refusal (NO, BAD) sent
// instead. An OK there would claim success for a command the server never had whole. Untagged
// data may come at any time and joins the response; anything else means the stream is out of
// step.
std::optional<IMAPParser::Completion> awaitContinuation(IMAPConnection& connection, const std::string& tag,
                                                        IMAPCommandResult& result, std::size_t& gathered) {
    for (;;) {
        std::string line = connection.readLogicalLine();
        const std::string head = headOf(line);
        if (startsWith(head, "+")) return std::nullopt;
        if (startsWith(head, tag + " ")) {
            IMAPParser::Completion completion = completionOf(connection, head, tag);
            if (completion.status == IMAPParser::Completion::Status::ok) failUnexpected(connection, head);
            return completion;
        }
        if (!startsWith(head, "*")) failUnexpected(connection, head);
        gather(connection, result, gathered, std::move(line));
    }
}

// Gathers lines into `result` up to the tagged completion.
IMAPCommandResult readResponse(IMAPConnection& connection, const std::string& tag, IMAPCommandResult result,
                               std::size_t gathered) {
    const std::string tagAndSpace = tag + " ";
    for (;;) {
        std::string line = connection.readLogicalLine();
        const std::string head = headOf(line);
        if (startsWith(head, tagAndSpace)) {
            result.completion = completionOf(connection, head, tag);
            return result;
        }
        // No literal waits for this "+"; taken by a later one, it would let that literal's bytes
        // go before the server asked for them.
        if (startsWith(head, "+")) failUnexpected(connection, head);
        gather(connection, result, gathered, std::move(line));
    }
}

}  // namespace

void IMAPCommandEngine::close() noexcept {
    if (connection_) connection_->close();
    connection_.reset();
}

IMAPConnection& IMAPCommandEngine::usableConnection() {
    if (!isUsable()) throw IMAPError::connectionClosed();
    return *connection_;
}

std::string IMAPCommandEngine::nextTag() {
    return tagFor(++tagCounter_);
}

std::string IMAPCommandEngine::tagFor(std::int64_t counter) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "A%04lld", static_cast<long long>(counter));
    return buffer;
}

IMAPCommandResult IMAPCommandEngine::execute(std::string_view command) {
    IMAPConnection& connection = readyForCommand(usableConnection());
    std::string tag = nextTag();
    std::string request;
    request.reserve(tag.size() + command.size() + 3);
    request.append(tag).append(" ").append(command).append("\r\n");
    connection.sendBytes(request);
    return readUntilTagged(tag);
}

IMAPCommandResult IMAPCommandEngine::executeArgs(const std::vector<IMAPArg>& args) {
    IMAPConnection& connection = readyForCommand(usableConnection());
    std::string tag = nextTag();
    IMAPCommandResult result;
    std::size_t gathered = 0;
    std::string pending = tag + " ";
    for (const IMAPArg& arg : args) {
        if (arg.kind == IMAPArg::Kind::raw) {
            pending += arg.value;
            continue;
        }
        pending += '{';
        pending += std::to_string(arg.value.size());
        pending += "}\r\n";
        connection.sendBytes(pending);
        if (std::optional<IMAPParser::Completion> ended = awaitContinuation(connection, tag, result, gathered)) {
            result.completion = std::move(*ended);
            return result;
        }
        connection.sendBytes(arg.value);
        pending.clear();
    }
    pending += "\r\n";
    connection.sendBytes(pending);
    return readResponse(connection, tag, std::move(result), gathered);
}

IMAPCommandResult IMAPCommandEngine::readUntilTagged(const std::string& tag) {
    return readResponse(usableConnection(), tag, {}, 0);
}

std::string IMAPCommandEngine::readLine() {
    return usableConnection().readLogicalLine();
}

void IMAPCommandEngine::ensureOK(const IMAPParser::Completion& completion, std::string_view command) {
    if (completion.status == IMAPParser::Completion::Status::ok) return;
    std::string_view word = command;
    std::size_t first = word.find_first_not_of(' ');
    word = first == std::string_view::npos ? std::string_view{} : word.substr(first);
    word = word.substr(0, word.find(' '));
    if (word.empty()) word = command;
    throw IMAPError::commandFailed(std::string(word), safeSummary(completion.text));
}

std::string IMAPCommandEngine::quoted(std::string_view text) {
    // Controls are single bytes in UTF-8 and never occur inside a longer sequence.
    for (unsigned char byte : text) {
        if (byte < 0x20 || byte == 0x7F) throw IMAPError::invalidArgument("control character in IMAP argument");
    }
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string IMAPCommandEngine::lineString(std::string_view bytes) {
    return text::decodeUTF8(bytes);
}

std::string IMAPCommandEngine::safeSummary(std::string_view input) {
    std::string text = text::decodeUTF8(input);
    std::string replaced;
    replaced.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t scalar = text::nextScalar(text, pos);
        if (text::isControl(scalar)) {
            replaced += ' ';
        } else {
            replaced.append(text, start, pos - start);
        }
    }
    return text::prefix(text::trimmed(replaced), 200);
}

}  // namespace mossgate
