// The platform's queue of whole-state changes and its half of the transition fade: the message
// thread queues a change and raises a request, the audio thread fades out and acknowledges, the
// platform's timer runs the queue and marks the request applied, the audio thread holds and
// fades back in.

#include "state/Platform.h"

#include "processor/OstrelProcessor.h"

#include <ctime>

namespace kelvra
{
namespace
{
// Audio counts as running while the last block began less than four block lengths ago, and at
// least this long ago: hosts pause between blocks, and short blocks jitter.
constexpr double kRunningBlocks = 4.0;
constexpr double kRunningAtLeastMs = 100.0;

// The fade wait gives up after three block lengths plus the fade-out, and not before 200 ms.
constexpr double kWaitBlocks = 3.0;
constexpr double kFadeOutMs = 5.0;
constexpr double kWaitAtLeastMs = 200.0;

constexpr float kBypassOn = 0.5f;
constexpr double kMsPerSecond = 1000.0;

double nowMs() noexcept
{
    return juce::Time::getMillisecondCounterHiRes();
}

// When a block began, stamped by the audio thread on every block and only ever compared with a
// window of 100 ms or more: the kernel's coarse clock (a few ms fine, and a tenth of the cost of
// the precise one on some machines) is all it needs.
double blockStampMs() noexcept
{
#if JUCE_LINUX
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC_COARSE, &now);
    return (double) now.tv_sec * kMsPerSecond + (double) now.tv_nsec * 1.0e-6;
#else
    return nowMs();
#endif
}
} // namespace

bool Platform::isAudioRunning() const
{
    if (processor.isNonRealtime() || lastBlockBypassed.load())
        return false;
    if (const auto* bypass = apvts.getRawParameterValue ("bypass"); bypass != nullptr && bypass->load() >= kBypassOn)
        return false;
    return blockStampMs() - lastBlockMs.load() < juce::jmax (kRunningBlocks * blockMs.load(), kRunningAtLeastMs);
}

bool Platform::fadeWaitIsOver (std::int32_t acknowledged, std::int32_t waitToken, bool audioRunning, double waitedMs,
                               double blockMs) noexcept
{
    return tokenReached (acknowledged, waitToken) || !audioRunning ||
           waitedMs > juce::jmax (kWaitBlocks * blockMs + kFadeOutMs, kWaitAtLeastMs);
}

void Platform::enqueue (Job job, bool fadeWanted)
{
    bool queued = false;
    {
        const juce::ScopedLock sl (lock);
        // Behind jobs that already wait, whatever this one asks: changes keep their order.
        if (!changeQueue.empty() || (fadeWanted && isAudioRunning()))
        {
            changeQueue.push_back (std::move (job));
            queued = true;
        }
    }

    if (!queued)
    {
        job();
        return;
    }

    // One fade wait at a time: later jobs ride on the one in progress.
    if (waitingForFade)
        return;

    if (isAudioRunning())
    {
        waitToken = fade.raiseRequest();
        waitingForFade = true;
        waitStartMs = nowMs();
        startTimer (kWaitTimerMs);
    }
    else
    {
        // Audio stopped in the meantime: nothing to fade.
        drainQueue();
    }
}

void Platform::drainQueue()
{
    {
        const juce::ScopedLock sl (lock);
        // Jobs that a running job queues run in this same call, after it.
        while (!changeQueue.empty())
        {
            auto job = std::move (changeQueue.front());
            changeQueue.pop_front();
            const juce::ScopedUnlock unlocked (lock);
            job();
        }
    }
    endFadeWait();
}

void Platform::endFadeWait()
{
    if (!waitingForFade)
        return;
    fade.applied.store (waitToken);
    waitingForFade = false;
    startTimer (kTimerMs);
}

void Platform::beginBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept
{
    midiLearn.processMidi (midi);

    // What the message thread reads of these is a guess whether audio runs, made with a margin of
    // 100 ms and more; it orders nothing, so the stores need no fence (each was a locked exchange
    // on every block).
    lastBlockBypassed.store (bypassed, std::memory_order_release);
    const auto rate = processor.getSampleRate();
    blockMs.store (rate > 0.0 ? buffer.getNumSamples() * kMsPerSecond / rate : 0.0, std::memory_order_release);
    lastBlockMs.store (blockStampMs(), std::memory_order_release);

    fade.beginBlock (bypassed);
}

void Platform::processFade (juce::AudioBuffer<float>& buffer, int extraHoldSamples, double holdMs) noexcept
{
    // The bypassed callback settled the fade in beginBlock.
    if (lastBlockBypassed.load())
        return;

    const int channels = juce::jmin (processor.getMainBusNumOutputChannels(), buffer.getNumChannels());
    if (channels < 1)
        return;

    fade.process (buffer.getArrayOfWritePointers(), channels, buffer.getNumSamples(), processor.getSampleRate(),
                  extraHoldSamples, holdMs);
}
} // namespace kelvra
