#pragma once

#include <array>
#include <vector>

namespace kelvra::dsp
{

// The non-zero taps of the 33-tap half-band filter: [0] is the centre tap, [1] to [16] the odd
// taps from position -15 to +15. The even taps other than the centre are zero and not stored.
using HalfBandCoefficients = std::array<float, 17>;

/** Designs the half-band low-pass shared by the interpolator and the decimator: the ideal
    half-band response h(i) = sin(pi i / 2) / (pi i), h(0) = 0.5, for i = -16 .. 16, under a Kaiser
    window with beta 8, scaled to unity gain at DC. The cut-off is a quarter of the oversampled
    rate (-6 dB there); computed in double, stored in single precision. */
HalfBandCoefficients designHalfBandFir() noexcept;

// Cascade of identical half-band stages, each up by 2 on the way in and down by 2 on the way
// out, run in polyphase form. Its fixed delay is the latency the plug-in reports. Audio thread:
// upsample and downsample allocate nothing. The filters run on the best vector unit the processor
// has and give the same bits on every one: each output sums its taps in the same order.
struct Oversampler
{
    static constexpr int kMaxStages = 2;
    static constexpr int kMaxChannels = 2;
    static constexpr int kHistory = 16; // input samples each polyphase branch remembers

    // Each branch keeps a line: its last kHistory inputs, oldest first, then room for a block.
    // A block is appended behind the history, so the filter reads any output's taps as
    // consecutive samples and runs several outputs side by side in vector lanes; afterwards the
    // block's last kHistory inputs move to the front. Sized in prepare.
    struct StageState
    {
        std::vector<float> up;   // the interpolator's input
        std::vector<float> even; // the decimator's even-phase input
        std::vector<float> odd;  // the decimator's odd-phase input
    };

    // Designs the filter and sizes the stage buffers and lines for maximumBlock base-rate samples.
    void prepare (int maximumBlock);
    void reset() noexcept;
    // 4 for 4 or more, 2 for 2 or 3, else 1; restarts the filters from silence.
    void setFactor (int requested) noexcept;
    // Delay of an up and down round trip, in base-rate samples: 0, 16 or 24.
    int latency() const noexcept;

    // Returns the channel's buffer of numSamples x factor oversampled samples.
    float* upsample (const float* input, int numSamples, int channel) noexcept;
    // numSamples counts base-rate samples, the length of output.
    void downsample (const float* oversampled, float* output, int numSamples, int channel) noexcept;

    HalfBandCoefficients coefficients {};
    std::array<std::array<StageState, kMaxChannels>, kMaxStages> states {};
    // Output of stage s while upsampling, sized maximumBlock x 2^(s + 1).
    std::array<std::array<std::vector<float>, kMaxChannels>, kMaxStages> buffers;
    int factor = 1;
    int stageCount = 0;
};

} // namespace kelvra::dsp
