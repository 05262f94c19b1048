/*
 * Scalar reference for the half-band stages. Each Stage keeps three circular histories,
 * interpolate and decimate produce one output at a time from them, and Channel chains up to two
 * stages upward and then in reverse order downward, so vector code can be compared bit for bit.
 */
#pragma once

#include "dsp/Oversampler.h"

#include <array>
#include <cstddef>
#include <vector>

namespace ostrel::test::scalar
{
using std::size_t;

// The filters as first written: one output at a time, histories kept twice over so that 16
// consecutive values can be read from any start. Every vector target must give these bits.
constexpr int kHistory = 16;
constexpr int kCentre = 8;

// Each history is stored twice over, indices 0..15 and 16..31, so data()+index can be read for 16
// values without wrapping. The indices start at 0 over zeroed arrays, meaning silence.
struct Stage
{
    std::array<float, 2 * kHistory> up {};
    std::array<float, 2 * kHistory> even {};
    std::array<float, 2 * kHistory> odd {};
    int upIndex = 0;
    int evenIndex = 0;
    int oddIndex = 0;
};

inline int push (std::array<float, 2 * kHistory>& history, int index, float value)
{
    // Advances before writing, so the newest value sits at index and index+16. Reading h[1..16]
    // from data()+index gives oldest to newest, and h[8] is the sample 8 pushes back.
    index = (index + 1) % kHistory;
    history[(size_t) index] = value;
    history[(size_t) (index + kHistory)] = value;
    return index;
}

inline void interpolate (const kelvra::dsp::HalfBandCoefficients& c, Stage& state, const float* input, float* output,
                         int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        state.upIndex = push (state.up, state.upIndex, input[i]);
        const float* h = state.up.data() + state.upIndex;
        // The sum starts at +0 and adds taps 1 to 16 in order. This is the order whose sign the
        // signed-zero test signal exposes.
        float odd = 0.0f;
        for (int k = 1; k <= kHistory; ++k)
            odd += c[(size_t) k] * h[k];
        // Doubling makes up for the zero samples implied between inputs, keeping unity gain
        // through the stage.
        output[2 * i] = 2.0f * c[0] * h[kCentre];
        output[2 * i + 1] = 2.0f * odd;
    }
}

inline void decimate (const kelvra::dsp::HalfBandCoefficients& c, Stage& state, const float* input, float* output,
                      int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        state.evenIndex = push (state.even, state.evenIndex, input[2 * i]);
        // The odd history is read before this pair's odd sample is pushed, so the sum covers the
        // 16 odd samples before it. Moving the push would shift the odd phase by one against the
        // even.
        const float* o = state.odd.data() + state.oddIndex;
        float odd = 0.0f;
        for (int k = 1; k <= kHistory; ++k)
            odd += c[(size_t) k] * o[k];
        output[i] = c[0] * state.even[(size_t) (state.evenIndex + kCentre)] + odd;
        state.oddIndex = push (state.odd, state.oddIndex, input[2 * i + 1]);
    }
}

// One channel's stages, up and down, in the order Oversampler runs them.
struct Channel
{
    std::array<Stage, 2> stages {};
    int stageCount = 0;

    std::vector<float> upsample (const kelvra::dsp::HalfBandCoefficients& c, std::vector<float> x)
    {
        for (int s = 0; s < stageCount; ++s)
        {
            std::vector<float> y (2 * x.size());
            interpolate (c, stages[(size_t) s], x.data(), y.data(), (int) x.size());
            x = std::move (y);
        }
        return x;
    }

    std::vector<float> downsample (const kelvra::dsp::HalfBandCoefficients& c, std::vector<float> x)
    {
        for (int s = stageCount - 1; s >= 0; --s)
        {
            // Halving rounds down, so an odd-length input loses its last sample. A stageCount of 0
            // returns the input unchanged in both directions.
            std::vector<float> y (x.size() / 2);
            decimate (c, stages[(size_t) s], x.data(), y.data(), (int) y.size());
            x = std::move (y);
        }
        return x;
    }
};
} // namespace ostrel::test::scalar
