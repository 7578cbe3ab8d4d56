#include <gtest/gtest.h>

#include "imap/IMAPParser.hpp"

using namespace mossgate;
using T = IMAPToken;
using Tokens = std::vector<IMAPToken>;

namespace {

T A(std::string s) {
    return T::atom(std::move(s));
}
T S(std::string s) {
    return T::string(std::move(s));
}
T L(Tokens items) {
    return T::list(std::move(items));
}
const T NIL = T::nil();

}  // namespace

TEST(Tokenizer, Grammar) {
    struct Case {
        std::string line;
        Tokens tokens;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"* 12 FETCH (UID 4711 FLAGS (\\Seen \\Answered) BODY[1] {5}\r\nab\r\nc)",
         {A("*"), A("12"), A("FETCH"),
          L({A("UID"), A("4711"), A("FLAGS"), L({A("\\Seen"), A("\\Answered")}), A("BODY[1]"), S("ab\r\nc")})}},
        // quoted strings: escapes take any byte, a final backslash stays, unterminated takes the rest
        {R"("a\"b" "c\\d" "e\xf")", {S("a\"b"), S("c\\d"), S("exf")}},
        {"\"abc\\", {S("abc\\")}},
        {"\"open ended (not a list", {S("open ended (not a list")}},
        {"\"\"", {S("")}},
        // NIL in any case is NIL; quoted it is a string
        {"NIL nil NiL \"NIL\" NILS", {NIL, NIL, NIL, S("NIL"), A("NILS")}},
        // literals: short, non-synchronizing, no CR LF, no digits, overflowing count, no "}"
        {"{10}\r\nabcd", {S("abcd")}},
        {"{3+}\r\nabcdef", {S("abc"), A("def")}},
        {"{2}xyz", {S("xy"), A("z")}},
        {"{2}\nxyz", {S("xy"), A("z")}},
        {"{}\r\nabc", {S(""), A("abc")}},
        {"{99999999999999999999}\r\nabc", {S(""), A("abc")}},
        {"{1a2}\r\nabcdefghijklmno", {S("abcdefghijkl"), A("mno")}},
        {"a {12 b c", {A("a"), S("")}},
        {"{0}\r\n", {S("")}},
        // stray ")" at the top level is skipped; unclosed lists keep what they hold
        {") a ) (b", {A("a"), L({A("b")})}},
        {"((a) (b (c", {L({L({A("a")}), L({A("b"), L({A("c")})})})}},
        {"()", {L({})}},
        // atoms: brackets, backslash, "*" and "%" belong to them; delimiters end them
        {"BODY[HEADER.FIELDS (SUBJECT)] x", {A("BODY[HEADER.FIELDS"), L({A("SUBJECT")}), A("]"), A("x")}},
        {"a\"b\" c{1}\r\nd e(f)", {A("a"), S("b"), A("c"), S("d"), A("e"), L({A("f")})}},
        {"\\Seen % * [x]", {A("\\Seen"), A("%"), A("*"), A("[x]")}},
        // invalid UTF-8 becomes U+FFFD; the token is still made
        {"\xff \"\xc3\"", {A("\xEF\xBF\xBD"), S("\xEF\xBF\xBD")}},
    };
    for (const auto& c : cases) EXPECT_EQ(IMAPParser::tokenize(c.line), c.tokens) << c.line;
}

TEST(Tokenizer, FlatTokens) {
    // Texts are views: into the line where its bytes serve as they are, else into strings the
    // list owns, which must survive the list being moved.
    const std::string line = "* 3 FETCH (UID 7 X \"a\\\"b\" \xff (NIL {2}\r\nok) \"plain\")";
    IMAPTokenList moved = IMAPParser::tokenizeFlat(line);
    const IMAPTokenList tokens = std::move(moved);
    EXPECT_EQ(tokens.toTokens(),
              (Tokens{A("*"), A("3"), A("FETCH"),
                      L({A("UID"), A("7"), A("X"), S("a\"b"), A("\xEF\xBF\xBD"), L({NIL, S("ok")}), S("plain")})}));
    EXPECT_EQ(tokens.size(), 13u);
    ASSERT_EQ(tokens.elements().count(), 4u);
    const auto* attributes = tokens.elements().at(3);
    ASSERT_TRUE(attributes != nullptr && attributes->isList());
    EXPECT_EQ(attributes->items().count(), 7u);
    EXPECT_EQ(tokens.elements().at(4), nullptr);
    const auto inLine = [&](std::string_view text) {
        return text.data() >= line.data() && text.data() + text.size() <= line.data() + line.size();
    };
    EXPECT_TRUE(inLine(attributes->items().at(6)->text));                 // "plain"
    EXPECT_TRUE(inLine(attributes->items().at(5)->items().at(1)->text));  // the literal
    EXPECT_FALSE(inLine(attributes->items().at(3)->text));                // unescaped
    EXPECT_FALSE(inLine(attributes->items().at(4)->text));                // repaired

    // The flat view of a tree holds the same tokens.
    const Tokens tree = tokens.toTokens();
    EXPECT_EQ(IMAPTokenList::of(tree).toTokens(), tree);

    // Far more tokens than the room made at the start: what was written survives each growth.
    std::string search = "* SEARCH";
    std::vector<std::uint32_t> uids;
    Tokens wide;
    for (std::uint32_t uid = 1; uid <= 5000; ++uid) {
        search += " " + std::to_string(uid);
        uids.push_back(uid);
        wide.push_back(L({A(std::to_string(uid))}));
    }
    // (EXPECT_TRUE: printing thousands of tokens on a failure would take minutes.)
    EXPECT_TRUE(IMAPParser::parseSearchUIDs(IMAPParser::tokenizeFlat(search)) == uids);
    const Tokens nested = {A("*"), L(wide)};
    EXPECT_TRUE(IMAPTokenList::of(nested).toTokens() == nested);
}

TEST(Tokenizer, NestingIsBounded) {
    // Deep nesting stops the line at the bound: what was read stays, nothing past it is read.
    const std::size_t depth = IMAPParser::maxNestingDepth;
    std::string ok = std::string(depth, '(') + "x" + std::string(depth, ')') + " tail";
    Tokens tokens = IMAPParser::tokenize(ok);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[1], A("tail"));

    std::string deep = "a " + std::string(100000, '(') + "x" + std::string(100000, ')') + " tail";
    tokens = IMAPParser::tokenize(deep);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], A("a"));
    const T* inner = &tokens[1];
    std::size_t levels = 0;
    while (inner->isList()) {
        ++levels;
        if (inner->items.empty()) break;
        inner = &inner->items[0];
    }
    EXPECT_EQ(levels, depth);
}

TEST(Completion, Parsing) {
    using St = IMAPParser::Completion::Status;
    struct Case {
        std::string line, tag;
        std::optional<IMAPParser::Completion> result;
    } cases[] = {
        {"A0001 OK", "A0001", {{St::ok, ""}}},
        {"A0001 OK [READ-ONLY] Examine completed", "A0001", {{St::ok, "[READ-ONLY] Examine completed"}}},
        {"A0001 no  Mailbox doesn't exist  ", "A0001", {{St::no, "Mailbox doesn't exist"}}},
        {"A0001 BAD Error in IMAP command", "A0001", {{St::bad, "Error in IMAP command"}}},
        {"A0001 OKAY", "A0001", {{St::ok, "AY"}}},
        {"  A0002 OK done\r\n", "A0002", {{St::ok, "done"}}},
        {"A00010 OK", "A0001", std::nullopt},  // a tag with one more digit

        {"A0001 OK", "A00010", std::nullopt},
        {"a0001 OK", "A0001", std::nullopt},
        {"A0001 PREAUTH", "A0001", std::nullopt},
        {"A0001", "A0001", std::nullopt},
        {"* OK hello", "A0001", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(IMAPParser::parseCompletion(c.line, c.tag), c.result) << c.line;
}

TEST(LiteralHelpers, TrailingLiteralLength) {
    struct Case {
        std::string line;
        std::optional<std::int64_t> length;
    } cases[] = {
        {"* 1 FETCH (BODY[1] {5}", 5},
        {"* 1 FETCH (BODY[1] {5+}", 5},
        {"{0}", 0},
        {"x {}", std::nullopt},
        {"x {+}", std::nullopt},
        {"x {a}", std::nullopt},
        {"x 12}", std::nullopt},
        {"12}", std::nullopt},
        {"}", std::nullopt},
        {"+}", std::nullopt},
        {"", std::nullopt},
        {"x {5} y", std::nullopt},
        {"x {9223372036854775807}", 9223372036854775807},
        {"x {9223372036854775808}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(IMAPParser::trailingLiteralLength(c.line), c.length) << c.line;
}

TEST(LiteralHelpers, ExtractFirstLiteral) {
    struct Case {
        std::string line;
        std::optional<std::string> bytes;
    } cases[] = {
        {"* 1 FETCH (UID 1 BODY[1] {5}\r\nab\r\nc)", "ab\r\nc"},
        {"* 1 FETCH (BODY[1] {3+}\r\nabcdef)", "abc"},
        {"* 1 FETCH (BODY[1] {10}\r\nabc", "abc"},
        {"* 1 FETCH (BODY[1] {0}\r\n)", ""},
        {"* 1 FETCH (BODY[1] \"quoted\")", std::nullopt},
        {"* 1 FETCH (BODY[1] NIL)", std::nullopt},
        {"{x} {2}\r\nhi", "hi"},
        {"{2} {3}\r\nabc", "abc"},             // "{2}" is not followed by CR LF
        {"{}\r\nabc", ""},                     // no digits count as 0
        {"a {12", std::nullopt},               // the digits run to the end
        {"{99999999999999999999}\r\nab", ""},  // too large counts as 0
    };
    for (const auto& c : cases) EXPECT_EQ(IMAPParser::extractFirstLiteral(c.line), c.bytes) << c.line;
}

// The body of one message's one part, bytes as sent (here Latin-1), whatever else the line holds.
TEST(LiteralHelpers, FetchBodySection) {
    struct Case {
        std::string line;
        std::optional<std::string> bytes;  // of UID 7, section "1.2"
    } cases[] = {
        {"* 3 FETCH (UID 7 BODY[1.2] {6}\r\nCaf\xe9\r\n)", "Caf\xe9\r\n"},
        {"* 3 fetch (body[1.2] {3+}\r\nabc uid 7)", "abc"},
        {"* 3 FETCH (UID 7 FLAGS (\\Seen) BODY[HEADER.FIELDS (SUBJECT)] {4}\r\n)(\r\n BODY[1.2] \"a \\\"q\\\" \\\\\")",
         "a \"q\" \\"},
        {"* 3 FETCH (UID 7 BODY[1.2] NIL)", ""},
        {"* 3 FETCH (UID 7 BODY[1.2] {0}\r\n)", ""},
        {"* 3 FETCH (UID 7 X-LIST (\"(\" {1}\r\n) ((a))) BODY[1.2] \"ok\")", "ok"},
        // Another message, another part, or no body item: nothing.
        {"* 3 FETCH (UID 8 BODY[1.2] {3}\r\nabc)", std::nullopt},
        {"* 3 FETCH (BODY[1.2] {3}\r\nabc)", std::nullopt},
        {"* 3 FETCH (UID 7 BODY[1] {3}\r\nabc BODY[1.2]<0> {3}\r\nabc)", std::nullopt},
        {"* 3 FETCH (UID 7 FLAGS ())", std::nullopt},
        {"* 3 EXISTS", std::nullopt},
        {"A0004 OK (UID 7 BODY[1.2] \"x\")", std::nullopt},
        // Malformed: a literal longer than the line, an open quote, no closing parenthesis.
        {"* 3 FETCH (UID 7 BODY[1.2] {10}\r\nabc)", std::nullopt},
        {"* 3 FETCH (UID 7 BODY[1.2] \"abc)", std::nullopt},
        {"* 3 FETCH (UID 7 BODY[1.2] \"abc\"", std::nullopt},
        {"* 3 FETCH (UID 7 BODY[1.2 \"abc\")", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(IMAPParser::fetchBodySection(c.line, 7, "1.2"), c.bytes) << c.line;
}

TEST(Numbers, UInt32) {
    EXPECT_EQ(IMAPParser::parseUInt32("4711"), 4711u);
    EXPECT_EQ(IMAPParser::parseUInt32("+7"), 7u);
    EXPECT_EQ(IMAPParser::parseUInt32("0004294967295"), 4294967295u);
    for (const char* bad : {"", "+", "++1", "-1", "4294967296", "12a", " 1", "99999999999999999999999"})
        EXPECT_EQ(IMAPParser::parseUInt32(bad), std::nullopt) << bad;
}

TEST(UntaggedData, SearchAndCapabilities) {
    EXPECT_EQ(IMAPParser::parseSearchUIDs(IMAPParser::tokenize("* SEARCH 3 10 x 4294967296 \"7\" (8) 7")),
              (std::vector<std::uint32_t>{3, 10, 7, 7}));
    EXPECT_EQ(IMAPParser::parseSearchUIDs(IMAPParser::tokenize("* search")), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(IMAPParser::parseSearchUIDs(IMAPParser::tokenize("* 3 EXISTS")), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(IMAPParser::parseCapabilities(IMAPParser::tokenize("* capability imap4rev1 (X) NIL \"move\" LITERAL+")),
              (std::vector<std::string>{"IMAP4REV1", "MOVE", "LITERAL+"}));
    EXPECT_EQ(IMAPParser::parseCapabilities(IMAPParser::tokenize("* OK [CAPABILITY IMAP4rev1]")),
              (std::vector<std::string>{}));
}
