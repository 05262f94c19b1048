#include "online/Jobs.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk::online
{
std::atomic<int> processorCount { 0 };

namespace
{
// Held by every job thread from its start to its end. A thread runs its thread_local destructors
// after everything else it runs of this module, and the C library leaves a module mapped (for the
// rest of the process) when it is unloaded while one of its thread_local destructors is still to
// run, as the C++ ABI requires. So a host that unloads the module while a job thread is still
// running, or still on its way out after its work returned, never pulls the code from under it.
struct ModuleHold
{
    ModuleHold() { ++jobThreadsHolding; }
    ~ModuleHold() { --jobThreadsHolding; }
    static inline std::atomic<int> jobThreadsHolding { 0 };
};

// One piece of work on a thread of its own; the thread ends when the work returns. Work that
// blocks checks juce::Thread::currentThreadShouldExit so that stopAllJobs can end it in time.
// Its thread is never killed: a thread cancelled inside a system call or a library takes the
// process down (the framework's thread entry swallows the unwinding, and the C library aborts on
// that) or leaves a lock held for ever.
class Job final : public juce::Thread
{
public:
    explicit Job (std::function<void()> w)
        : juce::Thread ("OSTREL online")
        , work (std::move (w))
    {
    }

    ~Job() override
    {
        // A job deleted at module unload without stopAllJobs (no processor ever made) still must
        // not be destroyed while its thread runs.
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    void run() override
    {
        thread_local const ModuleHold hold;
        if (work)
            work();
    }

private:
    std::function<void()> work;
};

constexpr int kSlotCount = 1;

struct Slots
{
    std::mutex mutex;
    std::array<std::unique_ptr<Job>, kSlotCount> jobs;
    // Jobs that did not end when asked, each deleted once its thread has ended. Made at the
    // first and never destroyed: at process exit nothing may wait for a job that still runs.
    std::vector<std::unique_ptr<Job>>* abandoned = nullptr;

    void abandon (std::unique_ptr<Job> job)
    {
        if (abandoned == nullptr)
            abandoned = new std::vector<std::unique_ptr<Job>>();
        abandoned->push_back (std::move (job));
    }

    void deleteEndedAbandonedJobs()
    {
        if (abandoned != nullptr)
            abandoned->erase (std::remove_if (abandoned->begin(), abandoned->end(),
                                              [] (const auto& job) { return !job->isThreadRunning(); }),
                              abandoned->end());
    }
};

Slots& slots()
{
    static Slots s;
    return s;
}
} // namespace

bool runJob (int slot, std::function<void()> work)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;

    auto& s = slots();
    const std::lock_guard<std::mutex> guard (s.mutex);
    s.deleteEndedAbandonedJobs();
    auto& held = s.jobs[(size_t) slot];
    if (held != nullptr && held->isThreadRunning())
        return false;

    held = std::make_unique<Job> (std::move (work));
    held->startThread();
    return true;
}

void stopAllJobs (int waitMs)
{
    auto& s = slots();
    const std::lock_guard<std::mutex> guard (s.mutex);
    // Ask every job first: the transfer watches for this and gives up, so the wait is short.
    for (auto& held : s.jobs)
        if (held != nullptr)
            held->signalThreadShouldExit();

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + waitMs;
    for (auto& held : s.jobs)
    {
        if (held == nullptr)
            continue;
        const auto left = juce::jmax (0, (int) (deadline - juce::Time::getMillisecondCounterHiRes()));
        if (!held->waitForThreadToExit (left))
        {
            // Its thread is left to end on its own, owning its job, so that the host's thread
            // returns in time whatever the job is waiting for; the module stays mapped for it
            // (ModuleHold).
            s.abandon (std::move (held));
        }
        held.reset();
    }
    s.deleteEndedAbandonedJobs();
}

void releaseJobsOfLastProcessor()
{
    if (processorCount.fetch_sub (1) == 1)
        stopAllJobs();
}
} // namespace vesk::online
