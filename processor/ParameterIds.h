#pragma once

#include <array>
#include <cstddef>

// The fixed parameter ids, free of framework types so that host-side tools can name parameters
// the way the plug-in does.
namespace kelvra
{
constexpr int kNumBandParams = 16;
constexpr int kNumParams = 41;

// The ids are what hosts automate, what the host state and preset files store and what MIDI
// learn binds: they never change once released. Layout order: set A, the globals, set B.
inline constexpr std::array<const char*, kNumBandParams> bandParamIdsA {
    "lowFreq", "lowBoost", "lowAtten", "highFreq", "highBw", "highBoost", "highAtten", "highAttSel",
    "lmFreq",  "lmPeak",   "dipFreq",  "dip",      "hmFreq", "hmPeak",    "airFreq",   "air"
};

inline constexpr std::array<const char*, kNumBandParams> bandParamIdsB {
    "lowFreq2", "lowBoost2", "lowAtten2", "highFreq2", "highBw2", "highBoost2", "highAtten2", "highAttSel2",
    "lmFreq2",  "lmPeak2",   "dipFreq2",  "dip2",      "hmFreq2", "hmPeak2",    "airFreq2",   "air2"
};

inline constexpr std::array<const char*, kNumParams> paramIds {
    "lowFreq",    "lowBoost", "lowAtten",   "highFreq",   "highBw",      "highBoost", "highAtten",
    "highAttSel", "lmFreq",   "lmPeak",     "dipFreq",    "dip",         "hmFreq",    "hmPeak",
    "airFreq",    "air",      "drive",      "output",     "stage",       "chan",      "autogain",
    "eqin",       "bypass",   "os",         "delta",      "lowFreq2",    "lowBoost2", "lowAtten2",
    "highFreq2",  "highBw2",  "highBoost2", "highAtten2", "highAttSel2", "lmFreq2",   "lmPeak2",
    "dipFreq2",   "dip2",     "hmFreq2",    "hmPeak2",    "airFreq2",    "air2"
};

// Where an id stands in paramIds (paramIds.size() when it is none), worked out by the compiler
// where the id is known, so that the audio path looks nothing up by name.
constexpr std::size_t paramIndex (const char* id) noexcept
{
    for (std::size_t i = 0; i < paramIds.size(); ++i)
    {
        const char* a = paramIds[i];
        const char* b = id;
        while (*a != '\0' && *a == *b)
        {
            ++a;
            ++b;
        }
        if (*a == *b)
            return i;
    }
    return paramIds.size();
}

template <std::size_t N>
constexpr std::array<std::size_t, N> paramIndices (const std::array<const char*, N>& ids) noexcept
{
    std::array<std::size_t, N> indices {};
    for (std::size_t i = 0; i < N; ++i)
        indices[i] = paramIndex (ids[i]);
    return indices;
}
} // namespace kelvra
