/*
 * Checks the JSON-RPC layer of the MCP server and the tool catalogue it serves. MCPServerTest
 * builds a ToolFixture and then an MCPServer over the fixture's tools. Its send helper passes one
 * raw line to handleRaw, requires the reply to be a single line, and parses it back for
 * comparison. The catalogue test fixes the order and shape of the nine tool schemas and the round
 * trip between raw names and ToolName values. The server tests cover initialize, which messages
 * get no reply, method dispatch, error codes, and how tools/call wraps a tool's result.
 */
#include "mcp/protocol/MCPServer.hpp"

#include <gtest/gtest.h>

#include "core/LogBuffer.hpp"
#include "mcp/ToolTestSupport.hpp"
#include "mcp/tools/MCPToolSchemas.hpp"

using namespace mossgate;
using namespace mossgate::testing;

namespace {

// The fixture member is declared before the server, so it is built first; the server's initializer
// reads fixture.tools(), and swapping the two declarations would hand it an unbuilt fixture.
class MCPServerTest : public ::testing::Test {
  protected:
    ToolFixture fixture;
    MCPServer server{fixture.tools()};

    // The reply, parsed back; none when there was no reply.
    std::optional<JSONValue> send(std::string_view line) {
        // An empty optional means the server chose not to answer, as it does for notifications.
        std::optional<std::string> reply = server.handleRaw(line);
        if (!reply) return std::nullopt;
        // A reply must hold no line feed, because the stdio transport sends one reply per line and
        // an embedded line feed would split it.
        EXPECT_EQ(reply->find('\n'), std::string::npos);
        return JSONValue::parse(*reply);
    }
};

// This is the reply expected for any line that is not a usable request: id null and code -32700,
// whatever id the line carried.
const JSONValue parseErrorReply =
    JSONValue::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})");

}  // namespace

TEST(MCPToolSchemas, Catalogue) {
    const JSONValue list = MCPToolSchemas::toolsListJSON();
    ASSERT_NE(list.arrayValue(), nullptr);
    const auto& tools = *list.arrayValue();
    // Order matters: index i is matched against both the names array and allToolNames.
    ASSERT_EQ(tools.size(), 9u);
    const char* names[] = {"get_status",          "list_folders",     "search_inbox",
                           "get_message_summary", "get_message_body", "propose_inbox_cleanup",
                           "move_message",        "mark_as_read",     "trash_message"};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(tools[i]["name"], JSONValue(names[i]));
        // Each entry has exactly three members; only name and inputSchema are checked by key here.
        EXPECT_EQ(tools[i].objectValue()->size(), 3u);
        const JSONValue schema = *tools[i]["inputSchema"];
        EXPECT_EQ(schema["type"], JSONValue("object"));
        EXPECT_EQ(schema["additionalProperties"], JSONValue(false));
        // Tools 3, 4, 6, 7 and 8 take a uid and list required keys; 0 to 2 and 5 have no required
        // list. For example, i = 5 gives false and i = 6 gives true.
        const bool needsUID = i >= 3 && i != 5;
        EXPECT_EQ(schema["required"].has_value(), needsUID) << names[i];
        // These two lines check the round trip both ways and rely on allToolNames being in
        // catalogue order.
        EXPECT_EQ(toolNameFromRaw(names[i]), allToolNames[i]);
        EXPECT_EQ(rawValue(allToolNames[i]), names[i]);
    }
    // A tool without arguments still declares an empty properties object.
    EXPECT_EQ(tools[0]["inputSchema"],
              JSONValue::parse(R"({"type":"object","properties":{},"additionalProperties":false})"));
    EXPECT_EQ(tools[7]["inputSchema"], JSONValue::parse(R"({"type":"object","additionalProperties":false,
        "properties":{"uid":{"type":"integer","description":"IMAP UID of the message (as returned by search_inbox).","minimum":1},
                      "dryRun":{"type":"boolean","description":"If true, never perform the change \u2014 only report what would happen. Read-only mode still takes precedence (a true here cannot override it)."}},
        "required":["uid"]})"));
    // move_message needs both keys, in this order.
    EXPECT_EQ((*(*tools[6]["inputSchema"])["required"]), JSONValue::strings({"uid", "targetFolder"}));
    EXPECT_EQ((*(*(*tools[4]["inputSchema"])["properties"])["maxChars"])["description"],
              JSONValue("Max characters to return (default 4000, hard max 10000)."));
    EXPECT_EQ((*(*(*tools[2]["inputSchema"])["properties"])["limit"]),
              JSONValue::parse(R"({"type":"integer","minimum":1,"maximum":100,
                  "description":"Max results (default 20, hard max 100, further capped by Safety settings)."})"));
    EXPECT_EQ((*(*(*tools[1]["inputSchema"])["properties"])["includeSpecialUse"])["description"],
              JSONValue("Include RFC 6154 special-use attributes (\\Trash, \\Archive, \u2026). Default true."));
    EXPECT_EQ((*(*(*tools[5]["inputSchema"])["properties"])["categories"])["items"],
              JSONValue::parse(R"({"type":"string"})"));

    for (std::string_view bad : {"Get_Status", "get-status", "", "get_status "})
        EXPECT_FALSE(toolNameFromRaw(bad)) << bad;
    EXPECT_EQ(MCPToolSchemas::definition(ToolName::trashMessage).name, "trash_message");
    // The test compares addresses, so getMessageBody must return a reference into the table that
    // all() returns, at index 4.
    EXPECT_EQ(&MCPToolSchemas::getMessageBody(), &MCPToolSchemas::all()[4]);
}

TEST_F(MCPServerTest, Initialize) {
    // The log is cleared first so that the last entry is the line that initialize writes.
    LogBuffer::shared().clear();
    const auto reply = send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",
                               "capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
    EXPECT_EQ(reply, JSONValue::parse(R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18",
        "capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"Mossgate","version":"0.1.0"}}})"));
    ASSERT_FALSE(LogBuffer::shared().snapshot().empty());
    EXPECT_EQ(LogBuffer::shared().snapshot().back().message, "initialize (protocol 2025-06-18)");

    // These requests carry no jsonrpc member and are still answered. When protocolVersion is not a
    // string, or params is missing, an array or an empty object, the reply falls back to a fixed
    // version.
    for (const char* params : {R"(,"params":{"protocolVersion":5})", "", R"(,"params":[])", R"(,"params":{})"}) {
        const auto r = send(std::string(R"({"id":2,"method":"initialize")") + params + "}");
        EXPECT_EQ((*(*r)["result"])["protocolVersion"], JSONValue("2024-11-05")) << params;
    }
    // Any string is echoed back as given, even an empty one.
    const auto echoed = send(R"({"id":2,"method":"initialize","params":{"protocolVersion":""}})");
    EXPECT_EQ((*(*echoed)["result"])["protocolVersion"], JSONValue(""));
}

// A message without an id gets no reply, even for tools/call or initialize. The notification
// methods get no reply even when they carry an id. An explicit null id still counts as an id and
// is answered.
TEST_F(MCPServerTest, RepliesOnlyToRequestsWithAnId) {
    EXPECT_FALSE(send(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"get_status"}})"));
    EXPECT_FALSE(send(R"({"method":"initialize"})"));
    for (const char* method : {"notifications/initialized", "notifications/cancelled", "initialized"})
        EXPECT_FALSE(send(std::string(R"({"id":3,"method":")") + method + "\"}")) << method;
    EXPECT_EQ(send(R"({"id":null,"method":"ping"})"), JSONValue::parse(R"({"jsonrpc":"2.0","id":null,"result":{}})"));
}

TEST_F(MCPServerTest, ANotificationRunsNoTool) {
    LogBuffer::shared().clear();
    // Beyond the missing reply, the empty log shows the tool never ran, because every call to a
    // tool logs a call line.
    EXPECT_FALSE(send(R"({"method":"tools/call","params":{"name":"list_folders"}})"));
    EXPECT_TRUE(LogBuffer::shared().snapshot().empty());
}

TEST_F(MCPServerTest, MethodsAndErrors) {
    // Params of the wrong type are ignored by ping and tools/list, and the id is echoed back with
    // its own JSON type.
    EXPECT_EQ(send(R"({"id":"a","method":"ping","params":5})"),
              JSONValue::parse(R"({"jsonrpc":"2.0","id":"a","result":{}})"));
    const auto list = send(R"({"id":-4,"method":"tools/list","params":"x"})");
    EXPECT_EQ((*list)["id"], JSONValue(-4));
    // The result holds only the tools array.
    EXPECT_EQ((*(*list)["result"]).objectValue()->size(), 1u);
    EXPECT_EQ((*(*list)["result"])["tools"], MCPToolSchemas::toolsListJSON());

    // Method names match exactly. The error message appends the method as given, so an empty
    // method gives the bare prefix.
    for (const char* method : {"Ping", "server/discover", "resources/list", ""}) {
        const auto r = send(std::string(R"({"id":0,"method":")") + method + "\"}");
        EXPECT_EQ(r, JSONValue(JSONValue::Object{
                         {"jsonrpc", "2.0"},
                         {"id", 0},
                         {"error", JSONValue::Object{{"code", -32601},
                                                     {"message", std::string("Method not found: ") + method}}}}));
    }
    // A missing params, an array, an empty object or a non-string name all give -32602 with the
    // same message.
    for (const char* params : {"", R"(,"params":[])", R"(,"params":{})", R"(,"params":{"name":5})"}) {
        const auto r = send(std::string(R"({"id":9,"method":"tools/call")") + params + "}");
        EXPECT_EQ(r,
                  JSONValue::parse(
                      R"({"jsonrpc":"2.0","id":9,"error":{"code":-32602,"message":"tools/call requires a 'name'."}})"))
            << params;
    }
    // Blank text, a batch array, a response object, an object with no method, plain text and
    // invalid UTF-8 bytes all get the parse error reply.
    for (std::string_view bad : {"   ", "[{\"id\":1,\"method\":\"ping\"}]", "{\"id\":1,\"result\":{}}", "{\"id\":1}",
                                 "not json", "\xFF\xFE"}) {
        EXPECT_EQ(send(bad), parseErrorReply) << bad;
    }
}

TEST_F(MCPServerTest, ToolsCallWrapsTheToolResult) {
    const auto r = send(R"({"id":5,"method":"tools/call","params":{"name":"get_status"}})");
    const JSONValue result = *(*r)["result"];
    const JSONValue structured = *result["structuredContent"];
    EXPECT_EQ(structured["configured"], JSONValue(false));
    EXPECT_EQ(result["isError"], JSONValue(false));
    // The tool's structured result is also sent as one text item holding its pretty-printed form,
    // and isError mirrors the tool's flag.
    EXPECT_EQ(result["content"],
              JSONValue(JSONValue::Array{JSONValue::Object{{"type", "text"}, {"text", structured.prettyString()}}}));

    // An unknown tool is not a JSON-RPC error; the tool result carries isError and the message.
    const auto unknown = send(R"({"id":6,"method":"tools/call","params":{"name":"nope","arguments":null}})");
    EXPECT_EQ((*(*unknown)["result"])["isError"], JSONValue(true));
    EXPECT_EQ((*(*(*unknown)["result"])["structuredContent"])["error"], JSONValue("Unknown tool: nope"));
}

TEST_F(MCPServerTest, ArgumentsReachTheToolUnchanged) {
    // Both an address and a password are needed, or list_folders stops before it reaches the fake
    // mailbox.
    fixture.configure("me@example.com", "pw");
    // The fields are name, path, delimiter, specialUse and selectable, in that order.
    fixture.mailbox->folders = {{"Trash", "Trash", "/", "\\Trash", true}};
    // Missing arguments are an empty object; null or an array take every default.
    for (const char* params : {R"({"name":"list_folders"})", R"({"name":"list_folders","arguments":null})",
                               R"({"name":"list_folders","arguments":[false]})"}) {
        const auto r = send(std::string(R"({"id":1,"method":"tools/call","params":)") + params + "}");
        const JSONValue folder = (*(*(*(*r)["result"])["structuredContent"])["folders"]).arrayValue()->at(0);
        EXPECT_EQ(folder["specialUse"], JSONValue("\\Trash")) << params;
    }
    // Passing false drops the specialUse key altogether, so the lookup finds nothing.
    const auto r = send(
        R"({"id":1,"method":"tools/call","params":{"name":"list_folders","arguments":{"includeSpecialUse":false}}})");
    const JSONValue folder = (*(*(*(*r)["result"])["structuredContent"])["folders"]).arrayValue()->at(0);
    EXPECT_FALSE(folder["specialUse"]);
}
