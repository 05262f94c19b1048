#include "dsp/DriveStage.h"
#include "dsp/VectorTanh.h"

#include <algorithm>
#include <cmath>

// The two vector passes (shaper, IRON saturation) are compiled once per instruction set below and
// chosen at run time; the recurrences between them are plain code further down.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/DriveStage.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "dsp/VectorTanh-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kelvra::dsp::HWY_NAMESPACE
{
namespace drive_detail
{
// A value that is either the same for the whole piece or given per sample.
template <bool kPerSample, class D>
HWY_INLINE hn::Vec<D> At (D d, const float* run, float steady, int i)
{
    if constexpr (kPerSample)
        return hn::LoadU (d, run + i);
    else
        return hn::Set (d, steady);
}

// x = (tanh(gain x + bias) - biasOut) * normalise, in this order of operations.
template <bool kPerSample, class D>
HWY_INLINE void ShapeAt (D d, float* x, int i, const float* gains, const float* normalises, float gain, float normalise,
                         float bias, float biasOut)
{
    const auto in = hn::LoadU (d, x + i);
    const auto driven = hn::Add (hn::Mul (At<kPerSample> (d, gains, gain, i), in), hn::Set (d, bias));
    const auto out =
        hn::Mul (hn::Sub (Tanh (d, driven), hn::Set (d, biasOut)), At<kPerSample> (d, normalises, normalise, i));
    hn::StoreU (out, d, x + i);
}

// l = tanh(amount l) / amount - l, in this order of operations.
template <bool kPerSample, class D>
HWY_INLINE void IronExcessAt (D d, float* l, int i, const float* amounts, float amount)
{
    const auto level = hn::LoadU (d, l + i);
    const auto a = At<kPerSample> (d, amounts, amount, i);
    hn::StoreU (hn::Sub (hn::Div (Tanh (d, hn::Mul (a, level)), a), level), d, l + i);
}

// Whole vectors first, then the rest one lane at a time through the same code, so that a
// sample's bits do not depend on where it falls in the block.
template <bool kPerSample>
void ShapeRun (float* x, int count, const float* gains, const float* normalises, float gain, float normalise,
               float bias, float biasOut)
{
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 1> d1;
    const auto lanes = (int) hn::Lanes (d);
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        ShapeAt<kPerSample> (d, x, i, gains, normalises, gain, normalise, bias, biasOut);
    for (; i < count; ++i)
        ShapeAt<kPerSample> (d1, x, i, gains, normalises, gain, normalise, bias, biasOut);
}

template <bool kPerSample>
void IronExcessRun (float* l, int count, const float* amounts, float amount)
{
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 1> d1;
    const auto lanes = (int) hn::Lanes (d);
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        IronExcessAt<kPerSample> (d, l, i, amounts, amount);
    for (; i < count; ++i)
        IronExcessAt<kPerSample> (d1, l, i, amounts, amount);
}
} // namespace drive_detail

// gains and normalises per sample, or null for the steady gain and normalise.
void ShapeBlock (float* x, int count, const float* gains, const float* normalises, float gain, float normalise,
                 float bias, float biasOut)
{
    if (gains != nullptr)
        drive_detail::ShapeRun<true> (x, count, gains, normalises, gain, normalise, bias, biasOut);
    else
        drive_detail::ShapeRun<false> (x, count, nullptr, nullptr, gain, normalise, bias, biasOut);
}

// amounts per sample, or null for the steady amount.
void IronExcessBlock (float* l, int count, const float* amounts, float amount)
{
    if (amounts != nullptr)
        drive_detail::IronExcessRun<true> (l, count, amounts, amount);
    else
        drive_detail::IronExcessRun<false> (l, count, nullptr, amount);
}

} // namespace kelvra::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelvra::dsp
{
HWY_EXPORT (ShapeBlock);
HWY_EXPORT (IronExcessBlock);

namespace
{
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
constexpr double kDcBlockerHz = 4.0;
constexpr double kLowBandHz = 110.0;
constexpr double kToneMaxHz = 28000.0;
constexpr double kToneMaxRatio = 0.45; // of the oversampled rate
constexpr double kGlideSeconds = 0.025;

// The bias makes the shaper asymmetric, and so adds even harmonics.
constexpr float kBias = 0.12f;
// Drive gain spans -20 dB at knob 0 to +14 dB at knob 10.
constexpr float kDriveRangeDb = 34.0f;
constexpr float kDriveFloorDb = -20.0f;
constexpr float kIronMin = 0.8f;
constexpr float kIronRange = 3.2f;

float onePole (double frequencyHz, double rate) noexcept
{
    return (float) (1.0 - std::exp (-kTwoPi * frequencyHz / rate));
}

// The recurrences run sample by sample, and each sample waits for the one before; the channels
// are interleaved in one loop so that their chains overlap in the processor.
template <int kChannels>
void runDcBlocker (float* const* x, int count, float pole, std::array<float, 2>& shaped,
                   std::array<float, 2>& blocked) noexcept
{
    float* data[kChannels];
    float s[kChannels];
    float b[kChannels];
    for (int c = 0; c < kChannels; ++c)
    {
        data[c] = x[c];
        s[c] = shaped[(size_t) c];
        b[c] = blocked[(size_t) c];
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < kChannels; ++c)
        {
            const float u = data[c][i];
            const float v = pole * b[c] + (u - s[c]);
            s[c] = u;
            b[c] = v;
            data[c][i] = v;
        }
    for (int c = 0; c < kChannels; ++c)
    {
        shaped[(size_t) c] = s[c];
        blocked[(size_t) c] = b[c];
    }
}

// IRON's three recurrences over two pieces at once: the DC blocker and the low band over the
// current piece, and the output low-pass over the previous one, whose saturation excess is ready
// by then. Each chain waits on its own previous sample; run side by side they overlap instead of
// following each other.
struct IronPass
{
    float* current[2] {};  // shaped samples in, blocked samples out
    float* lowOut[2] {};   // the current piece's low band
    int count = 0;         // samples of the current piece
    float* previous[2] {}; // the previous piece: blocked samples in, the stage's output out
    const float* excess[2] {};
    int previousCount = 0; // 0 when no piece waits for its low-pass
};

template <int kChannels>
void runIronRecurrences (const IronPass& p, float pole, float lowCoefficient, float toneCoefficient,
                         DriveStage& state) noexcept
{
    float s[kChannels];
    float b[kChannels];
    float l[kChannels];
    float z[kChannels];
    for (size_t c = 0; c < (size_t) kChannels; ++c)
    {
        s[c] = state.shaped[c];
        b[c] = state.blocked[c];
        l[c] = state.low[c];
        z[c] = state.tone[c];
    }

    const auto blockAndLow = [&] (int c, int i)
    {
        const float u = p.current[c][i];
        const float v = pole * b[c] + (u - s[c]);
        s[c] = u;
        b[c] = v;
        p.current[c][i] = v;
        l[c] = l[c] + (v - l[c]) * lowCoefficient;
        p.lowOut[c][i] = l[c];
    };
    const auto toneAt = [&] (int c, int i)
    {
        z[c] = z[c] + ((p.excess[c][i] + p.previous[c][i]) - z[c]) * toneCoefficient;
        p.previous[c][i] = z[c];
    };

    const int both = std::min (p.count, p.previousCount);
    for (int i = 0; i < both; ++i)
        for (int c = 0; c < kChannels; ++c)
        {
            blockAndLow (c, i);
            toneAt (c, i);
        }
    for (int i = both; i < p.count; ++i)
        for (int c = 0; c < kChannels; ++c)
            blockAndLow (c, i);
    for (int i = both; i < p.previousCount; ++i)
        for (int c = 0; c < kChannels; ++c)
            toneAt (c, i);

    for (size_t c = 0; c < (size_t) kChannels; ++c)
    {
        state.shaped[c] = s[c];
        state.blocked[c] = b[c];
        state.low[c] = l[c];
        state.tone[c] = z[c];
    }
}
} // namespace

void DriveStage::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    dcPole = dcBlockerPole (rate);
    lowCoefficient = onePole (kLowBandHz, rate);
    toneCoefficient = onePole (std::min (kToneMaxRatio * rate, kToneMaxHz), rate);
    k = (float) (1.0 - std::exp (-1.0 / (kGlideSeconds * rate)));
    // The bias term goes through the very routine the shaper's lanes use, so that silence maps to
    // exactly zero.
    biasOut = vectorTanh (kBias);
    snap = true;
    clearState();
}

float DriveStage::dcBlockerPole (double sampleRate) noexcept
{
    return (float) std::exp (-kTwoPi * kDcBlockerHz / sampleRate);
}

void DriveStage::setDrive (float driveKnob, bool iron) noexcept
{
    // Handed over every block; the same knob again changes nothing.
    if (!snap && driveKnob == givenKnob && iron == ironOn)
        return;
    givenKnob = driveKnob;
    const float x = std::clamp (driveKnob, 0.0f, 10.0f) / 10.0f;
    driveGainTarget = std::pow (10.0f, (kDriveRangeDb * x + kDriveFloorDb) / 20.0f);
    ironAmountTarget = kIronMin + kIronRange * x;
    ironOn = iron;
    if (snap)
    {
        driveGain = driveGainTarget;
        ironAmount = ironAmountTarget;
        snap = false;
    }
}

void DriveStage::clearState() noexcept
{
    shaped = {};
    blocked = {};
    low = {};
    tone = {};
}

bool DriveStage::glide (int count) noexcept
{
    if (driveGain + (driveGainTarget - driveGain) * k == driveGain &&
        ironAmount + (ironAmountTarget - ironAmount) * k == ironAmount)
        return false;

    for (int i = 0; i < count; ++i)
    {
        driveGain += (driveGainTarget - driveGain) * k;
        ironAmount += (ironAmountTarget - ironAmount) * k;
        gainRun[(size_t) i] = driveGain;
        // Unity slope at the origin whatever the drive.
        normaliseRun[(size_t) i] = 1.0f / (driveGain * (1.0f - biasOut * biasOut));
        ironRun[(size_t) i] = ironAmount;
    }
    return true;
}

void DriveStage::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const int count = std::min (numChannels, 2);

    IronPass iron;
    const auto runIron = [&]
    {
        if (count == 2)
            runIronRecurrences<2> (iron, dcPole, lowCoefficient, toneCoefficient, *this);
        else if (count == 1)
            runIronRecurrences<1> (iron, dcPole, lowCoefficient, toneCoefficient, *this);
    };

    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        float* piece[2] = { count > 0 ? channels[0] + start : nullptr, count > 1 ? channels[1] + start : nullptr };

        const bool gliding = glide (n);
        const float normalise = 1.0f / (driveGain * (1.0f - biasOut * biasOut));
        for (int c = 0; c < count; ++c)
            HWY_DYNAMIC_DISPATCH (ShapeBlock)
        (piece[c], n, gliding ? gainRun.data() : nullptr, gliding ? normaliseRun.data() : nullptr, driveGain, normalise,
         kBias, biasOut);

        if (!ironOn)
        {
            if (count == 2)
                runDcBlocker<2> (piece, n, dcPole, shaped, blocked);
            else if (count == 1)
                runDcBlocker<1> (piece, n, dcPole, shaped, blocked);
            continue;
        }

        // The saturation excess needs the whole piece's low band first, so each piece's low-pass
        // runs with the next piece's recurrences, and the last one's after the loop.
        auto& lows = lowRuns[(size_t) (start / kChunk % 2)];
        iron.current[0] = piece[0];
        iron.current[1] = piece[1];
        iron.lowOut[0] = lows[0].data();
        iron.lowOut[1] = lows[1].data();
        iron.count = n;
        runIron();

        for (int c = 0; c < count; ++c)
            HWY_DYNAMIC_DISPATCH (IronExcessBlock)
        (lows[(size_t) c].data(), n, gliding ? ironRun.data() : nullptr, ironAmount);
        iron.previous[0] = piece[0];
        iron.previous[1] = piece[1];
        iron.excess[0] = lows[0].data();
        iron.excess[1] = lows[1].data();
        iron.previousCount = n;
    }

    if (iron.previousCount > 0)
    {
        iron.count = 0;
        runIron();
    }
}

} // namespace kelvra::dsp
#endif // HWY_ONCE
