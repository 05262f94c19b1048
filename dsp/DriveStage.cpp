#include "dsp/DriveStage.h"

#include <algorithm>
#include <cmath>

namespace kelvra::dsp
{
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
} // namespace

void DriveStage::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    dcPole = dcBlockerPole (rate);
    lowCoefficient = onePole (kLowBandHz, rate);
    toneCoefficient = onePole (std::min (kToneMaxRatio * rate, kToneMaxHz), rate);
    k = (float) (1.0 - std::exp (-1.0 / (kGlideSeconds * rate)));
    snap = true;
    clearState();
}

float DriveStage::dcBlockerPole (double sampleRate) noexcept
{
    return (float) std::exp (-kTwoPi * kDcBlockerHz / sampleRate);
}

void DriveStage::setDrive (float driveKnob, bool iron) noexcept
{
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

void DriveStage::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // Evaluated by the same run-time routine as the shaper, never folded at compile time (which
    // may round differently), so that silence maps to exactly zero.
    const volatile float bias = kBias;
    const float biasOut = std::tanh (bias);

    for (int i = 0; i < numSamples; ++i)
    {
        driveGain += (driveGainTarget - driveGain) * k;
        ironAmount += (ironAmountTarget - ironAmount) * k;
        // Unity slope at the origin whatever the drive.
        const float normalise = 1.0f / (driveGain * (1.0f - biasOut * biasOut));

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float& sample = channels[ch][i];
            const float u = (std::tanh (driveGain * sample + kBias) - biasOut) * normalise;
            const float v = dcPole * blocked[(size_t) ch] + (u - shaped[(size_t) ch]);
            shaped[(size_t) ch] = u;
            blocked[(size_t) ch] = v;

            if (!ironOn)
            {
                sample = v;
                continue;
            }

            float& l = low[(size_t) ch];
            float& z = tone[(size_t) ch];
            l = l + (v - l) * lowCoefficient;
            z = z + ((std::tanh (ironAmount * l) / ironAmount - l + v) - z) * toneCoefficient;
            sample = z;
        }
    }
}

} // namespace kelvra::dsp
