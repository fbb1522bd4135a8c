#pragma once
// Background jobs, one thread each, joined when done. A job may block (for
// example wait for a later job): no job ever waits for a free thread.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace vr {

class WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads();  // waits for every job
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    void start(std::function<void()> job);
    // Blocks until no job is running. Never call it from a job.
    void waitForAll();
    size_t running() const;

private:
    struct Worker {
        std::thread thread;
        bool done = false;
    };
    void reapFinished();  // with mutex_ held

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::list<Worker> workers_;
    size_t running_ = 0;
};

}  // namespace vr
