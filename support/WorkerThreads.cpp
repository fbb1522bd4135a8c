#include "WorkerThreads.h"

namespace vr {

void WorkerThreads::reapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void WorkerThreads::start(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    reapFinished();
    workers_.emplace_back();
    auto self = std::prev(workers_.end());
    ++running_;
    // The new thread takes the mutex before it touches its entry, so the entry's
    // thread member is set by then.
    self->thread = std::thread([this, self, job = std::move(job)] {
        job();
        std::lock_guard<std::mutex> done(mutex_);
        self->done = true;
        --running_;
        idle_.notify_all();
    });
}

void WorkerThreads::waitForAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
    reapFinished();
}

size_t WorkerThreads::running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

WorkerThreads::~WorkerThreads() { waitForAll(); }

}  // namespace vr
