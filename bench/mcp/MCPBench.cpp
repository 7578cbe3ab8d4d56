#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "mcp/JSONValue.hpp"

extern char** environ;

namespace {

using mossgate::JSONValue;

// The program under test: MOSSGATE_BENCH_CLI when set (to set two builds against each other back
// to back), else the one built with this benchmark.
const char* cliPath() {
    const char* path = std::getenv("MOSSGATE_BENCH_CLI");
    return path && *path ? path : MOSSGATE_CLI_PATH;
}

// A running `mossgate-cli serve` with pipes to its standard input and output.
struct Server {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string pending;

    Server() {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) || ::pipe2(fromChild, O_CLOEXEC)) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        char* argv[] = {const_cast<char*>(cliPath()), const_cast<char*>("serve"), nullptr};
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
    }
    ~Server() {
        ::close(in);
        char buf[4096];
        while (::read(out, buf, sizeof buf) > 0) {
        }
        ::close(out);
        int status;
        ::waitpid(pid, &status, 0);
    }

    std::string roundTrip(const std::string& line) {
        if (::write(in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("write");
        for (;;) {
            if (auto lf = pending.find('\n'); lf != std::string::npos) {
                std::string reply = pending.substr(0, lf);
                pending.erase(0, lf + 1);
                return reply;
            }
            char buf[65536];
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n <= 0) throw std::runtime_error("server ended");
            pending.append(buf, static_cast<std::size_t>(n));
        }
    }
};

const std::string initialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},)"
    R"("clientInfo":{"name":"bench","version":"1"}}})"
    "\n";

void ServeSpawnToInitializeReply(benchmark::State& state) {
    ::signal(SIGPIPE, SIG_IGN);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Server server;
        benchmark::DoNotOptimize(server.roundTrip(initialize));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(ServeSpawnToInitializeReply)->UseManualTime()->Unit(benchmark::kMillisecond);

void ToolsListRoundTrip(benchmark::State& state) {
    Server server;
    server.roundTrip(initialize);
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                                "\n";
    for (auto _ : state) benchmark::DoNotOptimize(server.roundTrip(request));
}
BENCHMARK(ToolsListRoundTrip)->Unit(benchmark::kMicrosecond);

// A search-like tool result of about 100 KB: message objects with headers, flags and snippets.
std::string hundredKilobyteResult() {
    JSONValue::Array messages;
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
