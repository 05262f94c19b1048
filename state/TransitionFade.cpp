#include "state/TransitionFade.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvra
{
namespace
{
constexpr double kFallbackSampleRate = 44100.0;
constexpr double kFadeOutMs = 5.0;
constexpr double kFadeInMs = 10.0;
constexpr double kSettleSeconds = 0.25;
constexpr double kMsPerSecond = 1000.0;
constexpr float kPi = 3.14159265358979323846f;

// Silence to hold after the change: the hold time plus the latency, so the change has passed
// through the oversampler and the engine's smoothing before the output opens again.
std::int32_t holdLength (double holdMs, int extraHoldSamples, double fs) noexcept
{
    const double held = std::ceil ((holdMs > 0.0 ? holdMs : 0.0) * 0.001 * fs) + std::max (extraHoldSamples, 0);
    return static_cast<std::int32_t> (std::min (held, (double) std::numeric_limits<std::int32_t>::max()));
}
} // namespace

std::int32_t TransitionFade::raiseRequest() noexcept
{
    // Atomic arithmetic on signed integers wraps; old + 1 (old minus -1) must wrap as well.
    const auto old = requested.fetch_add (1);
    return tokenDifference (old, -1);
}

void TransitionFade::beginBlock (bool bypassed) noexcept
{
    if (!bypassed)
    {
        blockRequested = requested.load();
        blockApplied = applied.load();
        blockTokensValid = true;
        return;
    }

    blockTokensValid = false;
    const auto req = requested.load();
    if (req != applied.load() && req != settled)
    {
        gain = 0.0f;
        acknowledged.store (req);
    }
    else
    {
        gain = 1.0f;
    }
    silentSamples = 0;
}

void TransitionFade::process (float* const* channels, int numChannels, int numSamples, double sampleRate,
                              int extraHoldSamples, double holdMs) noexcept
{
    std::int32_t req;
    std::int32_t app;
    if (blockTokensValid)
    {
        req = blockRequested;
        app = blockApplied;
    }
    else
    {
        req = requested.load();
        app = applied.load();
    }
    blockTokensValid = false;

    const bool muting = req != app && req != settled;
    if (!muting && gain >= 1.0f)
    {
        silentSamples = 0;
        return;
    }

    const double fs = sampleRate > 0.0 ? sampleRate : kFallbackSampleRate;
    const int samples = std::max (numSamples, 0);

    const auto finishBlock = [&]
    {
        if (muting && gain <= 0.0f)
        {
            acknowledged.store (req);
            silentSamples += samples;
            // The message thread has not applied the change in time: stop waiting for it and
            // open again; the change, when it comes, will not be faded.
            if ((double) silentSamples > kSettleSeconds * fs)
            {
                settled = req;
                silentSamples = 0;
            }
        }
        else
        {
            silentSamples = 0;
        }
    };

    if (muting)
    {
        // Recomputed on every muting block so the hold follows the latency in force at the change.
        holdSamples = holdLength (holdMs, extraHoldSamples, fs);
        if (gain <= 0.0f)
        {
            for (int c = 0; c < numChannels; ++c)
                std::fill_n (channels[c], samples, 0.0f);
            finishBlock();
            return;
        }
    }

    const auto outStep = static_cast<float> (kMsPerSecond / (fs * kFadeOutMs));
    const auto inStep = static_cast<float> (kMsPerSecond / (fs * kFadeInMs));

    for (int i = 0; i < samples; ++i)
    {
        if (muting)
            gain = std::max (gain - outStep, 0.0f);
        else if (gain <= 0.0f && holdSamples > 0)
            --holdSamples;
        else
            gain = std::min (gain + inStep, 1.0f);

        // Raised cosine: no corner at either end of the ramp.
        const float shaped = 0.5f - 0.5f * std::cos (kPi * gain);
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= shaped;
    }

    finishBlock();
}
} // namespace kelvra
