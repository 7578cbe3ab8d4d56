#include "app/SerialQueue.hpp"

#include <QThreadPool>

namespace mossgate {

void SerialQueue::post(std::function<void()> job) {
    {
        std::lock_guard lock(jobs_->mutex);
        jobs_->pending.push_back(std::move(job));
        if (jobs_->draining) return;
        jobs_->draining = true;
    }
    QThreadPool::globalInstance()->start([jobs = jobs_] { drain(jobs); });
}

void SerialQueue::drain(const std::shared_ptr<Jobs>& jobs) {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(jobs->mutex);
            if (jobs->pending.empty()) {
                jobs->draining = false;
                return;
            }
            job = std::move(jobs->pending.front());
            jobs->pending.pop_front();
        }
        try {
            job();
        } catch (...) {
            // A job reports its own failures; one that throws must not stop the ones behind it.
        }
    }
}

}  // namespace mossgate
