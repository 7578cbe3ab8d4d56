/*
 * Tests the static helpers of IMAPCommandEngine directly, with no connection: how command tags are
 * numbered, how arguments are quoted, how server text is cut down for error messages, and how a
 * tagged completion becomes either a return or a thrown IMAPError.
 */
#include "imap/IMAPCommandEngine.hpp"

#include <gtest/gtest.h>

#include "imap/IMAPError.hpp"

namespace mossgate {
namespace {

using Status = IMAPParser::Completion::Status;

// The counter follows "A", padded with zeros to four digits; wider counters simply take more
// digits, so 10000 gives five digits rather than wrapping.
TEST(IMAPCommandEngine, TagsArePaddedToFourDigitsAndThenGrow) {
    EXPECT_EQ(IMAPCommandEngine::tagFor(1), "A0001");
    EXPECT_EQ(IMAPCommandEngine::tagFor(9999), "A9999");
    EXPECT_EQ(IMAPCommandEngine::tagFor(10000), "A10000");
}

TEST(IMAPCommandEngine, QuotesArgumentsAndRefusesControls) {
    // Double quote and backslash each get a backslash before them, and the result is wrapped in
    // quotes; an empty argument still gives a pair of quotes.
    EXPECT_EQ(IMAPCommandEngine::quoted(R"(pa"ss\word)"), R"("pa\"ss\\word")");
    EXPECT_EQ(IMAPCommandEngine::quoted(""), R"("")");
    EXPECT_EQ(IMAPCommandEngine::quoted("ゴミ箱 \xC2\x85"), "\"ゴミ箱 \xC2\x85\"");  // non-ASCII passes as UTF-8
    // Tab, LF, CR, DEL and NUL are each refused; the NUL case is built with an explicit length of
    // 3 because a C string would end at the NUL.
    for (std::string bad : {std::string("a\tb"), std::string("a\nb"), std::string("a\rb"), std::string("a\x7F"),
                            std::string("a\0b", 3)}) {
        try {
            IMAPCommandEngine::quoted(bad);
            ADD_FAILURE() << "accepted a control character";
        } catch (const IMAPError& e) {
            EXPECT_EQ(e.kind(), IMAPError::Kind::invalidArgument);
            EXPECT_EQ(e.text(), "control character in IMAP argument");
        }
    }
}

TEST(IMAPCommandEngine, SummarisesServerText) {
    // Whitespace at either end is trimmed, and each tab, CR or LF inside becomes one space, so
    // "\r\n\t" between two letters gives three spaces on the next line.
    EXPECT_EQ(IMAPCommandEngine::safeSummary("  \r\nbad\tthing\r\n  "), "bad thing");
    EXPECT_EQ(IMAPCommandEngine::safeSummary("a\r\n\tb"), "a   b");
    EXPECT_EQ(IMAPCommandEngine::safeSummary("x\xE2\x80\x8By"), "x y");  // U+200B is a format character
    // At most 200 characters are kept; a 300-character run is cut to its first 200.
    EXPECT_EQ(IMAPCommandEngine::safeSummary(std::string(300, 'z')), std::string(200, 'z'));
    // 200 user-perceived characters, never a cut inside one.
    std::string accented;
    // Each piece is three bytes that form one character: "e" and a combining accent. 250 of them
    // make 750 bytes, and 200 characters come to 600 bytes.
    for (int i = 0; i < 250; ++i) accented += "e\xCC\x81";
    EXPECT_EQ(IMAPCommandEngine::safeSummary(accented), accented.substr(0, 600));
    // A byte that is not valid UTF-8 becomes the three-byte replacement character, and the rest of
    // the text is kept.
    EXPECT_EQ(IMAPCommandEngine::safeSummary("\xFF ok"), "\xEF\xBF\xBD ok");
}

// A command that fails is named by its text up to the first space, so "UID FETCH" is reported as
// "UID"; the server text passes through safeSummary, turning the tab into a space and dropping the
// trailing CRLF.
TEST(IMAPCommandEngine, EnsureOKNamesTheFirstWordOfTheCommand) {
    EXPECT_NO_THROW(IMAPCommandEngine::ensureOK({Status::ok, "done"}, "UID FETCH"));
    try {
        IMAPCommandEngine::ensureOK({Status::no, "[NOPERM]\tPermission denied\r\n"}, "UID FETCH");
        FAIL();
    } catch (const IMAPError& e) {
        EXPECT_EQ(e.kind(), IMAPError::Kind::commandFailed);
        EXPECT_EQ(e.command(), "UID");
        EXPECT_EQ(e.description(), "IMAP UID failed: [NOPERM] Permission denied");
    }
    try {
        // With empty server text, the description still ends in ": ".
        IMAPCommandEngine::ensureOK({Status::bad, ""}, "SELECT");
        FAIL();
    } catch (const IMAPError& e) {
        EXPECT_EQ(e.description(), "IMAP SELECT failed: ");
    }
}

}  // namespace
}  // namespace mossgate
