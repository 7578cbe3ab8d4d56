/*
 * Checks the IMAP model types: how an address forms its email and display texts, and when a
 * message counts as unread or as carrying attachments. It also covers the empty envelope and
 * unknown body, the special-use text mapping, the text and equality of IMAPError values, and the
 * conversions of IMAPModelsJSON. Each test builds values directly and compares them with literal
 * expectations; none talks to a server.
 */
#include "imap/IMAPError.hpp"
#include "imap/IMAPModels.hpp"
#include "imap/IMAPModelsJSON.hpp"

#include <gtest/gtest.h>

using namespace mossgate;

// An email exists only when both mailbox and host are present, even if empty: empty parts give
// "@". The display is "name <email>" when the name is non-empty and an email exists. It is the
// email alone when the name is empty or absent, the name alone when there is no email, and "" when
// neither is present.
TEST(IMAPAddress, EmailAndDisplayForms) {
    struct Case {
        IMAPAddress address;
        std::optional<std::string> email;
        std::string display;
    } cases[] = {
        {{"Alice Archer", "alice", "example.org"}, "alice@example.org", "Alice Archer <alice@example.org>"},
        {{"", "alice", "example.org"}, "alice@example.org", "alice@example.org"},
        {{std::nullopt, "alice", "example.org"}, "alice@example.org", "alice@example.org"},
        {{"Undisclosed", "alice", std::nullopt}, std::nullopt, "Undisclosed"},
        {{"Group", std::nullopt, "example.org"}, std::nullopt, "Group"},
        {{std::nullopt, "alice", std::nullopt}, std::nullopt, ""},
        {{std::nullopt, "", ""}, "@", "@"},
    };
    for (const auto& c : cases) {
        // The expected display text labels a failure, since the address itself cannot be printed.
        EXPECT_EQ(c.address.email(), c.email) << c.display;
        EXPECT_EQ(c.address.display(), c.display);
    }
}

// A default message has no flags and so counts as unread; "\\SEEN" in capitals still counts as
// seen, while other flags leave it unread.
TEST(IMAPMessage, UnreadUnlessSeenInAnyCase) {
    IMAPMessage message;
    EXPECT_TRUE(message.isUnread());
    message.flags = {"\\Flagged"};
    EXPECT_TRUE(message.isUnread());
    message.flags = {"\\Flagged", "\\SEEN"};
    EXPECT_FALSE(message.isUnread());
    EXPECT_FALSE(message.hasAttachments());
    // hasAttachments simply reports the body info's flag.
    message.bodyInfo.hasAttachments = true;
    EXPECT_TRUE(message.hasAttachments());
}

TEST(IMAPModels, EmptyEnvelopeAndUnknownBody) {
    const IMAPEnvelope empty = IMAPEnvelope::empty();
    // Every optional text is absent and all six address lists are empty.
    EXPECT_FALSE(empty.date || empty.subject || empty.inReplyTo || empty.messageID);
    EXPECT_TRUE(empty.from.empty() && empty.sender.empty() && empty.replyTo.empty() && empty.to.empty() &&
                empty.cc.empty() && empty.bcc.empty());
    // Unknown body means no attachments and no preferred text part.
    EXPECT_EQ(IMAPBodyInfo::unknown(), (IMAPBodyInfo{false, std::nullopt}));
}

TEST(SpecialUse, FromTextIsExactAndCaseSensitive) {
    EXPECT_EQ(specialUseFromText("\\Trash"), SpecialUse::trash);
    // The match is exact, so a lowercase name or one without its backslash is not recognized.
    EXPECT_EQ(specialUseFromText("\\trash"), std::nullopt);
    EXPECT_EQ(specialUseFromText("Trash"), std::nullopt);
    // All eight values must survive a round trip through their text.
    for (auto use : {SpecialUse::inbox, SpecialUse::archive, SpecialUse::drafts, SpecialUse::sent, SpecialUse::junk,
                     SpecialUse::trash, SpecialUse::flagged, SpecialUse::all})
        EXPECT_EQ(specialUseFromText(specialUseText(use)), use);
    EXPECT_EQ(specialUseText(SpecialUse::all), "\\All");
}

// For each error, description() and what() give the same text: a fixed prefix plus the detail,
// with the colon kept even when the detail is empty.
TEST(IMAPError, Messages) {
    struct Case {
        IMAPError error;
        std::string message;
    } cases[] = {
        {IMAPError::connectionFailed(""), "Could not connect to the IMAP server: "},
        {IMAPError::connectionFailed("refused"), "Could not connect to the IMAP server: refused"},
        {IMAPError::tlsFailed("bad cert"), "TLS handshake failed: bad cert"},
        {IMAPError::commandFailed("SELECT", ""), "IMAP SELECT failed: "},
        {IMAPError::commandFailed("UID", "[NOPERM] no"), "IMAP UID failed: [NOPERM] no"},
        {IMAPError::unexpectedResponse("* BYE"), "Unexpected IMAP response: * BYE"},
        {IMAPError::folderNotFound("Work"), "Folder not found: Work"},
        {IMAPError::invalidArgument("control character in IMAP argument"),
         "Invalid argument: control character in IMAP argument"},
        {IMAPError::notConfigured(),
         "No iCloud account is configured. Open the app and save your email + app password."},
        {IMAPError::timeout(), "The IMAP server did not respond in time."},
        {IMAPError::connectionClosed(), "The IMAP connection was closed unexpectedly."},
        {IMAPError::authenticationFailed(),
         "Authentication failed. Check the email address and Apple app-specific password."},
        {IMAPError::mailboxNotSelected(), "No mailbox is selected."},
        {IMAPError::moveRejected("NO [CANNOT] MOVE not supported"),
         "The mail server rejected the move (NO [CANNOT] MOVE not supported). This is a server-side limitation "
         "\xE2\x80\x94 it is NOT fixed by changing read-only, dry-run, or the allow toggles. To move anyway without "
         "permanent deletion, enable \"Move on servers without MOVE (COPY + mark deleted)\" in Safety settings. "
         "(The bridge never performs a physical delete / EXPUNGE.)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.description(), c.message);
        EXPECT_STREQ(c.error.what(), c.message.c_str());
    }
    // commandFailed keeps the command and the server text apart from the composed message.
    EXPECT_EQ(IMAPError::commandFailed("LIST", "x").command(), "LIST");
    EXPECT_EQ(IMAPError::commandFailed("LIST", "x").text(), "x");
    EXPECT_EQ(IMAPError::timeout().kind(), IMAPError::Kind::timeout);
    // Equal kind and text compare equal; the same text under another kind does not.
    EXPECT_EQ(IMAPError::folderNotFound("A"), IMAPError::folderNotFound("A"));
    EXPECT_FALSE(IMAPError::folderNotFound("A") == IMAPError::invalidArgument("A"));
}

TEST(IMAPModelsJSON, RoundTripsAndLeavesOutAbsentFields) {
    const IMAPFolder folder{"Trash", "INBOX/Trash", "/", "\\Trash", true};
    // Converts through the to_json overloads in IMAPModelsJSON.
    const nlohmann::json folderJSON = folder;
    EXPECT_EQ(folderJSON,
              nlohmann::json::parse(
                  R"({"name":"Trash","path":"INBOX/Trash","delimiter":"/","specialUse":"\\Trash","selectable":true})"));
    EXPECT_EQ(folderJSON.get<IMAPFolder>(), folder);
    // An absent special use leaves the key out rather than writing null.
    EXPECT_FALSE(nlohmann::json(IMAPFolder{"A", "A", "/", std::nullopt, false}).contains("specialUse"));

    IMAPEnvelope envelope;
    envelope.subject = "Hi";
    envelope.from = {IMAPAddress{"Alice", "alice", "example.org"}, IMAPAddress{std::nullopt, "group", std::nullopt}};
    const nlohmann::json envelopeJSON = envelope;
    EXPECT_FALSE(envelopeJSON.contains("date"));
    // An address with only a mailbox keeps only that key.
    EXPECT_EQ(envelopeJSON["from"][1], nlohmann::json::parse(R"({"mailbox":"group"})"));
    EXPECT_EQ(envelopeJSON.get<IMAPEnvelope>(), envelope);

    EXPECT_EQ(nlohmann::json(SpecialUse::junk), "\\Junk");
    EXPECT_EQ(nlohmann::json("\\Archive").get<SpecialUse>(), SpecialUse::archive);
    // Reading a special use is case-sensitive, like specialUseFromText, and an unknown text throws
    // std::invalid_argument.
    EXPECT_THROW(nlohmann::json("\\archive").get<SpecialUse>(), std::invalid_argument);
    // Without "selectable" the folder cannot be read, so that key is required.
    EXPECT_THROW(nlohmann::json::parse(R"({"name":"A","path":"A","delimiter":"/"})").get<IMAPFolder>(),
                 nlohmann::json::exception);
    // A null name and a missing mailbox both read as absent.
    EXPECT_EQ(nlohmann::json::parse(R"({"name":null,"host":"h"})").get<IMAPAddress>(),
              (IMAPAddress{std::nullopt, std::nullopt, "h"}));
}
