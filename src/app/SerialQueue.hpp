#pragma once

// Work that must not overlap or pass itself, run off the main thread: jobs run one at a time, in the
// order they were posted, on Qt's global thread pool. The app state sends all its keyring work
// through one, so a deletion still running cannot erase a password saved after it. A job posted
// before the queue goes away still runs; it holds what it needs itself.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace mossgate {

class SerialQueue {
  public:
    void post(std::function<void()> job);

  private:
    struct Jobs {
        std::mutex mutex;
        std::deque<std::function<void()>> pending;
        bool draining = false;  // a pool thread is running the pending jobs
    };
    static void drain(const std::shared_ptr<Jobs>& jobs);

    std::shared_ptr<Jobs> jobs_ = std::make_shared<Jobs>();
};

}  // namespace mossgate
