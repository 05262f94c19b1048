#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

// Signal makers and level measurements shared by the signal-path tests.
namespace kelvra::dsp::test
{

inline constexpr double kPi = 3.14159265358979323846;

inline std::vector<float> sine (double frequencyHz, double rate, float amplitude, int count)
{
    std::vector<float> out ((size_t) count);
    for (int i = 0; i < count; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * kPi * frequencyHz * i / rate);
    return out;
}

inline std::vector<float> noise (float amplitude, int count, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> out ((size_t) count);
    for (auto& x : out)
        x = uniform (generator);
    return out;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

inline double toDb (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

// Largest sample-to-sample change in [from, to): a click shows as a step bigger than the
// signal's own.
inline float maxStep (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = from + 1; i < to; ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}

// Whether two renders hold the same samples to the bit.
inline bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

} // namespace kelvra::dsp::test
