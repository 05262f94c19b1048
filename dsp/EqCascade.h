#pragma once

namespace kelvra::dsp
{

// One band of a channel's cascade: normalised coefficients and that channel's transposed direct
// form II state, which the cascade reads and writes back.
struct CascadeBand
{
    double b0, b1, b2, a1, a2;
    double* s1;
    double* s2;
};

// The bands one channel runs, in order, and its samples.
struct CascadeChannel
{
    const CascadeBand* bands;
    int count; // 0 to kMaxCascadeBands
    float* samples;
};

constexpr int kMaxCascadeBands = 8;

/** Runs each channel's bands in order over its samples in place, in double from the first band to
    the last, the result rounded to single precision once. The bands run side by side in vector lanes as a wavefront
   (band k on sample n beside band k + 1 on sample n - 1), their states in registers for the whole run, and the
   channels' wavefronts step together so that their arithmetic overlaps. Every vector target gives the same bits.
   numChannels 1 or 2. Audio thread: allocates nothing. */
void runCascades (const CascadeChannel* channels, int numChannels, int numSamples) noexcept;

} // namespace kelvra::dsp
