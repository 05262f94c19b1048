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

// The lanes a run of two channels lays out before its first step, kept by the caller for the next
// run over the same bands: coefficients, and the states as the run left them. The caller names
// the bands with a key that changes whenever their coefficients, or their states other than by
// such a run, could have.
struct CascadeLanes
{
    // Whose lanes they are: the keeping section (a copy of it keeps state pointers into the
    // original, so it must not match), its partner, and how often each has changed.
    struct Key
    {
        bool valid = false;
        const void* owner = nullptr;
        const void* partner = nullptr;
        unsigned ownerChanges = 0;
        unsigned partnerChanges = 0;
        bool operator== (const Key& other) const noexcept
        {
            return valid == other.valid && owner == other.owner && partner == other.partner &&
                   ownerChanges == other.ownerChanges && partnerChanges == other.partnerChanges;
        }
    };

    static constexpr int kMaxLanes = 8;
    // Per group: b0, b1, b2, a1, a2, s1, s2, and 1 where a lane holds a band.
    alignas (64) double lanes[kMaxCascadeBands][8][kMaxLanes];
    // Per group and lane, where the states go back to (none for a lane without a band).
    double* states[kMaxCascadeBands][2][kMaxLanes] {};
    Key key;
    int width = 0; // lanes of the vector target that laid them out
    int groups = 0;
};

/** Runs each channel's bands in order over its samples in place, in double from the first band to
    the last, the result rounded to single precision once. The bands run side by side in vector
    lanes as a wavefront (band k on sample n beside band k + 1 on sample n - 1), their states in
    registers for the whole run, and the channels' wavefronts step together so that their
    arithmetic overlaps. Every vector target gives the same bits. numChannels 1 or 2. With two
    channels and somewhere to keep them, the lanes are kept under the key for runKeptCascades.
    Audio thread: allocates nothing. */
void runCascades (const CascadeChannel* channels, int numChannels, int numSamples, CascadeLanes* kept = nullptr,
                  const CascadeLanes::Key& key = {}) noexcept;

// Runs two channels on what was kept under this key by their last run together, without laying
// out any band again; false, having run nothing, when nothing under this key was kept.
bool runKeptCascades (CascadeLanes& kept, const CascadeLanes::Key& key, float* left, float* right,
                      int numSamples) noexcept;

} // namespace kelvra::dsp
