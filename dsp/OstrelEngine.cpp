#include "dsp/OstrelEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
constexpr int kMaxLatency = 24; // samples, at 4x
constexpr int kMaxFactor = 4;
constexpr int kDecisionInterval = 16; // samples between auto-gain decisions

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
// Returns how many samples written are over the clip threshold.
template <bool stereo, bool delta, bool midSide>
int mixSignal (float* out0, float* out1, const float* w0, const float* w1, const float* d0, const float* d1,
               const float* gains, const float* outputGains, const float* mixes, int n) noexcept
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
        delay[c].assign (kMaxLatency + size + 1, 0.0f);
        preEq[c].assign (kMaxFactor * size, 0.0f);
        dryWithoutDc[c].assign (size, 0.0f);
        dryAligned[c].assign (size, 0.0f);
    }
    for (auto* run : { &gainRun, &outputGainRun, &mixRun })
        run->assign (size, 0.0f);
    delayWrite = 0;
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

    bypassMix = initial.bypass ? 1.0f : 0.0f;
    eqMix = initial.eqIn ? 1.0f : 0.0f;
    outputGain = dbToGain (initial.outputDb);
    reset();
}

void OstrelEngine::reset() noexcept
{
    eqA.clearState();
    eqB.clearState();
    oversampler.reset();
    drive.clearState();
    for (auto& line : delay)
        std::fill (line.begin(), line.end(), 0.0f);
    delayWrite = 0;

    warmUpCount = 0;
    gain = 1.0f;
    gainTarget = 1.0f;
    inputPower = 0.0;
    outputPower = 0.0;
    inputDcHistory = {};
    inputDcBlocked = {};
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
        for (int i = 0; i < n; ++i)
            sumOfSquares += (double) channels[c][i] * channels[c][i];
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

    float* oversampled[2] = {};
    for (int c = 0; c < numChannels; ++c)
        oversampled[c] = oversampler.upsample (work[(size_t) c].data(), n, c);
    const int count = n * oversampler.factor;

    applyEqualisers (oversampled, numChannels, count, dual);
    if (settings.stage != kClean)
        drive.process (oversampled, numChannels, count);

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

void OstrelEngine::outputStage (float* const* channels, int numChannels, int n, bool midSide,
                                int requestedMode) noexcept
{
    const int latency = latencySamples();
    const int delayLength = (int) delay[0].size();
    const auto fadeOutStep = (float) (1.0 / (kModeFadeOutSeconds * sampleRate));
    const auto fadeInStep = (float) (1.0 / (kModeFadeInSeconds * sampleRate));
    const float outputTarget = dbToGain (settings.outputDb);
    // Mid and side carry half the level each, so their summed power is doubled back.
    const double midSideFactor = midSide ? 2.0 : 1.0;
    const auto channelCount = (double) numChannels;

    // TUBE and IRON block DC at their output, so DC at the input is not level the auto gain
    // should make up for; CLEAN passes it, so there it counts on both sides. A loop of its own
    // keeps the blockers' states in registers, and the channels side by side overlap their
    // recursions.
    auto dcHistory = inputDcHistory;
    auto dcBlocked = inputDcBlocked;
    for (size_t i = 0; i < (size_t) n; ++i)
        for (size_t c = 0; c < (size_t) numChannels; ++c)
        {
            const float x = dry[c][i];
            dcBlocked[c] = inputDcPole * dcBlocked[c] + (x - dcHistory[c]);
            dcHistory[c] = x;
            dryWithoutDc[c][i] = dcBlocked[c];
        }
    inputDcHistory = dcHistory;
    inputDcBlocked = dcBlocked;
    const Buffers& measured = settings.stage != kClean ? dryWithoutDc : dry;

    // The levels, the auto gain and the smoothed gains, mixes and fades follow one another
    // sample by sample; that run of recursions goes first, on its own, and leaves per sample what
    // the signal needs. The signal then goes through in a loop with nothing carried from one
    // sample to the next. The recursions' states live in locals for the run: as members, each
    // step would store them and load them back through memory.
    float* const gains = gainRun.data();
    float* const outputGains = outputGainRun.data();
    float* const mixes = mixRun.data();
    {
        double powerInAverage = inputPower;
        double powerOutAverage = outputPower;
        int warmUp = warmUpCount;
        std::uint32_t counter = sampleCounter;
        float gainNow = gain;
        float target = gainTarget;
        float outputNow = outputGain;
        float bypassNow = bypassMix;
        float fade = modeFade;
        int hold = modeHold;
        const bool bypass = settings.bypass;
        const bool modeChanging = requestedMode != channelMode;

        for (int i = 0; i < n; ++i)
        {
            const auto at = (size_t) i;
            double powerIn = 0.0;
            double powerOut = 0.0;
            for (int c = 0; c < numChannels; ++c)
            {
                powerIn += (double) measured[(size_t) c][at] * measured[(size_t) c][at];
                powerOut += (double) work[(size_t) c][at] * work[(size_t) c][at];
            }

            // A plain running mean until the long average has enough history.
            double weight = powerCoefficient;
            if (warmUp < warmUpLength)
            {
                ++warmUp;
                weight = std::max (1.0 / warmUp, (double) powerCoefficient);
            }
            ++counter;
            powerInAverage += (powerIn / channelCount - powerInAverage) * weight;
            powerOutAverage += (powerOut * midSideFactor / channelCount - powerOutAverage) * weight;

            if (counter % kDecisionInterval == 0)
                target = autoGainTarget (powerInAverage, powerOutAverage, gainNow);
            gainNow += (target - gainNow) * (warmUp < warmUpLength ? gainFastCoefficient : gainSlowCoefficient);
            outputNow += (outputTarget - outputNow) * outputCoefficient;

            bypassNow = bypass ? std::min (bypassNow + bypassStep, 1.0f) : std::max (bypassNow - bypassStep, 0.0f);
            if (modeChanging)
                fade = std::min (fade + fadeOutStep, 1.0f);
            else if (hold > 0)
                --hold;
            else
                fade = std::max (fade - fadeInStep, 0.0f);

            gains[i] = gainNow;
            outputGains[i] = outputNow;
            mixes[i] = std::max (fade, bypassNow);
        }

        inputPower = powerInAverage;
        outputPower = powerOutAverage;
        warmUpCount = warmUp;
        sampleCounter = counter;
        gain = gainNow;
        gainTarget = target;
        outputGain = outputNow;
        bypassMix = bypassNow;
        modeFade = fade;
        modeHold = hold;
    }

    // The dry signal, delayed by the latency: from the line for the first samples, then from this
    // chunk itself; the chunk then goes into the line.
    const int firstWrite = delayWrite;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        float* aligned = dryAligned[ch].data();
        for (int i = 0; i < n; ++i)
        {
            int read = firstWrite + i - latency;
            if (read < 0)
                read += delayLength;
            else if (read >= delayLength)
                read -= delayLength;
            aligned[i] = i >= latency ? dry[ch][(size_t) (i - latency)] : delay[ch][(size_t) read];
        }
        int write = firstWrite;
        for (int i = 0; i < n; ++i)
        {
            delay[ch][(size_t) write] = dry[ch][(size_t) i];
            if (++write == delayLength)
                write = 0;
        }
    }
    delayWrite = (firstWrite + n) % delayLength;

    const float* w0 = work[0].data();
    const float* w1 = work[1].data();
    const float* d0 = dryAligned[0].data();
    const float* d1 = dryAligned[1].data();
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
    const bool clipped = clips > 0;
    if (clipped)
        clipFlag = true;
}
