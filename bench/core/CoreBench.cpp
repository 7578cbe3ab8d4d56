// The per-message and per-call costs of Core: the detector runs for every listed message,
// the configuration is read and the policy built on every tool call, every call logs.

#include "core/AppLogger.hpp"
#include "core/ConfigStore.hpp"
#include "core/EmailRiskDetector.hpp"
#include "core/LogBuffer.hpp"

#include <benchmark/benchmark.h>

using namespace mossgate;

namespace {

// Repeats the 71-character sentence until it is long enough, then cuts to the exact size: 200
// takes three copies (213 characters) and cuts them to 200.
std::string body(std::size_t characters) {
    const std::string words = "Thanks for your order. Your parcel ships on Tuesday; tracking follows. ";
    std::string out;
    while (out.size() < characters) out += words;
    out.resize(characters);
    return out;
}

}  // namespace

// Headers only, with no body text.
static void BM_AssessHeaders(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EmailRiskDetector::shared().assess("Your order #12345 has shipped", "Example Store <shop@example.com>"));
}
BENCHMARK(BM_AssessHeaders);

static void BM_AssessBody(benchmark::State& state) {
    // Built once per argument, outside the timed loop; bytes per second are counted over this
    // text's size.
    const std::string text = body(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EmailRiskDetector::shared().assess("Your order has shipped", "Example Store", text, state.range(0)));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_AssessBody)->Arg(200)->Arg(1000)->Arg(4000)->Arg(10000);

static void BM_AssessJapaneseBody(benchmark::State& state) {
    // Appended whole until there are at least 12000 bytes, so no multi-byte character is cut; size
    // counts UTF-8 bytes, not characters.
    std::string text;
    while (text.size() < 12000) text += "ご注文ありがとうございます。商品は火曜日に発送されます。";
    for (auto _ : state)
        benchmark::DoNotOptimize(EmailRiskDetector::shared().assess("ご注文の発送", "ストア", text, 4000));
}
BENCHMARK(BM_AssessJapaneseBody);

static void BM_DecodeConfig(benchmark::State& state) {
    AppConfig config;
    config.email = "someone@icloud.com";
    config.lastConnectionTestDate = std::chrono::system_clock::now();
    config.lastConnectionTestSuccess = true;
    config.language = AppLanguage::japanese;
    // Encoded once outside the loop, so only decode is timed.
    const std::string file = ConfigStore::encode(config);
    for (auto _ : state) benchmark::DoNotOptimize(ConfigStore::decode(file));
}
BENCHMARK(BM_DecodeConfig);

static void BM_LogLine(benchmark::State& state) {
    for (auto _ : state) AppLogger::info(AppLogger::Category::tool, "tool call: search_inbox");
    // Runs in every thread once that thread's own loop ends, so with Threads(4) there are four
    // clears.
    LogBuffer::shared().clear();
}
// Registered twice: once with one thread and once with four logging at the same time.
BENCHMARK(BM_LogLine)->Threads(1)->Threads(4);

static void BM_Redact(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(AppLogger::redact("someone@icloud.com"));
}
BENCHMARK(BM_Redact);
