/*
 * Runs preference writes one at a time, in queue order, on a single thread started by the first
 * Enqueue. Enqueue either adds a Job or, for a non-empty slot, swaps the write of a queued Job
 * with that slot and appends its `done`. runJobs pops each job, runs it unlocked, logs a failure
 * and hands the outcome to every collected `done`. State is shared with the thread, which can
 * therefore outlive this object.
 */
#include "settings/write_queue.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/core.h>

namespace qv::settings {

namespace {

// dones gathers the callbacks of every write merged into this slot; each gets the one outcome of
// the write that finally runs.
struct Job {
    std::string slot;
    WriteQueue::Write write;
    std::vector<WriteQueue::Done> dones;
};

}  // namespace

struct WriteQueue::State {
    LogWriter log;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool running = false;  // a job has left `jobs` and not yet finished
    bool stopping = false;
    std::thread thread;

    void runJobs(std::unique_lock<std::mutex>& guard) {
        for (;;) {
            changed.wait(guard, [this] { return stopping || !jobs.empty(); });
            // The deque is empty here only when stopping, so every queued job runs before the
            // thread ends.
            if (jobs.empty()) return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            running = true;
            guard.unlock();
            const auto outcome = job.write();
            if (!outcome) log(outcome.error().message());
            for (const auto& done : job.dones)
                if (done) done(outcome);
            // Its closures may hold the last owner of this queue: let them go
            // before the lock is taken again.
            job = {};
            guard.lock();
            running = false;
            changed.notify_all();
        }
    }
};

WriteQueue::WriteQueue(LogWriter log) : state_(std::make_shared<State>()) {
    state_->log = log ? std::move(log) : [](std::string_view line) { fmt::print(stderr, "{}\n", line); };
}

WriteQueue::~WriteQueue() {
    std::unique_lock guard(state_->lock);
    state_->stopping = true;
    state_->changed.notify_all();
    if (!state_->thread.joinable()) return;
    if (state_->thread.get_id() == std::this_thread::get_id()) {
        // Nothing is left to run: every queued write would still own us.
        state_->thread.detach();
        return;
    }
    guard.unlock();
    state_->thread.join();
}

void WriteQueue::Enqueue(std::string slot, Write write, Done done) {
    std::lock_guard guard(state_->lock);
    auto& jobs = state_->jobs;
    Job* waiting = nullptr;
    // An empty slot never merges. Otherwise the last queued job with that slot is chosen, and a
    // job already running has left `jobs`, so it is never overwritten.
    if (!slot.empty()) {
        for (auto& job : jobs)
            if (job.slot == slot) waiting = &job;
    }
    if (waiting) {
        waiting->write = std::move(write);
        waiting->dones.push_back(std::move(done));
    } else {
        jobs.push_back(Job{std::move(slot), std::move(write), {}});
        jobs.back().dones.push_back(std::move(done));
    }
    if (!state_->thread.joinable()) {
        state_->thread = std::thread([state = state_] {
            std::unique_lock running(state->lock);
            state->runJobs(running);
        });
    }
    state_->changed.notify_all();
}

bool WriteQueue::WaitForWrites(std::chrono::milliseconds timeout) {
    std::unique_lock guard(state_->lock);
    State& s = *state_;
    if (s.changed.wait_for(guard, timeout, [&s] { return s.jobs.empty() && !s.running; })) return true;
    // E.g. two queued and one running gives 3, logged as "3 preference changes were not written
    // within 500 ms" for a 500 ms timeout.
    const std::size_t left = s.jobs.size() + (s.running ? 1 : 0);
    s.log(fmt::format("settings: {} preference {} not written within {} ms", left,
                      left == 1 ? "change was" : "changes were", timeout.count()));
    return false;
}

}  // namespace qv::settings
