/*
 * Checks IMAPLineReader, which buffers appended bytes and hands out one response line at a time
 * without its final CR LF. The n bytes after a "{n}" or "{n+}" announcement are taken into the
 * line as they are. linesOf feeds a stream in fixed-size pieces and drains the reader after each
 * append, so the framing tests can require the same lines for every split. Other tests cover the
 * size limit given to the constructor, which refuses over-long lines and announced literals, and a
 * chunk holding many lines.
 */
#include "imap/IMAPLineReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imap/IMAPError.hpp"

namespace mossgate {
namespace {

using namespace std::string_literals;

// Feeds the stream in pieces of `step` bytes and collects every line handed out.
std::vector<std::string> linesOf(const std::string& stream, std::size_t step) {
    IMAPLineReader reader;
    std::vector<std::string> lines;
    // The last piece may be shorter than step; substr clamps it to the end of the stream.
    for (std::size_t at = 0; at < stream.size(); at += step) {
        reader.append(std::string_view(stream).substr(at, step));
        while (auto line = reader.nextLine()) lines.push_back(*line);
    }
    return lines;
}

struct FramingCase {
    const char* name;
    std::string stream;
    std::vector<std::string> lines;
    // Read after the whole stream is appended at once and drained. "A0001" leaves 5 bytes; the
    // incomplete literal leaves its whole 28-byte stream, because nothing has been handed out.
    std::size_t pendingAfter;  // bytes left for a later read
};

TEST(IMAPLineReader, FramesLinesAndInlinesLiteralsWhateverTheSplit) {
    // Literal bytes, even CR LF, stay inside the line; "{0}" makes the line end at the CR LF right
    // after the announcement; "{}", "{+}", "{x}" and a length too large for 64 bits announce
    // nothing.
    const std::vector<FramingCase> cases = {
        {"greeting, rest kept", "* OK ready\r\nA0001", {"* OK ready"}, 5},
        {"literal holding CR LF", "* 1 FETCH (BODY[1] {5}\r\nab\r\nc)\r\n", {"* 1 FETCH (BODY[1] {5}\r\nab\r\nc)"}, 0},
        {"two literals, one non-synchronizing",
         "* 2 FETCH (A {2}\r\nxy B {3+}\r\n\r\n\r)\r\n",
         {"* 2 FETCH (A {2}\r\nxy B {3+}\r\n\r\n\r)"},
         0},
        {"empty literal then empty rest", "* 3 X {0}\r\n\r\nnext\r\n", {"* 3 X {0}\r\n", "next"}, 0},
        {"empty braces are no literal", "a {}\r\nb {+}\r\n", {"a {}", "b {+}"}, 0},
        {"braces around a non-digit", "a {x}\r\n", {"a {x}"}, 0},
        {"digits without an opening brace", "a 12}\r\nb }\r\n", {"a 12}", "b }"}, 0},
        {"length past 64 bits is no literal",
         "a {99999999999999999999}\r\nb\r\n",
         {"a {99999999999999999999}", "b"},
         0},
        {"lone CR and LF are ordinary bytes", "a\rb\nc\r\n", {"a\rb\nc"}, 0},
        {"incomplete literal waits", "* 4 FETCH (BODY[1] {10}\r\nabc", {}, 28},
    };
    for (const auto& c : cases) {
        // Every piece size from 1 to the full length, so each case is also split inside CR LF
        // pairs and inside the braces.
        for (std::size_t step = 1; step <= c.stream.size(); ++step) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(step));
            EXPECT_EQ(linesOf(c.stream, step), c.lines);
        }
        IMAPLineReader reader;
        reader.append(c.stream);
        // Drains every complete line so that only unfinished bytes remain.
        while (reader.nextLine()) {
        }
        EXPECT_EQ(reader.pendingBytes(), c.pendingAfter) << c.name;
    }
}

TEST(IMAPLineReader, RefusesLinesAndLiteralsPastTheLimit) {
    {
        IMAPLineReader reader(16);
        // Seventeen bytes with no line end already exceed the limit of 16, so the reader refuses
        // them before any CR LF arrives.
        reader.append("0123456789abcdefX");
        EXPECT_THROW(reader.nextLine(), IMAPError);
    }
    {
        IMAPLineReader reader(16);
        reader.append("* {100}\r\n");  // refused at the announcement, before any literal byte
        try {
            reader.nextLine();
            FAIL() << "no error";
        } catch (const IMAPError& e) {
            EXPECT_EQ(e.kind(), IMAPError::Kind::unexpectedResponse);
        }
    }
    {
        // A line within the limit passes even when its pieces arrive separately.
        IMAPLineReader reader(16);
        // Seven bytes of line, then a literal of 3 that has not arrived: no line can be handed out
        // yet.
        reader.append("* {3}\r\n");
        EXPECT_FALSE(reader.nextLine());
        reader.append("abc)\r\n");
        // 11 bytes in all, within the limit, joined across the two appends.
        EXPECT_EQ(reader.nextLine(), "* {3}\r\nabc)"s);
    }
    {
        // A line of exactly the limit whose CR and LF arrive apart.
        IMAPLineReader reader(16);
        // The 16 bytes fill the limit exactly, and the buffered CR does not push them over it.
        reader.append("0123456789abcdef\r");
        EXPECT_FALSE(reader.nextLine());
        reader.append("\n");
        EXPECT_EQ(reader.nextLine(), "0123456789abcdef"s);
        // "* {3}\r\n", "abc" and "012345" add up to 16 bytes again.
        reader.append("* {3}\r\nabc012345\r");  // the same after a literal
        EXPECT_FALSE(reader.nextLine());
        reader.append("\n");
        EXPECT_EQ(reader.nextLine(), "* {3}\r\nabc012345"s);
    }
    {
        IMAPLineReader reader;
        // A default-constructed reader refuses this announced length outright.
        reader.append("* 1 FETCH (BODY[1] {67108865}\r\n");
        EXPECT_THROW(reader.nextLine(), IMAPError);
    }
}

TEST(IMAPLineReader, ManySmallLinesInOneChunk) {
    std::string stream;
    // Sequence numbers in the lines let the loop check that order is kept.
    for (int i = 0; i < 20000; ++i) stream += "* " + std::to_string(i) + " EXISTS\r\n";
    IMAPLineReader reader;
    reader.append(stream);
    int count = 0;
    while (auto line = reader.nextLine()) {
        EXPECT_EQ(*line, "* " + std::to_string(count) + " EXISTS");
        ++count;
    }
    EXPECT_EQ(count, 20000);
    // Every byte was handed out, so nothing is left pending.
    EXPECT_EQ(reader.pendingBytes(), 0u);
}

}  // namespace
}  // namespace mossgate
