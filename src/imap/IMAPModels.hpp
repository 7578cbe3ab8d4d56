#pragma once

// The plain value records in which the IMAP client hands mail data to the rest of the system.
// Texts are UTF-8 and carried as the server sent them, apart from the RFC 2047 decoding of the
// subject and of display names; nothing here parses dates or normalises addresses.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

// Special-use mailbox attributes a LIST reply may carry.
enum class SpecialUse { inbox, archive, drafts, sent, junk, trash, flagged, all };

// "\Inbox", "\Archive", ...
std::string_view specialUseText(SpecialUse use);
// The case whose text equals `text` exactly (case-sensitive), or nothing.
std::optional<SpecialUse> specialUseFromText(std::string_view text);

// How a move was carried out. Nothing is ever expunged.
enum class MoveOutcome {
    moved,                    // the server's MOVE succeeded
    copiedAndFlaggedDeleted,  // copied to the target and flagged \Deleted in the INBOX
};

// One mailbox from a LIST reply.
struct IMAPFolder {
    std::string name;                       // last path component (the whole path without delimiter)
    std::string path;                       // full mailbox name as sent (modified UTF-7 kept); not empty
    std::string delimiter;                  // "/" when the server sent NIL
    std::optional<std::string> specialUse;  // the first flag that is a SpecialUse text
    bool selectable = true;                 // false with \Noselect (any case)

    bool operator==(const IMAPFolder&) const = default;
};

// One envelope address.
struct IMAPAddress {
    std::optional<std::string> name;  // display name, RFC 2047 decoded
    std::optional<std::string> mailbox;
    std::optional<std::string> host;

    // mailbox@host when both are present (empty texts count as present).
    std::optional<std::string> email() const;
    // "name <email>", the email alone, the name alone, or "".
    std::string display() const;

    bool operator==(const IMAPAddress&) const = default;
};

// A message's ENVELOPE.
struct IMAPEnvelope {
    std::optional<std::string> date;     // Date header as sent, not parsed
    std::optional<std::string> subject;  // RFC 2047 decoded
    std::vector<IMAPAddress> from;
    std::vector<IMAPAddress> sender;
    std::vector<IMAPAddress> replyTo;
    std::vector<IMAPAddress> to;
    std::vector<IMAPAddress> cc;
    std::vector<IMAPAddress> bcc;
    std::optional<std::string> inReplyTo;
    std::optional<std::string> messageID;

    // Every text absent, every list empty (what a default-constructed envelope is).
    static IMAPEnvelope empty() { return {}; }

    bool operator==(const IMAPEnvelope&) const = default;
};

// A text part of the body structure that can be fetched with BODY.PEEK[section].
struct IMAPTextPart {
    std::string section;                 // "1" for a single-part message, else e.g. "2", "1.2"
    std::string encoding;                // Content-Transfer-Encoding, lower-cased; "7bit" by default
    std::optional<std::string> charset;  // the charset parameter as sent
    bool isHTML = false;

    bool operator==(const IMAPTextPart&) const = default;
};

// What the body structure tells.
struct IMAPBodyInfo {
    bool hasAttachments = false;
    std::optional<IMAPTextPart> preferredText;

    // No attachments, no text part (what a default-constructed value is).
    static IMAPBodyInfo unknown() { return {}; }

    bool operator==(const IMAPBodyInfo&) const = default;
};

// One fetched message.
struct IMAPMessage {
    std::uint32_t uid = 0;
    std::vector<std::string> flags;           // as sent, in order, case kept
    std::optional<std::string> internalDate;  // as sent, not parsed
    IMAPEnvelope envelope;
    IMAPBodyInfo bodyInfo;

    // No flag equals "\Seen" ignoring case.
    bool isUnread() const;
    bool hasAttachments() const { return bodyInfo.hasAttachments; }

    bool operator==(const IMAPMessage&) const = default;
};

// The conditions of an INBOX search.
struct IMAPSearchCriteria {
    std::optional<std::string> freeText;
    bool unreadOnly = false;
    // Whole seconds, so that a day of any four-digit year fits (a nanosecond clock ends in 2262).
    std::optional<std::chrono::sys_seconds> since;
    std::optional<std::chrono::sys_seconds> before;
    std::optional<std::string> from;
    std::optional<std::string> subject;

    bool operator==(const IMAPSearchCriteria&) const = default;
};

}  // namespace mossgate
