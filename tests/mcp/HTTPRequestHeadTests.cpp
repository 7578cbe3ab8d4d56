#include "mcp/transport/HTTPRequestHead.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "mcp/transport/HTTPRequestReader.hpp"

using namespace mossgate;

namespace {

struct HeadCase {
    std::string head;
    std::string method;
    std::int64_t contentLength;
    std::optional<std::string> origin;
};

using Status = HTTPRequestReader::Status;

std::string headOfSize(std::size_t size) {
    std::string head = "POST / HTTP/1.1\r\nX-Pad: ";
    head.append(size - head.size(), 'a');
    return head;
}

}  // namespace

TEST(HTTPRequestHead, Table) {
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    const HeadCase cases[] = {
        // Method: first word, upper-cased, runs of spaces as one; GET when there is none.
        {"POST /mcp HTTP/1.1\r\nContent-Length: 5", "POST", 5, std::nullopt},
        {"post /mcp HTTP/1.1", "POST", 0, std::nullopt},
        {"   options    /x   HTTP/1.1", "OPTIONS", 0, std::nullopt},
        {"Delete", "DELETE", 0, std::nullopt},
        {"", "GET", 0, std::nullopt},
        {"    \r\nContent-Length: 3", "GET", 3, std::nullopt},
        {"po\xC5\xBFt / HTTP/1.1", "POST", 0, std::nullopt},  // long s upper-cases to S
        {"\tPOST /", "\tPOST", 0, std::nullopt},              // only spaces separate words
        {"Content-Length: 4", "CONTENT-LENGTH:", 0, std::nullopt},
        // Content-Length: name in any case and blanks trimmed, value an optional sign and digits.
        {"POST /\r\ncontent-length: \t 12 \t", "POST", 12, std::nullopt},
        {"POST /\r\nCONTENT-LENGTH:+7", "POST", 7, std::nullopt},
        {"POST /\r\n  Content-Length  :4", "POST", 4, std::nullopt},
        {"POST /\r\n::Content-Length: 4", "POST", 4, std::nullopt},  // leading colons skipped
        {"POST /\r\nContent-Length: -3", "POST", -3, std::nullopt},
        {"POST /\r\nContent-Length: 12abc", "POST", 0, std::nullopt},
        {"POST /\r\nContent-Length: 0x10", "POST", 0, std::nullopt},
        {"POST /\r\nContent-Length: 1 2", "POST", 0, std::nullopt},
        {"POST /\r\nContent-Length: +", "POST", 0, std::nullopt},
        {"POST /\r\nContent-Length: \xEF\xBC\x95", "POST", 0, std::nullopt},  // fullwidth digit five
        {"POST /\r\nContent-Length: 99999999999999999999", "POST", huge, std::nullopt},
        {"POST /\r\nContent-Length: -99999999999999999999", "POST", -huge, std::nullopt},
        {"POST /\r\nX-Content-Length: 4", "POST", 0, std::nullopt},
        {"POST /\r\nContent-Length 4", "POST", 0, std::nullopt},
        // The last line counts, even an unreadable one; a line with nothing after its colon is skipped.
        {"POST /\r\nContent-Length: 5\r\nContent-Length: 9", "POST", 9, std::nullopt},
        {"POST /\r\nContent-Length: 5\r\nContent-Length: x", "POST", 0, std::nullopt},
        {"POST /\r\nContent-Length: 5\r\nContent-Length: ", "POST", 0, std::nullopt},
        {"POST /\r\nContent-Length: 5\r\nContent-Length:", "POST", 5, std::nullopt},
        // Only CR LF ends a line.
        {"POST /\nContent-Length: 5", "POST", 0, std::nullopt},
        {"POST /\r\nX: a\nContent-Length: 5", "POST", 0, std::nullopt},
        {"POST /\r\nX: a\rContent-Length: 5\r\n\r\nContent-Length: 6", "POST", 6, std::nullopt},
        // Origin: trimmed value, colons inside it kept, the last line counts.
        {"POST /\r\nOrigin: http://evil.example", "POST", 0, "http://evil.example"},
        {"POST /\r\norigin: \t http://localhost:3000 \t", "POST", 0, "http://localhost:3000"},
        {"POST /\r\nOrigin: a\r\nORIGIN: b", "POST", 0, "b"},
        {"POST /\r\nOrigin: ", "POST", 0, ""},
        {"POST /\r\nOrigin:", "POST", 0, std::nullopt},
        {"POST /\r\nOrigin: \xFF", "POST", 0, "\xEF\xBF\xBD"},  // invalid UTF-8 read as U+FFFD
        {"POST /\r\nOrigins: x", "POST", 0, std::nullopt},
    };
    for (const HeadCase& c : cases) {
        const HTTPRequestHead head = HTTPRequestHead::parse(c.head);
        EXPECT_EQ(head.method, c.method) << c.head;
        EXPECT_EQ(head.contentLength, c.contentLength) << c.head;
        EXPECT_EQ(head.origin, c.origin) << c.head;
    }
}

TEST(HTTPRequestReader, AssemblesHeadAndBodyFromAnySplit) {
    const std::string request = "POST /mcp HTTP/1.1\r\nContent-Length: 11\r\n\r\n{\"a\":[1,2]}";
    for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{4}, request.size()}) {
        HTTPRequestReader reader;
        Status status = Status::needMore;
        for (std::size_t i = 0; i < request.size(); i += step) {
            ASSERT_EQ(status, Status::needMore) << step;
            status = reader.append(std::string_view(request).substr(i, step));
        }
        ASSERT_EQ(status, Status::complete) << step;
        EXPECT_EQ(reader.head()->method, "POST");
        EXPECT_EQ(reader.body(), "{\"a\":[1,2]}");
    }
}

TEST(HTTPRequestReader, BodyIsExactlyTheDeclaredLength) {
    HTTPRequestReader reader;
    EXPECT_EQ(reader.append("POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nab"), Status::needMore);
    EXPECT_TRUE(reader.head().has_value());
    EXPECT_EQ(reader.body(), "");
    // What follows the body, a second request included, is dropped, and so is everything later.
    EXPECT_EQ(reader.append("cdPOST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nxy"), Status::complete);
    EXPECT_EQ(reader.append("more"), Status::complete);
    EXPECT_EQ(reader.body(), "abcd");
    EXPECT_EQ(reader.takeBody(), "abcd");

    HTTPRequestReader bodiless;
    EXPECT_EQ(bodiless.append("OPTIONS / HTTP/1.1\r\n\r\nPOST / HTTP/1.1\r\n\r\n"), Status::complete);
    EXPECT_EQ(bodiless.head()->method, "OPTIONS");
    EXPECT_EQ(bodiless.body(), "");
}

TEST(HTTPRequestReader, HeadLimit) {
    // An unfinished head may fill the limit exactly; one byte more is refused.
    HTTPRequestReader atLimit;
    EXPECT_EQ(atLimit.append(headOfSize(HTTPRequestReader::maxHeadBytes)), Status::needMore);
    EXPECT_EQ(atLimit.append("a"), Status::headTooLarge);
    EXPECT_EQ(atLimit.append("\r\n\r\n"), Status::headTooLarge);

    // A longer head whose end arrives in the same chunk is read.
    const std::string longHead = headOfSize(20000) + "\r\nContent-Length: 2\r\n\r\nok";
    HTTPRequestReader whole;
    EXPECT_EQ(whole.append(longHead), Status::complete);
    EXPECT_EQ(whole.body(), "ok");

    HTTPRequestReader split;
    EXPECT_EQ(split.append(std::string_view(longHead).substr(0, 10000)), Status::needMore);
    EXPECT_EQ(split.append(std::string_view(longHead).substr(10000)), Status::complete);

    HTTPRequestReader tooLate;
    EXPECT_EQ(tooLate.append(std::string_view(longHead).substr(0, 17000)), Status::headTooLarge);

    // The end of the head may be split over chunks.
    HTTPRequestReader splitEnd;
    EXPECT_EQ(splitEnd.append("GET / HTTP/1.1\r\n\r"), Status::needMore);
    EXPECT_EQ(splitEnd.append("\n"), Status::complete);
}

TEST(HTTPRequestReader, BodyLimitAndNegativeLength) {
    HTTPRequestReader atLimit;
    EXPECT_EQ(atLimit.append("POST / HTTP/1.1\r\nContent-Length: 4194304\r\n\r\n"), Status::needMore);
    EXPECT_EQ(atLimit.append(std::string(4194303, 'x')), Status::needMore);
    EXPECT_EQ(atLimit.append("xy"), Status::complete);
    EXPECT_EQ(atLimit.body().size(), 4194304u);

    // Refused as soon as the head is read, before any of the body.
    for (const char* length : {"4194305", "99999999999999999999999"}) {
        HTTPRequestReader over;
        EXPECT_EQ(over.append(std::string("POST / HTTP/1.1\r\nContent-Length: ") + length + "\r\n\r\n"),
                  Status::bodyTooLarge);
        EXPECT_EQ(over.head()->method, "POST");
    }

    HTTPRequestReader negative;
    EXPECT_EQ(negative.append("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n{}"), Status::invalidLength);
    EXPECT_EQ(negative.body(), "");
}
