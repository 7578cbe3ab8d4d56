/*
 * Checks IMAPParser on response lines: tokenizing into a tree of tokens or a flat token list, and
 * reading LIST, FETCH, SEARCH and CAPABILITY responses from either form. Captured server responses
 * come from capturedLines; hand-written lines probe malformed and unusual shapes. The helpers at
 * the top tokenize a line and pass it to one parser, so an empty result means that parser refused
 * the line. FETCH coverage includes envelopes, the body-structure walk that picks a preferred text
 * part and flags attachments, laying a later FETCH line over an earlier message, and the bound on
 * nesting depth.
 */
#include <gtest/gtest.h>

#include <map>

#include "CapturedResponses.hpp"
#include "imap/IMAPParser.hpp"

using namespace mossgate;
using mossgate::testing::capturedLines;

namespace {

std::optional<IMAPFolder> listLine(const std::string& line) {
    return IMAPParser::parseList(IMAPParser::tokenize(line));
}

std::optional<IMAPMessage> fetchLine(const std::string& line) {
    return IMAPParser::parseFetchMessage(IMAPParser::tokenize(line));
}

// A malformed structure string yields a body info whose section reads "bad test input", so the
// comparison fails visibly instead of going on with a wrong shape.
IMAPBodyInfo bodyOf(const std::string& structure) {
    auto tokens = IMAPParser::tokenize(structure);
    // The structure must tokenize to exactly one token, and that token must be a list.
    if (tokens.size() != 1 || !tokens[0].isList()) return IMAPBodyInfo{true, IMAPTextPart{"bad test input", "", {}, 0}};
    return IMAPParser::parseBodyStructure(tokens[0].items);
}

// Keyed by UID: a later line for the same UID replaces the earlier message whole, without merging.
std::map<std::uint32_t, IMAPMessage> fetchAll(const std::string& file) {
    std::map<std::uint32_t, IMAPMessage> messages;
    for (const auto& line : capturedLines(file))
        if (auto message = fetchLine(line)) messages[message->uid] = *message;
    return messages;
}

IMAPAddress addr(std::optional<std::string> name, std::string mailbox, std::string host) {
    return {std::move(name), std::move(mailbox), std::move(host)};
}

// html defaults to false, so plain text parts need only three arguments.
IMAPTextPart part(std::string section, std::string encoding, std::optional<std::string> charset, bool html = false) {
    return {std::move(section), std::move(encoding), std::move(charset), html};
}

}  // namespace

// Every parser must give the same result from the flat tokens and from the tree, and turning the
// tree into a flat list and back must reproduce it.
TEST(Parsers, FlatTokensAndTheTreeAgree) {
    // The client parses the flat tokens; the tree overloads read a flat view of the tree.
    for (const char* file : {"fetch-50.imap", "fetch-summary.imap", "list-all.imap", "capability.imap",
                             "search-since.imap", "body-08-iso-2022-jp.imap"}) {
        for (const auto& line : capturedLines(file)) {
            const IMAPTokenList flat = IMAPParser::tokenizeFlat(line);
            const std::vector<IMAPToken> tree = IMAPParser::tokenize(line);
            EXPECT_EQ(IMAPParser::parseFetchMessage(flat), IMAPParser::parseFetchMessage(tree)) << line;
            EXPECT_EQ(IMAPParser::parseFetchItems(flat), IMAPParser::parseFetchItems(tree)) << line;
            EXPECT_EQ(IMAPParser::parseList(flat), IMAPParser::parseList(tree)) << line;
            EXPECT_EQ(IMAPParser::parseSearchUIDs(flat), IMAPParser::parseSearchUIDs(tree)) << line;
            EXPECT_EQ(IMAPParser::parseCapabilities(flat), IMAPParser::parseCapabilities(tree)) << line;
            // Round trip from tree to flat list and back.
            EXPECT_EQ(IMAPTokenList::of(tree).toTokens(), tree) << line;
        }
    }
}

// The name is the last component after the delimiter, and "\Noselect" clears selectable. Special
// use comes from the attributes, names are kept exactly as sent, and folders keep the server's
// order.
TEST(ListParser, CapturedFromDovecot) {
    std::vector<IMAPFolder> folders;
    for (const auto& line : capturedLines("list-all.imap"))
        if (auto folder = listLine(line)) folders.push_back(*folder);
    const std::vector<IMAPFolder> expected = {
        {"&MLQw33ux-", "&MLQw33ux-", "/", std::nullopt, true},
        {"Parent", "Parent", "/", std::nullopt, false},
        {"Child", "Parent/Child", "/", std::nullopt, true},
        {"Quote \"Box\"", "Quote \"Box\"", "/", std::nullopt, true},
        {"Receipts", "Receipts", "/", std::nullopt, false},
        {"2024", "Receipts/2024", "/", std::nullopt, true},
        {"Work Projects", "Work Projects", "/", std::nullopt, true},
        {"Archive", "Archive", "/", "\\Archive", true},
        {"Drafts", "Drafts", "/", "\\Drafts", true},
        {"Sent", "Sent", "/", "\\Sent", true},
        {"Junk", "Junk", "/", "\\Junk", true},
        {"Trash", "Trash", "/", "\\Trash", true},
        {"INBOX", "INBOX", "/", std::nullopt, true},
    };
    EXPECT_EQ(folders, expected);
}

// A NIL delimiter gives "/", while "" gives no split at all; a trailing delimiter leaves an empty
// name; a literal can carry the path; "lsub" and a quoted "LIST" are both read. The first
// special-use text with exact case wins, and nested lists among the attributes are skipped. Extra
// tokens after the name are ignored.
TEST(ListParser, Shapes) {
    struct Case {
        std::string line;
        std::optional<IMAPFolder> folder;
    } cases[] = {
        {R"(* LIST (\HasNoChildren \Trash) "/" Bin)", {{"Bin", "Bin", "/", "\\Trash", true}}},
        {R"(* LIST (\Noselect) NIL Top)", {{"Top", "Top", "/", std::nullopt, false}}},
        {R"(* LIST (\NOSELECT \HasChildren) "." a.b.c)", {{"c", "a.b.c", ".", std::nullopt, false}}},
        {R"(* LIST () "" a/b)", {{"a/b", "a/b", "", std::nullopt, true}}},
        {R"(* LIST () "/" "a/")", {{"", "a/", "/", std::nullopt, true}}},
        {R"(* lsub () "/" {5})"
         "\r\nA/B C",
         {{"B C", "A/B C", "/", std::nullopt, true}}},
        {R"(* "LIST" (\trash \Junk \Trash) (x) Box)", {{"Box", "Box", "/", "\\Junk", true}}},
        {R"(* LIST ((\Trash) NIL "\\Sent") "/" Box extra tokens)", {{"Box", "Box", "/", "\\Sent", true}}},
        {R"(* LIST () "/" "")", std::nullopt},
        {R"(* LIST () "/" NIL)", std::nullopt},
        {R"(* LIST () "/")", std::nullopt},
        {R"(* LIST \Trash "/" Box)", std::nullopt},
        {R"(A1 LIST () "/" Box)", std::nullopt},
        {R"("*" LIST () "/" Box)", std::nullopt},
        {R"(* XLIST () "/" Box)", std::nullopt},
    };
    // An empty, NIL or missing name, attributes that are not a list, a tag or quoted star instead
    // of "*", and an unknown command all give no folder.
    for (const auto& c : cases) EXPECT_EQ(listLine(c.line), c.folder) << c.line;
}

TEST(FetchParser, CapturedSummariesFromDovecot) {
    const auto messages = fetchAll("fetch-summary.imap");
    // ASSERT first, so the at() calls below cannot throw.
    ASSERT_EQ(messages.size(), 16u);

    const IMAPMessage& plain = messages.at(1);
    EXPECT_EQ(plain.flags, (std::vector<std::string>{"\\Seen", "\\Recent"}));
    EXPECT_FALSE(plain.isUnread());
    EXPECT_EQ(plain.internalDate, "01-May-2024 09:15:00 +0000");
    EXPECT_EQ(plain.envelope.date, "Wed, 01 May 2024 09:15:00 +0000");
    EXPECT_EQ(plain.envelope.subject, "Quarterly planning notes");
    EXPECT_EQ(plain.envelope.from, (std::vector<IMAPAddress>{addr("Alice Archer", "alice", "example.org")}));
    // In this capture, sender and reply-to repeat the From address.
    EXPECT_EQ(plain.envelope.sender, plain.envelope.from);
    EXPECT_EQ(plain.envelope.replyTo, plain.envelope.from);
    EXPECT_EQ(plain.envelope.to, (std::vector<IMAPAddress>{addr("Sandbox User", "sandbox", "example.test")}));
    EXPECT_TRUE(plain.envelope.cc.empty() && plain.envelope.bcc.empty());
    EXPECT_EQ(plain.envelope.inReplyTo, std::nullopt);
    EXPECT_EQ(plain.envelope.messageID, "<01-plain-text@fixtures.example.test>");
    EXPECT_EQ(messages.at(2).flags, (std::vector<std::string>{"\\Recent"}));
    EXPECT_TRUE(messages.at(2).isUnread());
    // Flags keep the server's order, and keywords are kept alongside system flags.
    EXPECT_EQ(messages.at(6).flags, (std::vector<std::string>{"\\Flagged", "\\Seen", "\\Recent", "$Important"}));

    struct Expect {
        std::uint32_t uid;
        std::string subject;
        std::string fromDisplay;
        bool attachments;
        // Encodings come back lowercased, while charsets keep the case the server sent.
        std::optional<IMAPTextPart> preferred;
    } table[] = {
        {1, "Quarterly planning notes", "Alice Archer <alice@example.org>", false, part("1", "7bit", "us-ascii")},
        {2, "Caf\u00e9 menu for Friday", "Bruno Costa <bruno@example.net>", false,
         part("1", "quoted-printable", "UTF-8")},
        {3, "Trip itinerary", "Carla Diaz <carla@example.com>", false, part("1", "base64", "utf-8")},
        {4, "Your weekly digest", "Daily Digest <digest@news.example.com>", false, part("1", "7bit", "UTF-8")},
        {5, "Order receipt #10234", "Toy Shop <orders@shop.example.com>", false,
         part("1", "quoted-printable", "windows-1252", true)},
        {6, "Invoice for May", "Erin Fox <erin@example.org>", true, part("1.1", "7bit", "UTF-8")},
        {7, "Fwd: Meeting minutes", "Frank Green <frank@example.net>", false, part("1", "7bit", "UTF-8")},
        {8, "\u4F1A\u8B70\u306E\u8B70\u4E8B\u9332\u306B\u3064\u3044\u3066",
         "\u5C71\u7530 \u592A\u90CE <taro@example.jp>", false, part("1", "7bit", "ISO-2022-JP")},
        {9, "\u8ACB\u6C42\u66F8\u306E\u9001\u4ED8\u306B\u3064\u3044\u3066",
         "\u4F50\u85E4\u82B1\u5B50 <hanako@example.jp>", false, part("1", "8bit", "Shift_JIS")},
        {10, "\u9031\u672B\u306E\u304A\u77E5\u3089\u305B", "\u9234\u6728\u4E00\u90CE <ichiro@example.jp>", false,
         part("1", "8bit", "UTF-8")},
        {11, "R\u00e9sum\u00e9 des ventes \u2013 \u00e9dition de mai", "Zo\u00eb \u00c5ngstr\u00f6m <zoe@example.se>",
         false, part("1", "8bit", "UTF-8")},
        {12, "Re: The \"final\" draft of \"Project Moss\"", "Grace \"G\" Hill <grace@example.com>", false,
         part("1", "7bit", "UTF-8")},
        {13, "Spring planting guide", "Garden Weekly <news@garden.example.com>", false,
         part("1", "quoted-printable", "UTF-8")},
        {14, "Your receipt from Coffee Corner", "Coffee Corner <receipts@coffee.example.com>", false,
         part("1", "8bit", "ISO-8859-1")},
        {15, "Your package has shipped", "Parcel Service <noreply@parcel.example.com>", false,
         part("1", "base64", "utf-8", true)},
        {16, "Team lunch photo", "Henry Ito <henry@example.org>", true, part("1", "7bit", "UTF-8", true)},
    };
    for (const auto& e : table) {
        const IMAPMessage& m = messages.at(e.uid);
        EXPECT_EQ(m.envelope.subject, e.subject) << e.uid;
        // ASSERT, so indexing from[0] below stays in range.
        ASSERT_EQ(m.envelope.from.size(), 1u) << e.uid;
        EXPECT_EQ(m.envelope.from[0].display(), e.fromDisplay) << e.uid;
        EXPECT_EQ(m.hasAttachments(), e.attachments) << e.uid;
        EXPECT_EQ(m.bodyInfo.preferredText, e.preferred) << e.uid;
    }
}

TEST(FetchParser, FiftyMessageResponse) {
    const auto lines = capturedLines("fetch-50.imap");
    std::size_t parsed = 0;
    for (const auto& line : lines) {
        if (auto message = fetchLine(line)) {
            ++parsed;
            EXPECT_TRUE(message->envelope.subject.has_value()) << message->uid;
            EXPECT_TRUE(message->bodyInfo.preferredText.has_value()) << message->uid;
        }
    }
    // Every one of the 50 messages must parse, each with a subject and a preferred text part.
    EXPECT_EQ(parsed, 50u);
}

TEST(FetchParser, Shapes) {
    // A bare UID gives no flags, no internal date, the empty envelope and the unknown body.
    const IMAPMessage onlyUID{7, {}, std::nullopt, IMAPEnvelope::empty(), IMAPBodyInfo::unknown()};
    struct Case {
        std::string line;
        // The UID key is matched without regard to case, and its value may carry a leading "+" or
        // arrive quoted; it must fit in 32 bits, so 4294967295 is the largest accepted. A line
        // without a readable UID, or whose FETCH is not followed by a list, gives no message. In
        // FLAGS, nested lists and NIL are dropped, and a later FLAGS replaces an earlier one.
        std::optional<IMAPMessage> message;
    } cases[] = {
        {"* 1 FETCH (UID 7)", onlyUID},
        {"* 1 fetch (uid +7)", onlyUID},
        {"* 1 FETCH (UID \"7\")", onlyUID},
        {"* 1 FETCH (FLAGS (\\Seen))", std::nullopt},
        {"* 1 FETCH (UID x7)", std::nullopt},
        {"* 1 FETCH (UID 4294967296)", std::nullopt},
        {"* 1 FETCH (UID -1)", std::nullopt},
        {"* 1 FETCH (UID NIL)", std::nullopt},
        {"* 1 FETCH (UID)", std::nullopt},
        {"* 1 FETCH UID 7", std::nullopt},
        {"* 1 FETCH", std::nullopt},
        {"* 1 EXISTS", std::nullopt},
        {"* 1 FETCH (UID 4294967295)", IMAPMessage{4294967295u, {}, {}, {}, {}}},
        // Any order; a key given twice applies twice; unknown keys are skipped with their value.
        {"* 9 FETCH (FLAGS (\\Seen) RFC822.SIZE 120 BODY[1] {3}\r\nabc MODSEQ (12) UID 8 FLAGS (\\Draft (x) NIL k) "
         "INTERNALDATE \"x\" INTERNALDATE NIL)",
         IMAPMessage{8, {"\\Draft", "k"}, std::nullopt, {}, {}}},
        // A stray non-atom steps one element: "(a)" is skipped, then UID is a key again.
        {"* 9 FETCH ((a) UID 5 FLAGS NIL)", IMAPMessage{5, {}, {}, {}, {}}},
        // UID 3 wins over the earlier one; the last value is missing.
        {"* 9 FETCH (UID 2 UID 3 INTERNALDATE)", IMAPMessage{3, {}, {}, {}, {}}},
    };
    // The line text labels any failure.
    for (const auto& c : cases) EXPECT_EQ(fetchLine(c.line), c.message) << c.line;
}

// A later FETCH line for a message changes only the items it carries: a value that cannot be read
// (a list of flags given as NIL, say) carries nothing, while INTERNALDATE NIL carries "none".
TEST(FetchParser, LaterLinesChangeOnlyWhatTheyCarry) {
    // The baseline message every case starts from.
    const std::string full =
        "* 1 FETCH (UID 4 FLAGS (\\Seen) INTERNALDATE \"d\" ENVELOPE (NIL \"Hi\") BODYSTRUCTURE (\"TEXT\" \"PLAIN\" "
        "NIL "
        "NIL NIL \"7BIT\" 1 1))";
    const IMAPMessage start = *fetchLine(full);
    // Items are laid over only when parseFetchItems accepts the line, which needs a UID.
    auto merged = [&](IMAPMessage m, const std::string& line) {
        if (auto items = IMAPParser::parseFetchItems(IMAPParser::tokenize(line)))
            IMAPParser::mergeFetchItems(m, *items);
        return m;
    };
    // A copy of the baseline with one change applied.
    auto with = [&](auto change) {
        IMAPMessage m = start;
        change(m);
        return m;
    };
    struct Case {
        std::string line;
        IMAPMessage expected;
    } cases[] = {
        {"* 1 FETCH (UID 4 FLAGS (\\Flagged))", with([](IMAPMessage& m) { m.flags = {"\\Flagged"}; })},
        {"* 1 FETCH (UID 4 FLAGS NIL ENVELOPE NIL BODYSTRUCTURE \"x\" RFC822.SIZE 9)", start},
        {"* 1 FETCH (UID 4 INTERNALDATE NIL)", with([](IMAPMessage& m) { m.internalDate.reset(); })},
        {"* 1 FETCH (UID 4 ENVELOPE (NIL \"Later\"))", with([](IMAPMessage& m) { m.envelope.subject = "Later"; })},
        {"* 1 FETCH (UID 4 BODY (\"IMAGE\" \"PNG\" NIL NIL NIL \"BASE64\" 1))", with([](IMAPMessage& m) {
             // A lone non-text part counts as an attachment and offers no text part.
             m.bodyInfo = IMAPBodyInfo{true, std::nullopt};
         })},
        {"* 1 FETCH (FLAGS ())", start},  // no UID: nothing to lay over
        {full, start},
    };
    // Each case starts again from the same baseline.
    for (const auto& c : cases) EXPECT_EQ(merged(start, c.line), c.expected) << c.line;
}

TEST(FetchParser, Envelopes) {
    auto envelopeOf = [](const std::string& envelope) {
        auto m = fetchLine("* 1 FETCH (UID 1 ENVELOPE " + envelope + ")");
        // A refused line yields a default envelope, which makes the checks below fail.
        return m ? m->envelope : IMAPEnvelope{};
    };
    // Short envelope: missing lists are empty, missing texts absent.
    IMAPEnvelope e = envelopeOf("(\"Mon, 1 Jan 2024\" \"=?utf-8?q?Hi_there?=\")");
    // The q-encoded word is decoded, and its underscore becomes a space.
    EXPECT_EQ(e.date, "Mon, 1 Jan 2024");
    EXPECT_EQ(e.subject, "Hi there");
    EXPECT_TRUE(e.from.empty());

    // Addresses are (name route mailbox host): lists with fewer than four items and non-lists are
    // dropped, and extra items are ignored. The B-encoded name decodes to the expected value. The
    // cc value holds only strings, so it yields no address.
    e = envelopeOf(
        "(NIL NIL ((NIL NIL \"team\" NIL) (\"=?UTF-8?B?SsO8cmdlbg==?=\" NIL \"j\" \"x.de\") (\"short\" NIL \"a\") "
        "\"junk\" (\"in\" \"route\" \"m\" \"h\" \"extra\")) NIL NIL NIL (\"Cc\" NIL) NIL \"<r@x>\" \"<m@x>\")");
    EXPECT_EQ(e.date, std::nullopt);
    EXPECT_EQ(e.subject, std::nullopt);
    // ASSERT, so from[1] and from[2] below stay in range.
    ASSERT_EQ(e.from.size(), 3u);
    EXPECT_EQ(e.from[0], (IMAPAddress{std::nullopt, "team", std::nullopt}));  // group marker: no email
    EXPECT_EQ(e.from[0].display(), "");
    EXPECT_EQ(e.from[1], (IMAPAddress{"J\u00fcrgen", "j", "x.de"}));
    EXPECT_EQ(e.from[2], (IMAPAddress{"in", "m", "h"}));
    EXPECT_TRUE(e.cc.empty());  // the cc value is a list of non-lists
    EXPECT_EQ(e.inReplyTo, "<r@x>");
    EXPECT_EQ(e.messageID, "<m@x>");

    // ENVELOPE that is not a list leaves the empty envelope; a list subject is absent.
    EXPECT_EQ(envelopeOf("NIL"), IMAPEnvelope::empty());
    EXPECT_EQ(envelopeOf("(\"d\" (\"x\"))").subject, std::nullopt);
}

// A single part is section "1" and parts nested in a multipart get dotted numbers. The encoding is
// lowercased and defaults to "7bit" when missing. The charset is found among the parameter pairs
// without regard to case; non-string keys are skipped, and NIL means absent. Within alternative,
// plain text is preferred over HTML. An attachment disposition, in any case, marks the part and
// removes it as a candidate. Non-text leaves count as attachments. A message/rfc822 part gives
// neither flag nor text.
TEST(BodyStructure, Walk) {
    struct Case {
        std::string structure;
        bool attachments;
        std::optional<IMAPTextPart> preferred;
    } cases[] = {
        {R"(("TEXT" "PLAIN" ("CHARSET" "UTF-8") NIL NIL "QUOTED-PRINTABLE" 10 1))", false,
         part("1", "quoted-printable", "UTF-8")},
        {R"(("text" "plain" NIL NIL NIL))", false, part("1", "7bit", std::nullopt)},
        {R"(("text" "plain" ("format" "flowed" "charset" NIL) NIL NIL 8bit 1 1))", false,
         part("1", "8bit", std::nullopt)},
        {R"(("text" "plain" ((x) "y" "Charset" "koi8-r") NIL NIL "7BIT"))", false, part("1", "7bit", "koi8-r")},
        {R"x(((("text" "plain" NIL NIL NIL "7bit" 1 1)("text" "html" NIL NIL NIL "7bit" 1 1) "alternative"))x"
         R"x( ("application" "pdf" NIL NIL NIL "base64" 10 NIL ("attachment" ("filename" "a.pdf"))) "mixed"))x",
         true, part("1.1", "7bit", std::nullopt)},
        {R"((("text" "html" NIL NIL NIL "7bit" 1 1) "mixed"))", false, part("1", "7bit", std::nullopt, true)},
        {R"((("text" "html" NIL NIL NIL "7bit" 1 1)("text" "plain" NIL NIL NIL "base64" 1 1) "alternative"))", false,
         part("2", "base64", std::nullopt)},
        {R"((("text" "plain" NIL NIL NIL "7bit" 1 1 NIL ("ATTACHMENT" NIL)) "mixed"))", true, std::nullopt},
        {R"((("text" "plain" NIL NIL NIL "7bit" 1 1 NIL ("inline" NIL)) "mixed"))", false, part("1", "7bit", {})},
        {R"((("image" "png" NIL NIL NIL "base64" 1 NIL ("inline" NIL)) "related"))", true, std::nullopt},
        {R"(("message" "rfc822" NIL NIL NIL "7bit" 1 (NIL) ("text" "plain" NIL NIL NIL "7bit" 1 1) 1))", false,
         std::nullopt},
        {R"((NIL NIL NIL NIL NIL NIL))", true, std::nullopt},
        {R"(())", false, std::nullopt},
        // Children end at the first element that is not a list; later lists are not children.
        {R"((("text" "plain" NIL NIL NIL "7bit" 1 1) "mixed" ("image" "gif") ("text" "plain")))", false,
         part("1", "7bit", {})},
        {R"((((("text" "plain" NIL NIL NIL "qp" 1 1) "a") "b") ("audio" "x") "c"))", true, part("1.1.1", "qp", {})},
    };
    for (const auto& c : cases) {
        // Each structure passes through bodyOf, so a malformed input fails on the sentinel
        // section.
        const IMAPBodyInfo info = bodyOf(c.structure);
        EXPECT_EQ(info.hasAttachments, c.attachments) << c.structure;
        EXPECT_EQ(info.preferredText, c.preferred) << c.structure;
    }
    // BODY is read like BODYSTRUCTURE; a non-list value changes nothing.
    auto m = fetchLine(R"(* 1 FETCH (UID 1 BODY ("text" "html" NIL NIL NIL "7bit" 1 1) BODYSTRUCTURE NIL))");
    ASSERT_TRUE(m);
    // The HTML part is the only text part, so it is preferred with its html flag set.
    EXPECT_EQ(m->bodyInfo.preferredText, part("1", "7bit", std::nullopt, true));
}

TEST(BodyStructure, DeepNestingDoesNotExhaustTheStack) {
    std::string deep;
    // 50000 opening parentheses with no closing ones.
    for (int i = 0; i < 50000; ++i) deep += "(";
    deep += "\"text\" \"plain\"";
    auto m = fetchLine("* 1 FETCH (UID 1 BODYSTRUCTURE " + deep + ")");
    // The line is cut at the nesting bound: the UID is still read.
    ASSERT_TRUE(m);
    // The UID comes before the deep value, so it survives the cut.
    EXPECT_EQ(m->uid, 1u);
}
