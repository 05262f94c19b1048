/*
 * Turns a section's knob settings into eight target band points, glides the current points towards
 * them and redesigns the affected biquads, then filters samples through the active bands with
 * runCascades. setTargets fixes the targets; on a snap (after prepare) it lands on them at once,
 * otherwise glide moves each band every 16 samples. process runs the whole block in one go while
 * nothing glides, and cuts it at glide steps while something does. processPair runs two idle
 * sections together on lanes kept in the first one's pairLanes. Every coefficient redesign, state
 * clear and unpaired run bumps changes, so a stale key never matches.
 */
#include "dsp/EqSection.h"

#include "dsp/EqCascade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvra::dsp
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kGlideSeconds = 0.025;
// Sixteen per-sample one-pole steps are taken at once, through glideStep = 1 - (1 - k)^16 set in
// prepare.
constexpr int kGlideInterval = 16; // samples between glide steps (and redesigns)

constexpr double kActiveThresholdDb = 0.001;
constexpr double kMaxFrequencyRatio = 0.45; // of the running rate
constexpr double kMinFrequencyHz = 10.0;

// A band keeps moving while it is further than this from its target...
constexpr float kMoveLogFreq = 1e-5f;
constexpr float kMoveGainDb = 1e-4f;
constexpr float kMoveLogQ = 1e-5f;
// ...and lands exactly once a step brings it this close.
constexpr float kLandLogFreq = 2e-4f;
// The landing thresholds are twenty times the moving ones, so a step that comes this close sets
// the point to its target exactly; moving then returns false and the band is no longer redesigned.
constexpr float kLandGainDb = 0.002f;
constexpr float kLandLogQ = 2e-4f;

struct BandShape
{
    BiquadType type;
    float fixedQ; // Q or shelf slope; 0 where the Q is variable and comes from the glide
};

// Processing order 0 to 7: low boost, low attenuation, high peak, high attenuation, low-mid,
// dip, high-mid, air.
constexpr std::array<BandShape, EqSection::kNumBands> kShapes { {
    { BiquadType::lowShelf, 1.3f },
    { BiquadType::lowShelf, 0.4f },
    { BiquadType::peak, 0.0f },
    { BiquadType::highShelf, 0.5f },
    { BiquadType::peak, 1.1f },
    { BiquadType::peak, 0.9f },
    { BiquadType::peak, 1.3f },
    { BiquadType::highShelf, 0.5f },
} };

// The high peak: only this index reads its Q from the glided logQ, through exp in designBand.
constexpr int kVariableQBand = 2;

float knob (float value) noexcept
{
    // Maps 0 to 10 onto 0 to 1, clamping first: 15 gives 1 and -2 gives 0.
    return std::clamp (value, 0.0f, 10.0f) / 10.0f;
}

EqSection::Point point (float frequencyHz, float gainDb, float logQ = 0.0f) noexcept
{
    // Frequency is stored as its natural log, e.g. 1000 Hz as about 6.908, so the glide moves it
    // geometrically.
    return { (double) std::log (frequencyHz), (double) gainDb, (double) logQ };
}

bool moving (const EqSection::Point& from, const EqSection::Point& to) noexcept
{
    // A band keeps gliding while any one of its three coordinates is still beyond its threshold.
    return std::abs (to.logFreq - from.logFreq) > kMoveLogFreq || std::abs (to.gainDb - from.gainDb) > kMoveGainDb ||
           std::abs (to.logQ - from.logQ) > kMoveLogQ;
}

bool landed (const EqSection::Point& from, const EqSection::Point& to) noexcept
{
    return std::abs (to.logFreq - from.logFreq) <= kLandLogFreq && std::abs (to.gainDb - from.gainDb) <= kLandGainDb &&
           std::abs (to.logQ - from.logQ) <= kLandLogQ;
}

} // namespace

void designBiquad (Biquad& band, BiquadType type, double rate, double frequencyHz, double qOrSlope,
                   double gainDb) noexcept
{
    // An inactive band gets unity coefficients, and gather leaves it out of the cascade entirely.
    band.active = std::abs (gainDb) > kActiveThresholdDb;
    if (!band.active)
    {
        band.b0 = 1.0;
        band.b1 = band.b2 = band.a1 = band.a2 = 0.0;
        return;
    }

    const double A = std::pow (10.0, gainDb / 40.0);
    // The upper clamp applies first and 10 Hz wins over it, e.g. at 44100 Hz the top is 19845 Hz.
    const double f = std::max (std::min (frequencyHz, kMaxFrequencyRatio * rate), kMinFrequencyHz);
    const double w = 2.0 * kPi * f / rate;
    const double c = std::cos (w);
    const double s = std::sin (w);

    double b0, b1, b2, a0, a1, a2;
    if (type == BiquadType::peak)
    {
        // For example +6 dB gives A of about 1.413, widening the numerator's alpha and narrowing
        // the denominator's.
        const double alpha = s / (2.0 * qOrSlope);
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * c;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha / A;
    }
    else
    {
        // With a slope of 1 the bracket is exactly 2, so alpha = s / sqrt(2) for any gain.
        const double alpha = (s / 2.0) * std::sqrt ((A + 1.0 / A) * (1.0 / qOrSlope - 1.0) + 2.0);
        const double t = 2.0 * std::sqrt (A) * alpha;
        if (type == BiquadType::lowShelf)
        {
            b0 = A * ((A + 1.0) - (A - 1.0) * c + t);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            b2 = A * ((A + 1.0) - (A - 1.0) * c - t);
            a0 = (A + 1.0) + (A - 1.0) * c + t;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            a2 = (A + 1.0) + (A - 1.0) * c - t;
        }
        else
        {
            b0 = A * ((A + 1.0) + (A - 1.0) * c + t);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            b2 = A * ((A + 1.0) + (A - 1.0) * c - t);
            a0 = (A + 1.0) - (A - 1.0) * c + t;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            a2 = (A + 1.0) - (A - 1.0) * c - t;
        }
    }

    // Dividing by a0 gives the a0 = 1 form that the cascade's CascadeBand assumes.
    band.b0 = b0 / a0;
    band.b1 = b1 / a0;
    band.b2 = b2 / a0;
    band.a1 = a1 / a0;
    band.a2 = a2 / a0;
}

void EqSection::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    // At 48000 Hz the per-sample coefficient is about 8.33e-4, making glideStep about 0.0132 per
    // 16-sample step.
    k = (float) (1.0 - std::exp (-1.0 / (kGlideSeconds * rate)));
    glideStep = 1.0 - std::pow (1.0 - (double) k, (double) kGlideInterval);
    clearState();
    // The next setTargets then skips the byte comparison and lands every band on its target
    // without gliding.
    snap = true;
}

void EqSection::resetBands() noexcept
{
    bands.fill (Biquad {});
    ++changes;
}

void EqSection::clearState() noexcept
{
    ++changes;
    for (auto& band : bands)
    {
        band.s1 = {};
        band.s2 = {};
    }
}

void EqSection::setTargets (const BandSettings& b) noexcept
{
    // The targets follow from the settings alone, and the processor hands them over every block:
    // the same settings again leave everything as it is.
    static_assert (sizeof (BandSettings) == 16 * sizeof (float), "compared as a whole");
    // The settings are compared byte for byte, so they count as changed whenever any of their
    // bytes differ.
    if (!snap && std::memcmp (&b, &given, sizeof (BandSettings)) == 0)
        return;
    given = b;

    // Turning the low boost up to 3 or more takes 43 % off the attenuation depth.
    const float lowAttenDepth = 1.0f - 0.43f * std::min (std::clamp (b.lowBoost, 0.0f, 10.0f) / 3.0f, 1.0f);
    // The bandwidth knob sweeps the high peak's Q from 2.4 down to 0.38 on a log scale.
    const float highLogQ = std::log (2.4f) + (std::log (0.38f) - std::log (2.4f)) * knob (b.highBw);

    // lowBoost 10 gives 13.5 dB; lowBoost 5 gives 13.5 x 0.5^1.15, about 6.1 dB.
    target[0] = point (b.lowFreq, 13.5f * std::pow (knob (b.lowBoost), 1.15f));
    // This band sits at three times the low frequency; e.g. lowBoost 3 and lowAtten 10 give -17.5
    // x 0.57 = -9.975 dB.
    target[1] = point (3.0f * b.lowFreq, -17.5f * knob (b.lowAtten) * lowAttenDepth);
    target[2] = point (b.highFreq, 18.0f * std::pow (knob (b.highBoost), 1.1f), highLogQ);
    target[3] = point (b.highAttSel, -16.0f * knob (b.highAtten));
    target[4] = point (b.lmFreq, 10.0f * std::pow (knob (b.lmPeak), 1.1f));
    target[5] = point (b.dipFreq, -10.0f * std::pow (knob (b.dip), 1.1f));
    target[6] = point (b.hmFreq, 8.0f * std::pow (knob (b.hmPeak), 1.1f));
    target[7] = point (b.airFreq, 15.0f * std::pow (knob (b.air), 1.2f));

    // The targets move but nothing is redesigned here; glide does that step by step from process.
    if (!snap)
    {
        anyMoving = movingBands();
        return;
    }

    snap = false;
    stepCounter = 0;
    // Landing outright: every band is redesigned from its target, and stepCounter 0 makes the
    // first glide step fall on the next sample.
    current = target;
    for (int i = 0; i < kNumBands; ++i)
        designBand (i);
    anyMoving = false;
}

void EqSection::process (float* const* channels, int numChannels, int numSamples, std::array<bool, 2> enabled) noexcept
{
    ++changes; // the states move on without a pair's lanes
    // While idle, the enabled channels run in a single run and the step counter is advanced
    // arithmetically.
    if (!gliding())
    {
        std::array<CascadeBand, kNumBands> cascades[2];
        std::array<CascadeChannel, 2> work {};
        int used = 0;
        for (int ch = 0; ch < numChannels && ch < 2; ++ch)
            if (enabled[(size_t) ch])
                work[(size_t) used++] = gather (ch, channels[ch], cascades[ch]);
        runCascades (work.data(), used, numSamples);
        advanceIdle (numSamples);
        return;
    }

    // The block is cut wherever a glide step falls, e.g. stepCounter 5 and 64 samples give runs of
    // 5, 16, 16, 16 and 11.
    for (int done = 0; done < numSamples;)
    {
        if (stepCounter < 1)
        {
            glide();
            stepCounter = kGlideInterval;
        }

        const int run = std::min (numSamples - done, stepCounter);
        for (int ch = 0; ch < numChannels && ch < 2; ++ch)
            if (enabled[(size_t) ch])
            {
                std::array<CascadeBand, kNumBands> cascade;
                const auto channel = gather (ch, channels[ch] + done, cascade);
                // The channels run one at a time, with no lanes kept, because the coefficients
                // change at every step.
                runCascades (&channel, 1, run);
            }
        stepCounter -= run;
        done += run;
    }
}

void EqSection::processPair (EqSection& a, float* channelA, EqSection& b, float* channelB, int numSamples) noexcept
{
    // Each section then glides on its own channel only, the other channel being switched off.
    if (a.gliding() || b.gliding())
    {
        float* const channels[2] = { channelA, channelB };
        a.process (channels, 2, numSamples, { true, false });
        b.process (channels, 2, numSamples, { false, true });
        return;
    }
    // Any redesign, clearState or unpaired process since the lanes were kept changes a count here,
    // so they are not reused.
    const CascadeLanes::Key key { true, &a, &b, a.changes, b.changes };
    if (!runKeptCascades (a.pairLanes, key, channelA, channelB, numSamples))
    {
        std::array<CascadeBand, kNumBands> cascades[2];
        const CascadeChannel work[2] { a.gather (0, channelA, cascades[0]), b.gather (1, channelB, cascades[1]) };
        runCascades (work, 2, numSamples, &a.pairLanes, key);
    }
    // The step counters still advance, so that a later glide keeps its steps where they would have
    // fallen.
    a.advanceIdle (numSamples);
    b.advanceIdle (numSamples);
}

bool EqSection::gliding() const noexcept
{
    return anyMoving;
}

bool EqSection::movingBands() const noexcept
{
    for (int i = 0; i < kNumBands; ++i)
        if (moving (current[(size_t) i], target[(size_t) i]))
            return true;
    return false;
}

void EqSection::advanceIdle (int numSamples) noexcept
{
    // While no band glides, the glide steps on the way would change nothing: the run went through
    // at once, and the step counter ends where stepping would have left it.
    if (numSamples <= stepCounter)
        stepCounter -= numSamples;
    else
        stepCounter = kGlideInterval - 1 - (numSamples - stepCounter - 1) % kGlideInterval;
}

CascadeChannel EqSection::gather (int channel, float* samples, std::array<CascadeBand, kNumBands>& cascade) noexcept
{
    // An inactive band is skipped and keeps its state.
    int used = 0;
    for (auto& band : bands)
        if (band.active)
            cascade[(size_t) used++] = {
                band.b0, band.b1, band.b2, band.a1, band.a2, &band.s1[(size_t) channel], &band.s2[(size_t) channel]
            };
    return { cascade.data(), used, samples };
}

void EqSection::glide() noexcept
{
    for (int i = 0; i < kNumBands; ++i)
    {
        auto& from = current[(size_t) i];
        const auto& to = target[(size_t) i];
        // A band at rest is neither stepped nor redesigned, so neither its coefficients nor
        // changes move.
        if (!moving (from, to))
            continue;

        from.logFreq += (to.logFreq - from.logFreq) * glideStep;
        from.gainDb += (to.gainDb - from.gainDb) * glideStep;
        from.logQ += (to.logQ - from.logQ) * glideStep;
        if (landed (from, to))
            from = to;
        designBand (i);
    }
    // The flag is recomputed from every band, so gliding turns false on the step that lands the
    // last one.
    anyMoving = movingBands();
}

void EqSection::designBand (int index) noexcept
{
    // Bumps changes so that any lanes kept for a pair with the old coefficients no longer match.
    ++changes;
    const auto& shape = kShapes[(size_t) index];
    const auto& at = current[(size_t) index];
    const double q = index == kVariableQBand ? std::exp (at.logQ) : (double) shape.fixedQ;
    designBiquad (bands[(size_t) index], shape.type, rate, std::exp (at.logFreq), q, at.gainDb);
}

} // namespace kelvra::dsp
