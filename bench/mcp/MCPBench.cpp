/*
 * Measures the CLI's serve mode from outside over pipes: a fresh process from spawn to its
 * initialize reply, and a tools/list round trip on one warm process. It also times, inside this
 * process, the parse and compact rewrite of a tool reply of about 100 KB. ServeProcess carries one
 * JSON-RPC line each way per request. Its destructor closes the child's input and waits for the
 * child to exit.
 */
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "ServeProcess.hpp"
#include "core/JSONValue.hpp"

namespace {

using mossgate::JSONValue;
using mossgate::bench::ServeProcess;

// The program under test: MOSSGATE_BENCH_CLI when set (to set two builds against each other back
// to back), else the one built with this benchmark.
const char* cliPath() {
    // An empty value counts as unset.
    const char* path = std::getenv("MOSSGATE_BENCH_CLI");
    return path && *path ? path : MOSSGATE_CLI_PATH;
}

// Sent first on every process this file starts.
const std::string initialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},)"
    R"("clientInfo":{"name":"bench","version":"1"}}})";

void ServeSpawnToInitializeReply(benchmark::State& state) {
    ::signal(SIGPIPE, SIG_IGN);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ServeProcess server(cliPath());
        benchmark::DoNotOptimize(server.request(initialize));
        // Taken before the ServeProcess destructor runs, so shutdown and reaping are not timed.
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(ServeSpawnToInitializeReply)->UseManualTime()->Unit(benchmark::kMillisecond);

void ToolsListRoundTrip(benchmark::State& state) {
    // One process serves all iterations and is initialized before the loop, so only the round trip
    // is timed.
    ServeProcess server(cliPath());
    server.request(initialize);
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
    for (auto _ : state) benchmark::DoNotOptimize(server.request(request));
}
BENCHMARK(ToolsListRoundTrip)->Unit(benchmark::kMicrosecond);

// A search-like tool result of about 100 KB: message objects with headers, flags and snippets.
std::string hundredKilobyteResult() {
    JSONValue::Array messages;
    // Loops until there are 100 messages; uid counts up from 1000 and order numbers from 4711.
    for (int i = 0; messages.size() < 100; ++i) {
        messages.push_back(JSONValue::Object{
            {"uid", 1000 + i},
            {"subject", "Your order #" + std::to_string(4711 + i) + " has shipped \xE2\x80\x94 track it / here"},
            {"from", "Shop \"Example\" <orders@shop.example.com>"},
            {"date", "Mon, 12 Jan 2026 09:15:00 +0000"},
            {"flags", JSONValue::strings({"\\Seen", "$NotJunk"})},
            {"unread", i % 3 == 0},
            {"hasAttachments", false},
            {"snippetWithheld", false},
            {"snippet",
             "Hello,\n\tthanks for shopping with us. Your parcel left our warehouse today and will arrive "
             "within 2\xE2\x80\x93"
             "3 working days. \xE3\x81\x94\xE6\xB3\xA8\xE6\x96\x87 "
             "\xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8C\xE3\x81\xA8\xE3\x81\x86 ..."},
            {"risk", JSONValue::Array{}},
        });
    }
    const JSONValue result = JSONValue::Object{{"count", 100}, {"limit", 100}, {"messages", std::move(messages)}};
    // The result appears twice, pretty-printed as text content and again as structured content, so
    // its size counts twice in the total.
    const JSONValue envelope = JSONValue::Object{
        {"jsonrpc", "2.0"},
        {"id", 7},
        {"result", JSONValue::Object{{"content", JSONValue::Array{JSONValue::Object{{"type", "text"},
                                                                                    {"text", result.prettyString()}}}},
                                     {"structuredContent", result},
                                     {"isError", false}}}};
    return envelope.serialized();
}

void JSONReadAndCompactWrite100KB(benchmark::State& state) {
    const std::string text = hundredKilobyteResult();
    // Both the parse and the compact serialization are inside the timed loop.
    for (auto _ : state) {
        const JSONValue value = JSONValue::parse(text);
        benchmark::DoNotOptimize(value.serialized());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(JSONReadAndCompactWrite100KB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
