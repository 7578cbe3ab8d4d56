#pragma once
// The process-wide buffer of the newest log entries (500), with snapshot, clear and one
// observer of new entries. Safe to use from any thread; the observer is called on the
// appending thread after the lock is released, so it may log or take a snapshot itself.

#include "core/LogEntry.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace mossgate {

class LogBuffer {
  public:
    using Observer = std::function<void(const LogEntry&)>;

    static constexpr std::size_t defaultLimit = 500;

    explicit LogBuffer(std::size_t limit = defaultLimit);
    LogBuffer(const LogBuffer&) = delete;
    LogBuffer& operator=(const LogBuffer&) = delete;

    static LogBuffer& shared();

    void append(LogEntry entry);
    // Oldest first.
    std::vector<LogEntry> snapshot() const;
    // Does not call the observer.
    void clear();

    // An empty function removes the observer.
    void setOnAppend(Observer observer);
    Observer onAppend() const;

    std::size_t limit() const { return limit_; }

  private:
    mutable std::mutex lock_;
    std::deque<LogEntry> storage_;
    std::size_t limit_;
    std::shared_ptr<const Observer> onAppend_;
};

}  // namespace mossgate
