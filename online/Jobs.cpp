#include "online/Jobs.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <mutex>

namespace vesk::online
{
std::atomic<int> processorCount { 0 };

namespace
{
constexpr int kStopTimeoutMs = 6000;

// One piece of work on a thread of its own; the thread ends when the work returns. Work that
// blocks checks juce::Thread::currentThreadShouldExit so that stopAllJobs can end it in time.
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
        stopThread (kStopTimeoutMs);
    }

    void run() override
    {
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
    auto& held = s.jobs[(size_t) slot];
    if (held != nullptr && held->isThreadRunning())
        return false;

    if (held != nullptr)
        held->stopThread (100);

    held = std::make_unique<Job> (std::move (work));
    held->startThread();
    return true;
}

void stopAllJobs()
{
    auto& s = slots();
    const std::lock_guard<std::mutex> guard (s.mutex);
    for (auto& held : s.jobs)
    {
        if (held == nullptr)
            continue;
        // Ask first: the transfer watches for this and gives up, so the wait is short.
        held->signalThreadShouldExit();
        held->stopThread (kStopTimeoutMs);
        held.reset();
    }
}

void releaseJobsOfLastProcessor()
{
    if (processorCount.fetch_sub (1) == 1)
        stopAllJobs();
}
} // namespace vesk::online
