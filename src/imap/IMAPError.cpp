/*
 * Builds each IMAPError's user-facing message once, at construction, from its kind, the failing
 * command and a detail text. Each named factory fixes the kind and fills only the fields that
 * kind's message reads, so the kinds whose messages are fixed sentences carry no text at all.
 */
#include "imap/IMAPError.hpp"

#include <utility>

namespace mossgate {
namespace {

// Only commandFailed reads command, and the five kinds from notConfigured on ignore text; for
// example commandFailed with command SELECT and text "no such mailbox" gives "IMAP SELECT failed:
// no such mailbox".
std::string messageFor(IMAPError::Kind kind, const std::string& command, const std::string& text) {
    using Kind = IMAPError::Kind;
    switch (kind) {
        case Kind::connectionFailed:
            return "Could not connect to the IMAP server: " + text;
        case Kind::tlsFailed:
            return "TLS handshake failed: " + text;
        case Kind::commandFailed:
            return "IMAP " + command + " failed: " + text;
        case Kind::unexpectedResponse:
            return "Unexpected IMAP response: " + text;
        case Kind::folderNotFound:
            return "Folder not found: " + text;
        case Kind::moveRejected:
            // The server's detail goes in parentheses ahead of a fixed explanation that local
            // settings do not lift the refusal, pointing to the COPY plus mark-deleted option
            // instead.
            return "The mail server rejected the move (" + text +
                   "). This is a server-side "
                   "limitation \u2014 it is NOT fixed by changing read-only, dry-run, or the allow "
                   "toggles. To move anyway without permanent deletion, enable "
                   "\"Move on servers without MOVE (COPY + mark deleted)\" in Safety settings. "
                   "(The bridge never performs a physical delete / EXPUNGE.)";
        case Kind::invalidArgument:
            return "Invalid argument: " + text;
        case Kind::notConfigured:
            return "No iCloud account is configured. Open the app and save your email + app password.";
        case Kind::timeout:
            return "The IMAP server did not respond in time.";
        case Kind::connectionClosed:
            return "The IMAP connection was closed unexpectedly.";
        case Kind::authenticationFailed:
            return "Authentication failed. Check the email address and Apple app-specific password.";
        case Kind::mailboxNotSelected:
            return "No mailbox is selected.";
    }
    // Reached only when kind matches none of the cases above; the message is then empty.
    return {};
}

}  // namespace

// The message is composed here once; the kind, command and text are kept alongside it.
IMAPError::IMAPError(Kind kind, std::string command, std::string text)
    : kind_(kind), command_(std::move(command)), text_(std::move(text)), message_(messageFor(kind_, command_, text_)) {}

IMAPError IMAPError::connectionFailed(std::string text) {
    return {Kind::connectionFailed, {}, std::move(text)};
}
IMAPError IMAPError::tlsFailed(std::string text) {
    return {Kind::tlsFailed, {}, std::move(text)};
}
// The only factory that fills command; the engine's ensureOK passes the command's first word.
IMAPError IMAPError::commandFailed(std::string command, std::string detail) {
    return {Kind::commandFailed, std::move(command), std::move(detail)};
}
IMAPError IMAPError::unexpectedResponse(std::string text) {
    return {Kind::unexpectedResponse, {}, std::move(text)};
}
IMAPError IMAPError::folderNotFound(std::string folder) {
    return {Kind::folderNotFound, {}, std::move(folder)};
}
IMAPError IMAPError::moveRejected(std::string detail) {
    return {Kind::moveRejected, {}, std::move(detail)};
}
IMAPError IMAPError::invalidArgument(std::string text) {
    return {Kind::invalidArgument, {}, std::move(text)};
}
// From here on the factories take no text, since their messages are fixed sentences.
IMAPError IMAPError::notConfigured() {
    return {Kind::notConfigured, {}, {}};
}
// Thrown by the connection when a network step outlives its time-out, after the session is marked
// broken.
IMAPError IMAPError::timeout() {
    return {Kind::timeout, {}, {}};
}
IMAPError IMAPError::connectionClosed() {
    return {Kind::connectionClosed, {}, {}};
}
IMAPError IMAPError::authenticationFailed() {
    return {Kind::authenticationFailed, {}, {}};
}
IMAPError IMAPError::mailboxNotSelected() {
    return {Kind::mailboxNotSelected, {}, {}};
}

}  // namespace mossgate
