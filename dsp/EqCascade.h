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

// The coefficient lanes a run of two channels lays out before its first step, kept by the caller
// for the next run over the same bands. The caller names the bands with a key that changes
// whenever any of their coefficients could have.
struct CascadeLanes
{
    struct Key
    {
        bool valid = false;
        const void* owner = nullptr;
        const void* partner = nullptr;
        unsigned ownerDesigns = 0;
        unsigned partnerDesigns = 0;
        bool operator== (const Key& other) const noexcept
        {
            return valid == other.valid && owner == other.owner && partner == other.partner &&
                   ownerDesigns == other.ownerDesigns && partnerDesigns == other.partnerDesigns;
        }
    };

    static constexpr int kMaxLanes = 8;
    alignas (64) double coefficients[kMaxCascadeBands][6][kMaxLanes]; // per group: b0 b1 b2 a1 a2, band or not
    Key key;
    int lanes = 0;
    int groups = 0;
};

/** Runs each channel's bands in order over its samples in place, in double from the first band to
    the last, the result rounded to single precision once. The bands run side by side in vector lanes as a wavefront
   (band k on sample n beside band k + 1 on sample n - 1), their states in registers for the whole run, and the
   channels' wavefronts step together so that their arithmetic overlaps. Every vector target gives the same bits.
   numChannels 1 or 2. Audio thread: allocates nothing. */
void runCascades (const CascadeChannel* channels, int numChannels, int numSamples, CascadeLanes* kept = nullptr,
                  const CascadeLanes::Key& key = {}) noexcept;

} // namespace kelvra::dsp
