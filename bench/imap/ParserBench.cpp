// The parser's hot paths: a 50-message summary FETCH as Dovecot sent it for the fixture mail,
// and HTML flattening on a large newsletter and on hostile markup of the kinds that make a
// backtracking regex quadratic. Bytes per second are reported for each.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "imap/CapturedResponses.hpp"
#include "imap/HTMLText.hpp"
#include "imap/IMAPParser.hpp"

using namespace mossgate;

namespace {

// Adds numbered cards until the size is reached, so the result passes it by up to one card plus
// the closing tags. Each card holds named and numeric entities, a table, a link, an image, an
// inline style and a script.
std::string newsletter(std::size_t size) {
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Garden Weekly</title>"
        "<style>body{font-family:sans-serif}.card{padding:8px;border:1px solid #ccc}</style></head><body>";
    for (int n = 0; html.size() < size; ++n) {
        html += "<div class=\"card\"><h2>Planting tip " + std::to_string(n) +
                "</h2><p>Tomatoes, basil&nbsp;and peppers love the warm weeks of late spring &mdash; water early "
                "&amp; mulch well.</p><table><tr><td><a href=\"https://garden.example.com/tips/" +
                std::to_string(n) +
                "?utm_source=newsletter\">Read more&hellip;</a></td><td><img src=\"cid:x\" alt=\"\"></td></tr>"
                "</table><br/><p style=\"color:#666\">&copy; 2024 Garden Weekly &#8226; &#x2022; Unsubscribe</p>"
                "<script>track(" +
                std::to_string(n) + ")</script></div>\n";
    }
    html += "</body></html>";
    return html;
}

// Overshoots size by less than one unit; the reserve covers that, so the string grows without
// reallocating.
std::string repeated(const std::string& unit, std::size_t size) {
    std::string out;
    out.reserve(size + unit.size());
    while (out.size() < size) out += unit;
    return out;
}

// Parses each captured line on its own, first tokenizing it and then building a message.
void fetch50(benchmark::State& state) {
    const auto lines = mossgate::testing::capturedLines("fetch-50.imap");
    std::size_t bytes = 0;
    // Each line counts two bytes more, for a CRLF ending.
    for (const auto& line : lines) bytes += line.size() + 2;
    std::size_t messages = 0;
    for (auto _ : state) {
        for (const auto& line : lines) {
            auto message = IMAPParser::parseFetchMessage(IMAPParser::tokenizeFlat(line));
            // Lines that are not a message yield no value and are not counted; the check after the
            // loop wants exactly 50 per iteration.
            messages += message.has_value();
            benchmark::DoNotOptimize(message);
        }
    }
    if (messages != 50 * static_cast<std::size_t>(state.iterations())) state.SkipWithError("not 50 messages");
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    // kIsRate turns the total into messages per second.
    state.counters["messages"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}

// One FETCH line whose every part grows with n: flags, addresses, body parts, unknown keys
// and escaped strings. Complexity() reports how the time grows; it must stay linear.
std::string growingFetchLine(std::size_t n) {
    // n = 16 gives 16 flags, 16 addresses in each of the two envelope lists, 16 body parts and 16
    // unknown keys; each address holds an encoded word and escaped quotes.
    std::string flags, addresses, parts, unknown;
    for (std::size_t i = 0; i < n; ++i) {
        flags += " \\Flag" + std::to_string(i);
        addresses += "(\"=?UTF-8?B?w6k=?= \\\"" + std::to_string(i) + "\\\"\" NIL \"user\" \"example.com\")";
        parts += "(\"text\" \"html\" (\"charset\" \"utf-8\") NIL NIL \"base64\" 10 1 NIL NIL NIL NIL)";
        unknown += " X-KEY" + std::to_string(i) + " (a (b) \"c\")";
    }
    return "* 1 FETCH (UID 7 FLAGS (" + flags + ") ENVELOPE (NIL \"s\" (" + addresses + ") NIL NIL (" + addresses +
           ") NIL NIL NIL NIL) BODYSTRUCTURE (" + parts + " \"alternative\")" + unknown + ")";
}

void fetchGrowing(benchmark::State& state) {
    const std::string line = growingFetchLine(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto message = IMAPParser::parseFetchMessage(IMAPParser::tokenizeFlat(line));
        if (!message) state.SkipWithError("no message");
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<int64_t>(line.size()) * state.iterations());
    // The complexity N is the line's length in bytes, not n, so the fit is against input size.
    state.SetComplexityN(static_cast<int64_t>(line.size()));
}

// Flattens the whole input on every iteration; BENCHMARK_CAPTURE builds each input once, at
// registration.
void flatten(benchmark::State& state, const std::string& html) {
    for (auto _ : state) benchmark::DoNotOptimize(IMAPParser::htmlToText(html));
    state.SetBytesProcessed(static_cast<int64_t>(html.size()) * state.iterations());
}

void snippetOf(benchmark::State& state) {
    // Flattened once outside the loop. Bytes are counted over the whole text even though only 200
    // characters are asked for.
    const std::string text = IMAPParser::htmlToText(newsletter(1 << 20));
    for (auto _ : state) benchmark::DoNotOptimize(IMAPParser::snippet(text, 200));
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}

constexpr std::size_t MB = 1 << 20;

}  // namespace

BENCHMARK(fetch50)->Name("FetchParse/50MessagesFromDovecot");
// With multiplier 4 from 16 to 16384, the runs are n = 16, 64, 256, 1024, 4096 and 16384.
BENCHMARK(fetchGrowing)
    ->Name("FetchParse/GrowingLine")
    ->RangeMultiplier(4)
    ->Range(16, 16 << 10)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(flatten, Newsletter1MB, newsletter(MB))
    ->Name("HTMLToText/Newsletter1MB")
    ->Unit(benchmark::kMillisecond);
// Script openings that never close, not even their own tag.
BENCHMARK_CAPTURE(flatten, UnclosedScript2MB, repeated("<script x", 2 * MB))
    ->Name("HTMLToText/Hostile2MB/UnclosedScript")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flatten, OpenAngles2MB, repeated("<", 2 * MB))
    ->Name("HTMLToText/Hostile2MB/LessThanWithoutGreaterThan")
    ->Unit(benchmark::kMillisecond);
// Many open script, style and head blocks, with a single closing tag at the very end.
BENCHMARK_CAPTURE(flatten, ScriptsThenOneClose2MB, repeated("<script>a<style>b<head>c", 2 * MB) + "</head>")
    ->Name("HTMLToText/Hostile2MB/OpenBlocksOneClose")
    ->Unit(benchmark::kMillisecond);
// Break tags with spaces and a stray attribute, numeric references, and a trailing ampersand-hash
// with no digits.
BENCHMARK_CAPTURE(flatten, SpacedBreaks2MB, repeated("<     br    x&#99999;&#", 2 * MB))
    ->Name("HTMLToText/Hostile2MB/BrokenBreaksAndReferences")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(snippetOf)->Name("Snippet/200CharsOfNewsletter1MB")->Unit(benchmark::kMillisecond);
