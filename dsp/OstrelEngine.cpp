#include "dsp/OstrelEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
constexpr int kMaxLatency = OstrelEngine::kMaxLatency;
constexpr int kMaxFactor = 4;
constexpr int kDecisionInterval = OstrelEngine::kDecisionInterval;

constexpr double kOutputSmoothingSeconds = 0.025;
constexpr double kBypassRampSeconds = 0.02;
constexpr double kEqRampSeconds = 0.02;
constexpr double kPowerAverageSeconds = 1.5;
constexpr double kGainSlowSeconds = 0.6;
constexpr double kGainFastSeconds = 0.15;
constexpr double kWarmUpSeconds = 1.5;
constexpr double kModeFadeOutSeconds = 0.005;
constexpr double kModeFadeInSeconds = 0.01;
constexpr double kModeHoldSeconds = 0.005; // on top of the latency

// Input samples are limited to +-10^5 (+100 dBFS): far above any real signal, yet low enough
// that every stage's arithmetic stays finite. No signal can gain more than about +97 dB on its
// way through (by the absolute sums of the impulse responses: two half-band interpolators
// +11.6 dB, the equaliser +42 dB with every boost at 10, two decimators +6.7 dB; then auto gain
// +18 dB, output gain +12 dB, M/S decoding +6 dB; the drive stage bounds its output), so no value
// exceeds about 10^10 in single precision, which overflows at 3.4 x 10^38, and no power exceeds
// about 10^20 in double.
constexpr float kInputCeiling = 1e5f;

constexpr float kSilenceThreshold = 1e-6f; // input power below which the auto gain holds
constexpr float kMinOutputPower = 1e-12f;
constexpr float kAutoGainRangeDb = 18.0f;
constexpr float kEqMixFloor = 0.0001f;
constexpr float kClipThreshold = 0.9885531f; // -0.1 dBFS
constexpr int kClean = 0;
constexpr int kIron = 2;
constexpr int kMidSide = 2;

float onePole (double seconds, double rate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}

float dbToGain (float db) noexcept
{
    return std::pow (10.0f, 0.05f * db);
}

int clampMode (int mode) noexcept
{
    return std::clamp (mode, 0, 2);
}

// In place: NaN and infinities become silence, finite samples are limited to the ceiling. Written
// as selects, which the compiler turns into vector masks, so that the loop vectorises.
void sanitise (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float floored = x > -kInputCeiling ? x : -kInputCeiling;
        const float limited = floored < kInputCeiling ? floored : kInputCeiling;
        // NaN fails the comparison, so it is zeroed along with the infinities.
        samples[i] = std::abs (x) <= std::numeric_limits<float>::max() ? limited : 0.0f;
    }
}

// The signal's way out, one sample after another with nothing carried between them: auto gain,
// output gain or delta, M/S decoding, the mix towards the dry signal. Each combination of
// channel count, delta and M/S is a loop of its own, free of branches, so that it vectorises.
// Returns how many samples written are over the clip threshold. The engine's buffers and the
// host's channels never overlap, which the compiler would otherwise check at run time, and for
// short blocks give up on the vector loop.
template <bool stereo, bool delta, bool midSide>
int mixSignal (float* __restrict out0, float* __restrict out1, const float* __restrict w0, const float* __restrict w1,
               const float* __restrict d0, const float* __restrict d1, const float* __restrict gains,
               const float* __restrict outputGains, const float* __restrict mixes, int n) noexcept
{
    // A count, which vectorises, where a flag or a running maximum would not.
    int clips = 0;
    for (int i = 0; i < n; ++i)
    {
        const float p0 = gains[i] * w0[i];
        const float e0 = midSide ? (d0[i] + d1[i]) * 0.5f : d0[i];
        float y0 = delta ? p0 - e0 : p0 * outputGains[i];
        float y1 = 0.0f;
        if constexpr (stereo)
        {
            const float p1 = gains[i] * w1[i];
            const float e1 = midSide ? (d0[i] - d1[i]) * 0.5f : d1[i];
            y1 = delta ? p1 - e1 : p1 * outputGains[i];
            if constexpr (midSide)
            {
                const float m = y0, side = y1;
                y0 = m + side;
                y1 = m - side;
            }
        }
        const float o0 = y0 + (d0[i] - y0) * mixes[i];
        out0[i] = o0;
        clips += std::abs (o0) > kClipThreshold ? 1 : 0;
        if constexpr (stereo)
        {
            const float o1 = y1 + (d1[i] - y1) * mixes[i];
            out1[i] = o1;
            clips += std::abs (o1) > kClipThreshold ? 1 : 0;
        }
    }
    return clips;
}

// For the input meter: four partial sums, so that the additions do not wait for one another.
double sumOfSquaresOf (const float* samples, int n) noexcept
{
    double sum[4] = {};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            sum[k] += (double) samples[i + k] * samples[i + k];
    for (; i < n; ++i)
        sum[0] += (double) samples[i] * samples[i];
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}
} // namespace

void OstrelEngine::prepare (double rate, int maxBlock, const Settings& initial)
{
    sampleRate = rate;
    maximumBlock = std::max (1, maxBlock);

    const auto size = (size_t) maximumBlock;
    for (size_t c = 0; c < 2; ++c)
    {
        work[c].assign (size, 0.0f);
        dry[c].assign (size, 0.0f);
        preEq[c].assign (kMaxFactor * size, 0.0f);
        dryWithoutDc[c].assign (size, 0.0f);
        dryAligned[c].assign (size, 0.0f);
    }
    for (auto* run : { &gainRun, &outputGainRun, &mixRun })
        run->assign (size, 0.0f);
    powerInRun.assign (size, 0.0);
    powerOutRun.assign (size, 0.0);
    oversampler.prepare (maximumBlock);

    settings = initial;
    channelMode = clampMode (initial.channelMode);
    modeHold = 0;
    modeFade = 0.0f;
    setOversampling (initial.oversampling);

    outputCoefficient = onePole (kOutputSmoothingSeconds, rate);
    bypassStep = (float) (1.0 / (kBypassRampSeconds * rate));
    powerCoefficient = onePole (kPowerAverageSeconds, rate);
    gainSlowCoefficient = onePole (kGainSlowSeconds, rate);
    gainFastCoefficient = onePole (kGainFastSeconds, rate);
    warmUpLength = (int) (kWarmUpSeconds * rate);
    inputDcPole = DriveStage::dcBlockerPole (rate);
    maxAutoGain = dbToGain (kAutoGainRangeDb);
    {
        const double keep = 1.0 - (double) powerCoefficient;
        intervalDecay = std::pow (keep, (double) kDecisionInterval);
        intervalWeights[0] = powerCoefficient;
        for (int place = 1; place < kDecisionInterval; ++place)
            intervalWeights[(size_t) place] = powerCoefficient * std::pow (keep, (double) (kDecisionInterval - place));
        for (size_t j = 0; j < gainPowers.size(); ++j)
        {
            gainPowers[j] = (float) std::pow (1.0 - (double) gainSlowCoefficient, (double) j);
            outputPowers[j] = (float) std::pow (1.0 - (double) outputCoefficient, (double) j);
        }
    }

    bypassMix = initial.bypass ? 1.0f : 0.0f;
    eqMix = initial.eqIn ? 1.0f : 0.0f;
    outputDbGiven = initial.outputDb;
    outputTarget = dbToGain (initial.outputDb);
    outputGlide = { outputTarget, outputTarget, outputTarget, 0 };
    reset();
}

void OstrelEngine::reset() noexcept
{
    eqA.clearState();
    eqB.clearState();
    oversampler.reset();
    drive.clearState();
    dryTail = {};

    warmUpCount = 0;
    levelsSettled = false;
    gain = 1.0f;
    gainAnchor = 1.0f;
    gainTarget = 1.0f;
    inputPower = 0.0;
    outputPower = 0.0;
    inputPowerSum = 0.0;
    outputPowerSum = 0.0;
    inputDcHistory = {};
    inputDcStep = {};
    inputDcBlocked = {};
    inputDcBlockedBefore = {};
    inputRms = 0.0f;
    clipFlag = false;
}

void OstrelEngine::setOversampling (int requestedFactor) noexcept
{
    oversampler.setFactor (requestedFactor);
    const double rate = sampleRate * oversampler.factor;
    eqA.prepare (rate);
    eqA.setTargets (settings.bandsA);
    eqB.prepare (rate);
    eqB.setTargets (settings.bandsB);
    drive.prepare (rate);
    drive.setDrive (settings.drive, settings.stage == kIron);
}

void OstrelEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const int count = std::clamp (numChannels, 1, 2);
    double sumOfSquares = 0.0;
    for (int start = 0; start < numSamples; start += maximumBlock)
    {
        float* chunk[2] = { channels[0] + start, count == 2 ? channels[1] + start : nullptr };
        sumOfSquares += processChunk (chunk, count, std::min (numSamples - start, maximumBlock));
    }
    inputRms = numSamples > 0 ? (float) std::sqrt (sumOfSquares / ((double) count * numSamples)) : 0.0f;
}

double OstrelEngine::processChunk (float* const* channels, int numChannels, int n) noexcept
{
    // A channel-mode change waits until the output is fully dry, so the reset filters are never
    // heard; equaliser B then starts at its targets rather than at stale values.
    const int requested = clampMode (settings.channelMode);
    if (requested != channelMode && modeFade >= 1.0f)
    {
        channelMode = requested;
        eqA.clearState();
        eqB.clearState();
        drive.clearState();
        eqB.snap = true;
        eqB.setTargets (settings.bandsB);
        modeHold = latencySamples() + (int) (kModeHoldSeconds * sampleRate);
    }

    const bool midSide = numChannels == 2 && channelMode == kMidSide;
    const bool dual = numChannels == 2 && channelMode != 0;

    double sumOfSquares = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        // One bad sample would otherwise stay in every recursive filter state for good.
        sanitise (channels[c], n);
        std::copy (channels[c], channels[c] + n, dry[(size_t) c].data());
        sumOfSquares += sumOfSquaresOf (channels[c], n);
    }

    if (midSide)
    {
        for (int i = 0; i < n; ++i)
        {
            work[0][(size_t) i] = (dry[0][(size_t) i] + dry[1][(size_t) i]) * 0.5f;
            work[1][(size_t) i] = (dry[0][(size_t) i] - dry[1][(size_t) i]) * 0.5f;
        }
    }
    else
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy (dry[(size_t) c].begin(), dry[(size_t) c].begin() + n, work[(size_t) c].begin());
    }

    // Without oversampling the equaliser and the drive work on the signal where it is.
    const bool resampled = oversampler.factor > 1;
    float* oversampled[2] = {};
    for (int c = 0; c < numChannels; ++c)
        oversampled[c] = resampled ? oversampler.upsample (work[(size_t) c].data(), n, c) : work[(size_t) c].data();
    const int count = n * oversampler.factor;

    applyEqualisers (oversampled, numChannels, count, dual);
    if (settings.stage != kClean)
        drive.process (oversampled, numChannels, count);

    if (resampled)
        for (int c = 0; c < numChannels; ++c)
            oversampler.downsample (oversampled[c], work[(size_t) c].data(), n, c);

    outputStage (channels, numChannels, n, midSide, requested);
    return sumOfSquares;
}

void OstrelEngine::applyEqualisers (float* const* oversampled, int numChannels, int count, bool dual) noexcept
{
    const float target = settings.eqIn ? 1.0f : 0.0f;
    if (target <= 0.0f && eqMix <= kEqMixFloor)
    {
        eqA.clearState();
        eqB.clearState();
        return;
    }

    if (eqMix == target)
    {
        runEqualisers (oversampled, numChannels, count, dual);
        return;
    }

    for (int c = 0; c < numChannels; ++c)
        std::copy (oversampled[c], oversampled[c] + count, preEq[(size_t) c].data());
    runEqualisers (oversampled, numChannels, count, dual);

    const auto step = (float) (1.0 / (kEqRampSeconds * sampleRate * oversampler.factor));
    for (int i = 0; i < count; ++i)
    {
        eqMix = target > eqMix ? std::min (eqMix + step, target) : std::max (eqMix - step, target);
        for (int c = 0; c < numChannels; ++c)
        {
            const float pre = preEq[(size_t) c][(size_t) i];
            oversampled[c][i] = pre + (oversampled[c][i] - pre) * eqMix;
        }
    }
}

void OstrelEngine::runEqualisers (float* const* oversampled, int numChannels, int count, bool dual) noexcept
{
    if (!dual)
    {
        eqA.process (oversampled, numChannels, count, { true, true });
        return;
    }
    EqSection::processPair (eqA, oversampled[0], eqB, oversampled[1], count);
}

float OstrelEngine::autoGainTarget (double powerIn, double powerOut, float gainNow) const noexcept
{
    if (!settings.autoGain)
        return 1.0f;
    if (powerIn < kSilenceThreshold)
        return gainNow;
    const auto ratio = (float) std::sqrt (powerIn / std::max (powerOut, (double) kMinOutputPower));
    return std::clamp (ratio, 1.0f / maxAutoGain, maxAutoGain);
}

void OstrelEngine::Glide::fill (float* out, int n, float target, const GlidePowers& powers) noexcept
{
    if (target != anchorTarget)
    {
        anchor = value;
        anchorTarget = target;
        steps = 0;
    }
    if (anchor == target)
    {
        value = target;
        std::fill_n (out, n, target);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        value = target + (anchor - target) * powers[(size_t) ++steps];
        out[i] = value;
        if (steps == kDecisionInterval)
        {
            anchor = value;
            steps = 0;
        }
    }
}

void OstrelEngine::followLevels (const Buffers& measured, int numChannels, int n, bool midSide) noexcept
{
    // Mean power per channel; mid and side carry half the level each, so theirs is doubled back.
    // Worked out for the whole chunk first, in a loop that vectorises.
    const double inputScale = 1.0 / numChannels;
    const double outputScale = (midSide ? 2.0 : 1.0) / numChannels;
    {
        double* __restrict in = powerInRun.data();
        double* __restrict out = powerOutRun.data();
        const float* __restrict m0 = measured[0].data();
        const float* __restrict w0 = work[0].data();
        if (numChannels == 2)
        {
            const float* __restrict m1 = measured[1].data();
            const float* __restrict w1 = work[1].data();
            for (int i = 0; i < n; ++i)
            {
                in[i] = ((double) m0[i] * m0[i] + (double) m1[i] * m1[i]) * inputScale;
                out[i] = ((double) w0[i] * w0[i] + (double) w1[i] * w1[i]) * outputScale;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                in[i] = ((double) m0[i] * m0[i]) * inputScale;
                out[i] = ((double) w0[i] * w0[i]) * outputScale;
            }
        }
    }
    int i = 0;
    // Warming up, the averages are plain running means and the gain moves fast, sample by sample;
    // this goes on to the end of a decision interval.
    for (; i < n && !levelsSettled; ++i)
    {
        const double powerIn = powerInRun[(size_t) i];
        const double powerOut = powerOutRun[(size_t) i];
        double weight = powerCoefficient;
        if (warmUpCount < warmUpLength)
        {
            ++warmUpCount;
            weight = std::max (1.0 / warmUpCount, (double) powerCoefficient);
        }
        ++sampleCounter;
        inputPower += (powerIn - inputPower) * weight;
        outputPower += (powerOut - outputPower) * weight;
        if (sampleCounter % kDecisionInterval == 0)
        {
            gainAnchor = gain;
            gainTarget = autoGainTarget (inputPower, outputPower, gain);
        }
        gain += (gainTarget - gain) * (warmUpCount < warmUpLength ? gainFastCoefficient : gainSlowCoefficient);
        gainRun[(size_t) i] = gain;
        levelsSettled = warmUpCount >= warmUpLength && sampleCounter % kDecisionInterval == 0;
    }

    // Then both run in closed form over each decision interval: the averages take the interval's
    // weighted powers at its end, and the gain glides from where it stood when the target was
    // decided. Each sample needs nothing from the one before, and every term depends only on the
    // sample's place in its interval, so any cut into blocks gives the same bits.
    double powerIn = inputPower;
    double powerOut = outputPower;
    double sumIn = inputPowerSum;
    double sumOut = outputPowerSum;
    float gainNow = gain;
    float anchor = gainAnchor;
    float target = gainTarget;
    std::uint32_t counter = sampleCounter;
    for (; i < n; ++i)
    {
        const auto place = (size_t) (++counter % kDecisionInterval);
        sumIn += powerInRun[(size_t) i] * intervalWeights[place];
        sumOut += powerOutRun[(size_t) i] * intervalWeights[place];
        if (place == 0)
        {
            powerIn = intervalDecay * powerIn + sumIn;
            powerOut = intervalDecay * powerOut + sumOut;
            sumIn = sumOut = 0.0;
            anchor = gainNow;
            target = autoGainTarget (powerIn, powerOut, gainNow);
        }
        gainNow = target + (anchor - target) * gainPowers[place + 1];
        gainRun[(size_t) i] = gainNow;
    }
    inputPower = powerIn;
    outputPower = powerOut;
    inputPowerSum = sumIn;
    outputPowerSum = sumOut;
    gain = gainNow;
    gainAnchor = anchor;
    gainTarget = target;
    sampleCounter = counter;
}

void OstrelEngine::outputStage (float* const* channels, int numChannels, int n, bool midSide,
                                int requestedMode) noexcept
{
    const int latency = latencySamples();
    const auto fadeOutStep = (float) (1.0 / (kModeFadeOutSeconds * sampleRate));
    const auto fadeInStep = (float) (1.0 / (kModeFadeInSeconds * sampleRate));
    // The knob's gain, worked out again only when the knob moves.
    if (settings.outputDb != outputDbGiven)
    {
        outputDbGiven = settings.outputDb;
        outputTarget = dbToGain (settings.outputDb);
    }

    // TUBE and IRON block DC at their output, so DC at the input is not level the auto gain
    // should make up for; CLEAN passes it, so there it counts on both sides. The blocker
    // y[n] = p y[n-1] + (x[n] - x[n-1]) runs as y[n] = p^2 y[n-2] + (u[n] + p u[n-1]), u being the
    // input's steps: each sample then waits only for the one two before it.
    // The channels side by side, so that their chains overlap.
    const auto blockDc = [this, n] (auto channelCount)
    {
        constexpr size_t count = decltype (channelCount)::value;
        const float pole = inputDcPole, pole2 = inputDcPole * inputDcPole;
        float previousInput[count], previousStep[count], y1[count], y2[count];
        const float* __restrict x[count];
        float* __restrict y[count];
        for (size_t c = 0; c < count; ++c)
        {
            x[c] = dry[c].data();
            y[c] = dryWithoutDc[c].data();
            previousInput[c] = inputDcHistory[c];
            previousStep[c] = inputDcStep[c];
            y1[c] = inputDcBlocked[c];
            y2[c] = inputDcBlockedBefore[c];
        }
        for (size_t i = 0; i < (size_t) n; ++i)
            for (size_t c = 0; c < count; ++c)
            {
                const float step = x[c][i] - previousInput[c];
                const float now = pole2 * y2[c] + (step + pole * previousStep[c]);
                y[c][i] = now;
                previousInput[c] = x[c][i];
                previousStep[c] = step;
                y2[c] = y1[c];
                y1[c] = now;
            }
        for (size_t c = 0; c < count; ++c)
        {
            inputDcHistory[c] = previousInput[c];
            inputDcStep[c] = previousStep[c];
            inputDcBlocked[c] = y1[c];
            inputDcBlockedBefore[c] = y2[c];
        }
    };
    if (numChannels == 2)
        blockDc (std::integral_constant<size_t, 2>());
    else
        blockDc (std::integral_constant<size_t, 1>());
    const Buffers& measured = settings.stage != kClean ? dryWithoutDc : dry;

    float* const gains = gainRun.data();
    float* const outputGains = outputGainRun.data();
    float* const mixes = mixRun.data();
    followLevels (measured, numChannels, n, midSide);
    outputGlide.fill (outputGains, n, outputTarget, outputPowers);

    // The bypass and mode-change mixes: constant but for their ramps.
    const bool bypass = settings.bypass;
    const bool modeChanging = requestedMode != channelMode;
    const bool bypassResting = bypass ? bypassMix >= 1.0f : bypassMix <= 0.0f;
    if (bypassResting && !modeChanging && modeHold == 0 && modeFade <= 0.0f)
    {
        std::fill_n (mixes, n, std::max (modeFade, bypassMix));
    }
    else
    {
        float bypassNow = bypassMix;
        float fade = modeFade;
        int hold = modeHold;
        for (int i = 0; i < n; ++i)
        {
            bypassNow = bypass ? std::min (bypassNow + bypassStep, 1.0f) : std::max (bypassNow - bypassStep, 0.0f);
            if (modeChanging)
                fade = std::min (fade + fadeOutStep, 1.0f);
            else if (hold > 0)
                --hold;
            else
                fade = std::max (fade - fadeInStep, 0.0f);
            mixes[i] = std::max (fade, bypassNow);
        }
        bypassMix = bypassNow;
        modeFade = fade;
        modeHold = hold;
    }

    // The dry signal, delayed by the latency: the last samples of the chunks before, then this
    // chunk's own; the tail then keeps the last kMaxLatency samples for the next chunk.
    for (int c = 0; c < numChannels; ++c)
    {
        auto& tail = dryTail[(size_t) c];
        const float* in = dry[(size_t) c].data();
        if (latency > 0)
        {
            float* aligned = dryAligned[(size_t) c].data();
            const int fromTail = std::min (latency, n);
            std::copy_n (tail.data() + kMaxLatency - latency, fromTail, aligned);
            std::copy_n (in, n - fromTail, aligned + fromTail);
        }
        if (n >= kMaxLatency)
        {
            std::copy_n (in + n - kMaxLatency, kMaxLatency, tail.data());
        }
        else
        {
            std::copy (tail.begin() + n, tail.end(), tail.begin());
            std::copy_n (in, n, tail.data() + kMaxLatency - n);
        }
    }

    const float* w0 = work[0].data();
    const float* w1 = work[1].data();
    // Without latency the dry signal is aligned as it is.
    const Buffers& aligned = latency > 0 ? dryAligned : dry;
    const float* d0 = aligned[0].data();
    const float* d1 = aligned[1].data();
    int clips = 0;
    const auto run = [&] (auto stereo, auto delta, auto encoded)
    {
        clips = mixSignal<stereo, delta, encoded> (channels[0], numChannels == 2 ? channels[1] : nullptr, w0, w1, d0,
                                                   d1, gains, outputGains, mixes, n);
    };
    constexpr std::true_type yes;
    constexpr std::false_type no;
    const bool delta = settings.delta;
    if (numChannels == 1)
        delta ? run (no, yes, no) : run (no, no, no);
    else if (midSide)
        delta ? run (yes, yes, yes) : run (yes, no, yes);
    else
        delta ? run (yes, yes, no) : run (yes, no, no);
    if (clips > 0)
        clipFlag = true;
}
