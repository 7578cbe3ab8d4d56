/*
 * Covers two pieces. LogBuffer keeps the newest 500 entries and can call an observer on each
 * append. AppLogger writes each level into the shared LogBuffer, builds journal fields and masks
 * addresses. The concurrency test also drives AppLogger from several threads at once into
 * LogBuffer::shared(). Throughout, tests read results only through snapshot().
 */
#include "core/AppLogger.hpp"
#include "core/LogBuffer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace mossgate;

namespace {

// Each entry gets a fresh random id and the current time. The message is the number as text, so
// tests can check order and eviction by message.
LogEntry entry(int n) {
    return LogEntry{UUID::random(), std::chrono::system_clock::now(), LogLevel::info, "app", std::to_string(n)};
}

}  // namespace

// 501 appends push out entry 1. After 1700 appends, the oldest kept is 1700 - 500 + 1 = 1201. An
// append after clear is the only entry.
TEST(LogBuffer, KeepsTheNewest500) {
    LogBuffer buffer;
    for (int i = 1; i <= 501; ++i) buffer.append(entry(i));
    auto lines = buffer.snapshot();
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front().message, "2");
    EXPECT_EQ(lines.back().message, "501");

    for (int i = 502; i <= 1700; ++i) buffer.append(entry(i));
    lines = buffer.snapshot();
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front().message, "1201");
    EXPECT_EQ(lines.back().message, "1700");

    buffer.clear();
    buffer.append(entry(7));
    lines = buffer.snapshot();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "7");
}

// The observer runs after its entry is stored and while no lock is held. It reads the buffer and
// appends from inside itself; the nested append calls it a second time, so calls reaches 2.
TEST(LogBuffer, ObserverRunsOutsideTheLockAndSeesItsEntryStored) {
    LogBuffer buffer;
    int calls = 0;
    buffer.setOnAppend([&](const LogEntry& e) {
        ++calls;
        // Both would deadlock if the lock were still held.
        const auto lines = buffer.snapshot();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().id, e.id);
        // Only the "first" entry appends, which limits nesting to one level.
        if (e.message == "first") buffer.append(entry(2));
    });
    auto first = entry(1);
    first.message = "first";
    buffer.append(first);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(buffer.snapshot().size(), 2u);

    buffer.clear();
    EXPECT_EQ(calls, 2) << "clear does not call the observer";
    // Clearing the observer leaves onAppend() empty, and later appends no longer count.
    buffer.setOnAppend(nullptr);
    EXPECT_FALSE(buffer.onAppend());
    buffer.append(entry(3));
    EXPECT_EQ(calls, 2);
}

// Eight writers log 400 lines each through AppLogger. Meanwhile a reader checks the 500 bound and
// a swapper replaces the observer up to 200 times. The observer count must still equal 3200, and
// the final 500 lines must keep each thread's order and have distinct ids.
TEST(LogBuffer, ConcurrentLoggingKeepsEveryThreadsOrderAndTheBound) {
    LogBuffer& buffer = LogBuffer::shared();
    buffer.clear();
    std::atomic<int> observed = 0;
    buffer.setOnAppend([&](const LogEntry&) { ++observed; });

    constexpr int kThreads = 8, kLines = 400;
    std::vector<std::thread> threads;
    std::atomic<bool> stop = false;
    std::thread reader([&] {
        while (!stop) EXPECT_LE(buffer.snapshot().size(), 500u);
    });
    std::thread swapper([&] {
        // Every replacement increments the same counter, so a swap in the middle of logging does
        // not change the expected total.
        for (int i = 0; i < 200 && !stop; ++i) buffer.setOnAppend([&](const LogEntry&) { ++observed; });
    });
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                AppLogger::info(AppLogger::Category::mcp, std::to_string(t) + ":" + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    // stop is set only after all writers have joined. The reader checks the bound for the whole
    // run, and the swapper may finish its 200 swaps sooner.
    stop = true;
    reader.join();
    swapper.join();
    buffer.setOnAppend(nullptr);

    EXPECT_EQ(observed.load(), kThreads * kLines);
    const auto lines = buffer.snapshot();
    ASSERT_EQ(lines.size(), 500u);
    // Starting at -1 lets the first kept line of any thread pass the order check.
    std::vector<int> last(kThreads, -1);
    std::set<std::string> ids;
    for (const auto& e : lines) {
        const auto colon = e.message.find(':');
        const int t = std::stoi(e.message.substr(0, colon)), i = std::stoi(e.message.substr(colon + 1));
        EXPECT_GT(i, last[t]) << "lines of one thread stay in order";
        last[t] = i;
        ids.insert(e.id.string());
    }
    EXPECT_EQ(ids.size(), lines.size()) << "every entry has its own id";
}

// Each level lands with its category's raw name and its message unchanged, including printf-like
// sequences and a newline, and with a date no earlier than the call.
TEST(AppLogger, MirrorsEveryLevelIntoTheSharedBuffer) {
    LogBuffer::shared().clear();
    const auto before = std::chrono::system_clock::now();
    AppLogger::debug(AppLogger::Category::imap, "debug line");
    AppLogger::info(AppLogger::Category::tool, "tool call: get_status");
    AppLogger::notice(AppLogger::Category::security, "100% %s %n");
    AppLogger::error(AppLogger::Category::http, "multi\nline");
    const auto lines = LogBuffer::shared().snapshot();
    ASSERT_EQ(lines.size(), 4u);
    const struct {
        LogLevel level;
        const char* category;
        const char* message;
    } expected[] = {{LogLevel::debug, "imap", "debug line"},
                    {LogLevel::info, "tool", "tool call: get_status"},
                    {LogLevel::notice, "security", "100% %s %n"},
                    {LogLevel::error, "http", "multi\nline"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].level, expected[i].level);
        EXPECT_EQ(lines[i].category, expected[i].category);
        EXPECT_EQ(lines[i].message, expected[i].message);
        EXPECT_GE(lines[i].date, before);
    }
    EXPECT_EQ(rawValue(LogLevel::notice), "notice");
    EXPECT_EQ(rawValue(AppLogger::Category::security), "security");
}

// Field order is MESSAGE, PRIORITY, SYSLOG_IDENTIFIER, MOSSGATE_CATEGORY. Priority runs from 7 for
// debug to 3 for error, and index 1 is the PRIORITY field.
TEST(AppLogger, JournalFieldsCarryIdentifierPriorityAndCategory) {
    EXPECT_EQ(AppLogger::journalFields(LogLevel::error, AppLogger::Category::app, "50% done %s"),
              (std::vector<std::string>{"MESSAGE=50% done %s", "PRIORITY=3", "SYSLOG_IDENTIFIER=com.brackwell.mossgate",
                                        "MOSSGATE_CATEGORY=app"}));
    const std::pair<LogLevel, const char*> priorities[] = {
        {LogLevel::debug, "PRIORITY=7"}, {LogLevel::info, "PRIORITY=6"}, {LogLevel::notice, "PRIORITY=5"}};
    for (const auto& [level, field] : priorities)
        EXPECT_EQ(AppLogger::journalFields(level, AppLogger::Category::mcp, "x")[1], field);
}

// The address is split at the first plain at sign. Up to two user-perceived characters of the
// local part are kept, then "***". Input with no at sign, including the empty string, becomes
// "***". An at sign carrying a combining mark stays in the local part, and invalid bytes are
// replaced.
TEST(AppLogger, RedactsByUserPerceivedCharacters) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", "***"},
        {"no-at-sign", "***"},
        {"someone@icloud.com", "so***@icloud.com"},
        {"a@icloud.com", "a***@icloud.com"},
        {"@icloud.com", "***@icloud.com"},
        {"ab@c@d", "ab***@c@d"},
        {"e\u0301e\u0301z@x.jp", "e\u0301e\u0301***@x.jp"},  // combining accents stay whole
        {"👍🏽bc@x.jp", "👍🏽b***@x.jp"},            // emoji with a skin tone is one character
        {"ab@\u0301c@d", "ab***@d"},                         // an at sign carrying a mark is no at sign
        {"\xFF\xFE@x.jp", "\xEF\xBF\xBD\xEF\xBF\xBD***@x.jp"},
    };
    // The input is streamed so that a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(AppLogger::redact(c.in), c.out) << c.in;
}
