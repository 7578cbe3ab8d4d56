#include "core/LogBuffer.hpp"

namespace mossgate {

LogBuffer::LogBuffer(std::size_t limit) : limit_(limit) {}

LogBuffer& LogBuffer::shared() {
    static LogBuffer buffer;
    return buffer;
}

void LogBuffer::append(LogEntry entry) {
    std::shared_ptr<const Observer> observer;
    {
        std::lock_guard guard(lock_);
        observer = onAppend_;
        // Keep our own copy for the observer only when there is one to call.
        if (observer)
            storage_.push_back(entry);
        else
            storage_.push_back(std::move(entry));
        while (storage_.size() > limit_) storage_.pop_front();
    }
    if (observer) (*observer)(entry);
}

std::vector<LogEntry> LogBuffer::snapshot() const {
    std::lock_guard guard(lock_);
    return {storage_.begin(), storage_.end()};
}

void LogBuffer::clear() {
    std::lock_guard guard(lock_);
    storage_.clear();
}

void LogBuffer::setOnAppend(Observer observer) {
    auto slot = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
    {
        std::lock_guard guard(lock_);
        onAppend_.swap(slot);
    }
    // The old observer is released here, outside the lock.
}

LogBuffer::Observer LogBuffer::onAppend() const {
    std::lock_guard guard(lock_);
    return onAppend_ ? *onAppend_ : Observer();
}

}  // namespace mossgate
