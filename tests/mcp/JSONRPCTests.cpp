/*
 * Checks what JSONRPCRequest::parse accepts and the id, method and params it yields, and the exact
 * output of the JSONRPC success and failure builders.
 */
#include "mcp/protocol/JSONRPCRequest.hpp"

#include <gtest/gtest.h>

using namespace mossgate;

TEST(JSONRPCRequest, ParsesIdMethodAndParams) {
    auto r = JSONRPCRequest::parse(R"({"jsonrpc":"2.0","method":"ping"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "ping");
    // A request with no id member at all is a notification, while an explicit null id (below) is
    // not.
    EXPECT_TRUE(r->isNotification());
    EXPECT_FALSE(r->params);

    r = JSONRPCRequest::parse(R"({"method":"ping","id":null})");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->isNotification());
    EXPECT_EQ(r->id, JSONValue());

    // No "jsonrpc", or a wrong one, still parses; unknown members are ignored.
    r = JSONRPCRequest::parse(R"({"jsonrpc":1,"method":"m","id":1,"extra":[]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "m");

    // params of any JSON kind, null included, are kept as given.
    for (std::string_view params : {"[1]", "\"s\"", "null", "{\"a\":1}"}) {
        r = JSONRPCRequest::parse(R"({"method":"m","params":)" + std::string(params) + "}");
        ASSERT_TRUE(r) << params;
        ASSERT_TRUE(r->params) << params;
        EXPECT_EQ(*r->params, JSONValue::parse(params));
    }
}

TEST(JSONRPCRequest, IdsKeepTheirKindInTheReply) {
    struct Case {
        std::string id;
        std::string written;
    } cases[] = {{"7", "7"},   {"7.5", "7.5"}, {"7.0", "7"},    {"\"abc\"", "\"abc\""}, {"{\"k\":[1]}", "{\"k\":[1]}"},
                 {"-3", "-3"}, {"0", "0"},     {"null", "null"}};
    for (const Case& c : cases) {
        auto r = JSONRPCRequest::parse(R"({"method":"m","id":)" + c.id + "}");
        ASSERT_TRUE(r) << c.id;
        // Serialization writes the members in the order id, jsonrpc, result. An id of 7.0 is
        // written back as 7.
        EXPECT_EQ(JSONRPC::success(r->id, 1).serialized(), R"({"id":)" + c.written + R"(,"jsonrpc":"2.0","result":1})");
    }
}

TEST(JSONRPCRequest, RejectsWhatCannotBeRouted) {
    // Rejected: a batch array, a non-string method, a missing method, a response object, blank or
    // non-object text, truncated JSON and invalid UTF-8.
    for (std::string_view bad :
         {R"([{"method":"ping","id":1}])", R"({"method":5,"id":1})", R"({"id":1})", R"({"id":1,"result":{}})", "",
          "   ", "\"ping\"", "null", "{\"method\":\"ping\"", "\xFF"}) {
        EXPECT_FALSE(JSONRPCRequest::parse(bad)) << bad;
    }
}

TEST(JSONRPC, Envelopes) {
    EXPECT_EQ(JSONRPC::success(std::nullopt, JSONValue::Object{}).serialized(),
              R"({"id":null,"jsonrpc":"2.0","result":{}})");
    const JSONValue failure = JSONRPC::failure(JSONValue(4), JSONRPCErrorCode::methodNotFound, "Method not found: x");
    EXPECT_EQ(failure,
              JSONValue::parse(R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Method not found: x"}})"));
    // With no data argument, the error object holds only code and message.
    EXPECT_EQ((*failure["error"]).objectValue()->size(), 2u);
    const JSONValue withData = JSONRPC::failure(std::nullopt, -1, "m", JSONValue("d"));
    EXPECT_EQ((*withData["error"])["data"], JSONValue("d"));
    EXPECT_EQ(withData["id"], JSONValue());
}
