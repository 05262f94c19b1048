#pragma once

#include "dsp/EngineSettings.h"
#include "dsp/EqCascade.h"

#include <array>

namespace kelvra::dsp
{

enum class BiquadType
{
    peak = 0,
    lowShelf = 1,
    highShelf = 2
};

// One equaliser band: coefficients normalised so that a0 = 1, transposed direct form II state per
// channel. An inactive band is skipped and keeps its state untouched.
struct Biquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    std::array<double, 2> s1 {};
    std::array<double, 2> s2 {};
    bool active = false;
};

/** Designs one band by the bilinear transform (frequency pre-warped), all arithmetic in double.

    With A = 10^(gainDb / 40) and s normalised to the band frequency, the analog prototypes are
      peak:       H(s) = (s^2 + s (A / Q) + 1) / (s^2 + s / (A Q) + 1)
      low shelf:  H(s) = A (s^2 + s sqrt(A) / Q + A) / (A s^2 + s sqrt(A) / Q + 1)
      high shelf: H(s) = A (A s^2 + s sqrt(A) / Q + 1) / (s^2 + s sqrt(A) / Q + A)
    where for the shelves 1 / Q = sqrt((A + 1 / A) (1 / slope - 1) + 2).

    rate in Hz; frequencyHz clamped to 10 Hz .. 0.45 rate; qOrSlope is Q (not bandwidth) for a
    peak and the shelf slope for a shelf; gainDb in dB. A gain within 0.001 dB of 0 leaves the band
    inactive and pass-through. */
void designBiquad (Biquad& band, BiquadType type, double rate, double frequencyHz, double qOrSlope,
                   double gainDb) noexcept;

// Eight-band equaliser for up to two channels, gliding each band towards its target with a 25 ms
// time constant in the log-frequency, decibel and log-Q domain. Audio thread: process allocates,
// locks and waits for nothing.
struct EqSection
{
    static constexpr int kNumBands = 8;

    // Where a band stands: ln of its frequency in Hz, its gain in dB and ln of its Q (0 for the
    // bands whose Q or slope is fixed). Targets come from single-precision values, widened; the
    // glide runs in double because at high section rates its last steps before landing are
    // smaller than half a single-precision step of ln f, which would leave a band short of its
    // target and redesigned every glide step for ever.
    struct Point
    {
        double logFreq = 0.0;
        double gainDb = 0.0;
        double logQ = 0.0;
    };

    // Clears the filter state and makes the next setTargets jump straight to its targets.
    void prepare (double sampleRate) noexcept;
    // Every band pass-through and inactive, states zero.
    void resetBands() noexcept;
    void clearState() noexcept;
    void setTargets (const BandSettings& bandSettings) noexcept;
    // Filters the enabled channels in place, gliding as it goes.
    void process (float* const* channels, int numChannels, int numSamples, std::array<bool, 2> enabled) noexcept;
    // a on its channel 0 and b on its channel 1 (the two sets of L/R and M/S), run together while
    // neither glides.
    static void processPair (EqSection& a, float* channelA, EqSection& b, float* channelB, int numSamples) noexcept;
    // Whether any band is still on its way to its target.
    bool gliding() const noexcept;

    double rate = 96000.0;
    float k = 1.0f; // one-pole glide coefficient per sample
    // 1 - (1 - k)^16: sixteen one-pole steps taken at once, in double like the points it moves.
    double glideStep = 1.0;
    bool snap = true;
    int stepCounter = 0; // samples left before the next glide step
    std::array<Biquad, kNumBands> bands {};
    std::array<Point, kNumBands> current {};
    std::array<Point, kNumBands> target {};
    BandSettings given {};  // the settings the targets came from
    bool anyMoving = false; // whether a band is on its way, as of the last setTargets or glide step
    // Counts every change to the bands' coefficients, and to their states other than by a pair.
    unsigned changes = 0;
    // The lanes of the last run as the first of a pair (processPair).
    CascadeLanes pairLanes;

private:
    void glide() noexcept;
    bool movingBands() const noexcept;
    void designBand (int index) noexcept;
    void advanceIdle (int numSamples) noexcept;
    CascadeChannel gather (int channel, float* samples, std::array<CascadeBand, kNumBands>& cascade) noexcept;
};

} // namespace kelvra::dsp
