#pragma once

#include <array>

namespace kelvra::dsp
{

// Saturation at the oversampled rate: a biased tanh shaper normalised to unity small-signal
// gain, a 4 Hz DC blocker, and for IRON the saturation excess of a 110 Hz low band added back
// under a final one-pole low-pass. The drive knob sets how hard the shaper is driven, not the
// level. Single precision throughout; the tanh is our own vector routine (VectorTanh.h), so the
// output has the same bits on every processor. Audio thread: process allocates nothing.
struct DriveStage
{
    // Coefficients for the oversampled rate in Hz; clears the state and makes the next setDrive
    // jump straight to its targets.
    void prepare (double sampleRate) noexcept;
    // driveKnob 0 to 10; iron switches on the low-band saturation and the output low-pass.
    void setDrive (float driveKnob, bool iron) noexcept;
    // The eight per-channel filter values to 0; the drive glide is left alone.
    void clearState() noexcept;
    // One or two channels, in place, any length.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;
    // Pole of the 4 Hz DC blocker at a rate in Hz; the engine's auto gain measures its input
    // through a blocker of the same form, so that the DC removed here is not counted as lost level.
    static float dcBlockerPole (double sampleRate) noexcept;

    // Samples per pass: process works through a block in pieces of this size, each in a few passes
    // (the shaper, the recurrences, the IRON saturation) that use the scratch below.
    static constexpr int kChunk = 256;

    double rate = 96000.0;
    float dcPole = 0.999f;
    float lowCoefficient = 0.01f; // 110 Hz one-pole of the IRON low band
    float toneCoefficient = 1.0f; // IRON output low-pass, at 0.45 of the rate but at most 28 kHz
    float k = 1.0f;               // 25 ms glide per sample
    float biasOut = 0.0f;         // the shaper's output for silence, before it is taken off
    float driveGain = 1.0f;       // linear gain into the shaper
    float driveGainTarget = 1.0f;
    float ironAmount = 1.0f; // how hard the low band is saturated
    float ironAmountTarget = 1.0f;
    bool ironOn = false;
    float givenKnob = 0.0f; // the drive knob the targets came from
    bool snap = true;
    std::array<float, 2> shaped {};  // last shaper output, the DC blocker's input history
    std::array<float, 2> blocked {}; // last DC blocker output
    std::array<float, 2> low {};
    std::array<float, 2> tone {};

private:
    // Advances the drive and iron glides by count samples; while either still moves, writes the
    // per-sample values into the runs below and returns true. Once an update leaves a value as it
    // was, it stays so (the same update follows), and the glide costs nothing more.
    bool glide (int count) noexcept;

    // Scratch for one piece, so that process needs no memory of its own at any block size.
    std::array<float, kChunk> gainRun {};      // drive gain per sample while it glides
    std::array<float, kChunk> normaliseRun {}; // and the matching normalisation
    std::array<float, kChunk> ironRun {};      // iron amount per sample while it glides
    // Per channel the low band, then its saturation excess, for two pieces: the one in hand and
    // the one whose IRON output low-pass is still to run.
    std::array<std::array<std::array<float, kChunk>, 2>, 2> lowRuns {};
};

} // namespace kelvra::dsp
