/*
 * Checks the stdio transport, which reads newline-delimited requests from a descriptor, passes
 * each line to MCPServer and writes each reply followed by a line feed. It also checks
 * NDJSONFramer, which does the line cutting and the size cap. serveFile runs the transport to the
 * end of a temporary file while a thread drains the output pipe, and lines splits that output back
 * into replies. Expected replies are compared as exact text, and the transport writes their keys
 * in sorted order.
 */
#include "mcp/transport/MCPTransportStdio.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/LogBuffer.hpp"
#include "mcp/ToolTestSupport.hpp"

using namespace mossgate;
using namespace mossgate::testing;

namespace {

// Runs the transport on `input` given as a regular file (the simplest descriptor) and returns
// everything it wrote.
std::string serveFile(const MCPServer& server, const std::string& input) {
    // The process id in the name keeps concurrent test processes from sharing one file.
    const std::string path = ::testing::TempDir() + "mcp-stdio-input-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << input;
    const int in = ::open(path.c_str(), O_RDONLY);
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    std::string written;
    // The output is drained on its own thread so that a full pipe never blocks run. The loop ends
    // only at end of file, which comes once out[1] is closed, so that close must come before the
    // join.
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) written.append(buf, static_cast<std::size_t>(n));
    });
    // run returns when it reaches the end of the input file.
    MCPTransportStdio(server, in, out[1]).run();
    ::close(out[1]);
    reader.join();
    ::close(out[0]);
    ::close(in);
    ::unlink(path.c_str());
    return written;
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    NDJSONFramer framer;
    for (auto& l : framer.push(s)) out.push_back(l.text);
    // An empty pending tail proves that every reply, the last included, ended in a line feed.
    EXPECT_TRUE(framer.pending().empty()) << "output must end in a line feed";
    return out;
}

class StdioTest : public ::testing::Test {
  protected:
    ToolFixture fixture;
    MCPServer server{fixture.tools()};
};

// These are the exact bytes of the parse error reply, keys sorted.
const std::string parseError = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";

}  // namespace

TEST_F(StdioTest, LineRules) {
    LogBuffer::shared().clear();
    const std::string out = serveFile(server,
                                      "{\"id\":1,\"method\":\"ping\"}\r\n"    // CR LF
                                      "\n"                                    // empty
                                      "\r\n"                                  // only a CR
                                      "{\"method\":\"ping\"}\n"               // no id: no reply
                                      "   \n"                                 // spaces: parse error
                                      "{\"id\":2,\"method\":\"ping\"}\r\r\n"  // one CR dropped, one left
                                      "{\"id\":3,\"method\":\"ping\"}");      // last line without LF
    EXPECT_EQ(lines(out), (std::vector<std::string>{R"({"id":1,"jsonrpc":"2.0","result":{}})", parseError,
                                                    R"({"id":2,"jsonrpc":"2.0","result":{}})",
                                                    R"({"id":3,"jsonrpc":"2.0","result":{}})"}));
    std::vector<std::string> messages;
    for (const auto& e : LogBuffer::shared().snapshot())
        if (e.category == "mcp") messages.push_back(e.message);
    // Only the start and stop lines are logged under the mcp category.
    EXPECT_EQ(messages, (std::vector<std::string>{"stdio MCP server started", "stdio MCP server stopped"}));
}

// A NUL byte is no end of the line's JSON: a line holding one anywhere is unparsable, and the
// lines after it are served as usual.
TEST_F(StdioTest, LineWithANulByteIsAnsweredAsUnparsable) {
    using namespace std::string_literals;
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const struct {
        const char* where;
        std::string line;
    } rows[] = {
        {"after the request", ping + "\0"s},
        {"after the request, then text", ping + "\0garbage"s},
        {"after the request, then another", ping + "\0"s + R"({"jsonrpc":"2.0","id":2,"method":"ping"})"},
        {"before the request", "\0"s + ping},
        {"inside the method", R"({"jsonrpc":"2.0","id":1,"method":"pi)" + "\0"s + R"(ng"})"},
        {"inside a string id", R"({"jsonrpc":"2.0","id":"a)" + "\0"s + R"(b","method":"ping"})"},
    };
    for (const auto& row : rows) {
        // Each bad line is followed by a good one, to show that serving carries on after it.
        EXPECT_EQ(lines(serveFile(server, row.line + "\n{\"id\":9,\"method\":\"ping\"}\n")),
                  (std::vector<std::string>{parseError, R"({"id":9,"jsonrpc":"2.0","result":{}})"}))
            << row.where;
    }
}

TEST_F(StdioTest, EmptyInputWritesNothing) {
    // Empty input produces no output bytes at all.
    EXPECT_EQ(serveFile(server, ""), "");
}

TEST_F(StdioTest, TenMegabyteLineIsReadWhole) {
    // Ten mebibytes stays under the line cap, so the request is parsed and answered whole.
    const std::string big(10 * 1024 * 1024, 'a');
    const std::string out = serveFile(
        server, R"({"id":7,"method":"ping","params":{"pad":")" + big + "\"}}\n" + R"({"id":8,"method":"ping"})" + "\n");
    EXPECT_EQ(lines(out), (std::vector<std::string>{R"({"id":7,"jsonrpc":"2.0","result":{}})",
                                                    R"({"id":8,"jsonrpc":"2.0","result":{}})"}));
}

TEST_F(StdioTest, OverlongLineIsAnsweredAsUnreadable) {
    std::string input = "{\"id\":1,\"method\":\"ping\",\"p\":\"";
    // The prefix pushes the line past maxLineBytes. It is answered with a parse error, and the
    // next line is still served.
    input.append(MCPTransportStdio::maxLineBytes, 'a');
    input += "\"}\n{\"id\":2,\"method\":\"ping\"}\n";
    EXPECT_EQ(lines(serveFile(server, input)),
              (std::vector<std::string>{parseError, R"({"id":2,"jsonrpc":"2.0","result":{}})"}));
}

TEST_F(StdioTest, NextLineWaitsForThePreviousReply) {
    // A pipe that the test feeds itself: the second request is sent only after the first reply
    // has arrived, and replies come back in order.
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    // The transport runs on its own thread. roundTrip writes one request and then reads one byte
    // at a time up to the line feed, so the next request is sent only after the whole previous
    // reply has arrived.
    std::thread serving([&] { MCPTransportStdio(server, in[0], out[1]).run(); });
    auto roundTrip = [&](const std::string& request) {
        EXPECT_EQ(::write(in[1], request.data(), request.size()), static_cast<ssize_t>(request.size()));
        std::string reply;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') reply += c;
        return reply;
    };
    // Only the start of the reply is compared, because the tool list is long.
    EXPECT_EQ(roundTrip("{\"id\":1,\"method\":\"tools/list\"}\n").substr(0, 23), R"({"id":1,"jsonrpc":"2.0")");
    EXPECT_EQ(roundTrip("{\"id\":2,\"method\":\"ping\"}\n"), R"({"id":2,"jsonrpc":"2.0","result":{}})");
    ::close(in[1]);
    // Closing the input's write end gives the transport end of file, so run returns and the join
    // completes.
    serving.join();
    ::close(out[1]);
    char c;
    // Once out[1] is closed, a read returning 0 shows that no bytes were left unread.
    EXPECT_EQ(::read(out[0], &c, 1), 0);  // nothing more was written
    ::close(out[0]);
    ::close(in[0]);
}

TEST_F(StdioTest, ClosedOutputDoesNotStopServing) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);  // the client went away
    const std::string path = ::testing::TempDir() + "mcp-stdio-closed-" + std::to_string(::getpid());
    std::ofstream(path) << "{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n";
    const int in = ::open(path.c_str(), O_RDONLY);
    LogBuffer::shared().clear();
    // The read end is already closed, so every write fails; run must still read all the input and
    // stop normally.
    MCPTransportStdio(server, in, out[1]).run();  // SIGPIPE ignored, EPIPE ignored
    EXPECT_EQ(LogBuffer::shared().snapshot().back().message, "stdio MCP server stopped");
    ::close(in);
    ::close(out[1]);
    ::unlink(path.c_str());
}

TEST(NDJSONFramer, CutsChunksIntoLines) {
    using Line = NDJSONFramer::Line;
    // push returns the lines completed so far and keeps the unterminated tail as pending.
    NDJSONFramer f;
    EXPECT_EQ(f.push("a\nb"), std::vector<Line>{{"a"}});
    EXPECT_EQ(f.pending(), "b");
    // One CR before the line feed is stripped.
    EXPECT_EQ(f.push("\r\n"), std::vector<Line>{{"b"}});
    // Empty lines produce no Line.
    EXPECT_EQ(f.push("\n\n"), std::vector<Line>{});
    // Only the last CR is stripped, so "x\r\r\n" yields "x\r".
    EXPECT_EQ(f.push("x\r\r\ny"), std::vector<Line>{{"x\r"}});
    EXPECT_EQ(f.pending(), "y");
    // finish hands out the pending tail once; a second call has nothing left.
    EXPECT_EQ(f.finish(), (Line{"y"}));
    EXPECT_EQ(f.finish(), std::nullopt);
    // ndjsonFrame serializes a value and adds one line feed.
    EXPECT_EQ(ndjsonFrame(JSONValue::Object{}), "{}\n");
}

TEST(NDJSONFramer, DropsOverlongLinesWithoutKeepingTheirBytes) {
    using Line = NDJSONFramer::Line;
    // The cap is 4 bytes, and a line of exactly 4 bytes is still accepted.
    NDJSONFramer f(4);
    EXPECT_EQ(f.push("abcd\nabc"), std::vector<Line>{{"abcd"}});
    // "abcde" goes over the cap, so its bytes are thrown away at once instead of being buffered.
    EXPECT_EQ(f.push("de"), std::vector<Line>{});
    EXPECT_EQ(f.pending(), "");  // the overlong line is not buffered
    // When the line feed arrives, the dropped line comes out as one Line with empty text and its
    // overlong flag set, followed by the normal lines.
    EXPECT_EQ(f.push("f\nok\n"), (std::vector<Line>{{"", true}, {"ok"}}));
    EXPECT_EQ(f.push("toolong"), std::vector<Line>{});
    // An overlong line left unterminated at the end is reported the same way by finish.
    EXPECT_EQ(f.finish(), (Line{"", true}));
}
