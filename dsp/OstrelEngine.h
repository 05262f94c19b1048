#pragma once

#include "dsp/DriveStage.h"
#include "dsp/EngineSettings.h"
#include "dsp/EqSection.h"
#include "dsp/Oversampler.h"

#include <array>
#include <cstdint>
#include <vector>

// The real-time signal path, run in place on the first one or two channels of the main bus:
// channel-mode change fade, M/S encoding, upsampling, the equaliser with its on/off crossfade,
// saturation, downsampling, auto gain, output gain, delta listen, M/S decoding, the bypass and
// mode-change mix with the latency-aligned dry signal, and clip detection.
// Audio thread: process allocates, locks and waits for nothing; every buffer is sized in prepare.
struct OstrelEngine
{
    static constexpr int kMaxLatency = 24;       // samples, at 4x
    static constexpr int kDecisionInterval = 16; // samples between auto-gain decisions
    using BandSettings = kelvra::dsp::BandSettings;
    using Settings = kelvra::dsp::Settings;
    using EqSection = kelvra::dsp::EqSection;
    using Oversampler = kelvra::dsp::Oversampler;
    using DriveStage = kelvra::dsp::DriveStage;

    // Called while audio is stopped; allocates. maximumBlock is at least 1.
    void prepare (double sampleRate, int maximumBlock, const Settings& initial);
    // Switches the factor (1, 2 or 4) and redesigns everything at the new rate, unsmoothed.
    void setOversampling (int requestedFactor) noexcept;
    // A block longer than the prepared maximum is run as consecutive chunks of at most that size.
    // Non-finite input samples are replaced by silence and absurd ones limited, in the channels
    // themselves, before anything reads them.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;
    // Forgets the signal: filter, oversampler, delay and drive state, the level measures and the
    // auto gain (back to unity, warm-up restarted), as after prepare. Settings and the smoothing
    // that follows them are kept. Audio thread: allocates nothing.
    void reset() noexcept;

    // Base-rate samples the processed signal lags the input: 0, 16 or 24.
    int latencySamples() const noexcept { return oversampler.latency(); }
    int factor() const noexcept { return oversampler.factor; }

    Settings settings; // copied in by the processor every block
    EqSection eqA;
    EqSection eqB;
    DriveStage drive;
    float inputRms = 0.0f; // of the last block's input, all channels
    bool clipFlag = false; // stays set until the processor clears it

private:
    using Buffers = std::array<std::vector<float>, 2>;

    // Runs one chunk of at most the maximum block; returns the sum of its input's squares.
    double processChunk (float* const* channels, int numChannels, int numSamples) noexcept;
    void applyEqualisers (float* const* oversampled, int numChannels, int count, bool dual) noexcept;
    void runEqualisers (float* const* oversampled, int numChannels, int count, bool dual) noexcept;
    void outputStage (float* const* channels, int numChannels, int numSamples, bool midSide,
                      int requestedMode) noexcept;
    float autoGainTarget (double powerIn, double powerOut, float gainNow) const noexcept;
    // The level averages and the auto gain over a chunk, into gainRun.
    void followLevels (const Buffers& measured, int numChannels, int n, bool midSide) noexcept;

    using GlidePowers = std::array<float, kDecisionInterval + 1>; // (1 - k)^j, j = 0 to 16

    // A one-pole smoother x += (target - x) k worked out in closed form, target + (anchor -
    // target) (1 - k)^j, j samples after its anchor: no sample waits for the one before. The
    // anchor moves up every 16 samples and whenever the target moves; once it reaches the target,
    // the value stands exactly on it.
    struct Glide
    {
        float value = 1.0f;
        float anchor = 1.0f;
        float anchorTarget = 1.0f;
        int steps = 0; // since the anchor
        void fill (float* out, int n, float target, const GlidePowers& powers) noexcept;
    };

    double sampleRate = 48000.0;
    int maximumBlock = 512;
    Oversampler oversampler;
    Buffers work;         // encoded signal at the base rate; later the downsampled result
    Buffers dry;          // the chunk's input
    Buffers preEq;        // oversampled signal before the equaliser, for its crossfade
    Buffers dryWithoutDc; // the chunk's input through the auto gain's DC blocker
    Buffers dryAligned;   // the chunk's input delayed by the latency
    // Per sample of the chunk: the auto gain, the output gain and the dry mix.
    std::vector<float> gainRun, outputGainRun, mixRun;
    // Per sample of the chunk: the mean input and output power.
    std::vector<double> powerInRun, powerOutRun;
    std::array<std::array<float, kMaxLatency>, 2> dryTail {}; // the last input samples

    float outputCoefficient = 0.0f;
    float bypassStep = 0.0f;
    float powerCoefficient = 0.0f;
    float gainSlowCoefficient = 0.0f;
    float gainFastCoefficient = 0.0f;
    int warmUpCount = 0;
    float maxAutoGain = 1.0f;
    // After warming up, the level averages take each decision interval at once: their decay over
    // it and the weight of each of its samples.
    double intervalDecay = 1.0;
    std::array<double, kDecisionInterval> intervalWeights {}; // by place, sample 16 at place 0
    GlidePowers gainPowers {};                                // of the slow auto-gain coefficient
    GlidePowers outputPowers {};                              // of the output gain's smoothing
    bool levelsSettled = false; // warmed up and past a decision: closed forms from here on
    int warmUpLength = 0;

    float bypassMix = 0.0f;  // 0 processed, 1 dry
    float eqMix = 1.0f;      // 0 equaliser out, 1 in
    float gain = 1.0f;       // auto gain, linear
    float gainAnchor = 1.0f; // where the gain stood when its target was decided
    float gainTarget = 1.0f;
    // Averaged, per channel; double, so that even the largest input the engine lets through
    // cannot overflow them.
    double inputPower = 0.0;
    double outputPower = 0.0;
    // Settled, the averages stand at the last decision; these gather the weighted powers since.
    double inputPowerSum = 0.0;
    double outputPowerSum = 0.0;
    // The auto gain's input measure goes through a DC blocker like the drive stage's, at the base
    // rate; it runs whatever the stage, so that switching stage does not make the measure jump.
    float inputDcPole = 0.0f;
    std::array<float, 2> inputDcHistory {};       // last input
    std::array<float, 2> inputDcStep {};          // last input minus the one before
    std::array<float, 2> inputDcBlocked {};       // last output
    std::array<float, 2> inputDcBlockedBefore {}; // the output before it
    Glide outputGlide;
    float outputDbGiven = 0.0f;
    float outputTarget = 1.0f;       // the output knob's gain
    std::uint32_t sampleCounter = 0; // only its low bits matter
    int channelMode = 0;             // mode in force
    int modeHold = 0;                // samples still to hold dry after a mode change
    float modeFade = 0.0f;           // 0 processed, 1 dry
};
