#include "dsp/Oversampler.h"

#include <algorithm>
#include <cmath>

namespace kelvra::dsp
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kHalfLength = 16; // taps either side of the centre
constexpr double kKaiserBeta = 8.0;
constexpr int kBesselTerms = 30;
constexpr int kCentre = 8;        // history offset of the sample that lines up with the centre tap
constexpr int kStageLatency = 32; // base-rate samples an up and down pair of stage k delays, times 2^k

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double y) noexcept
{
    double sum = 0.0;
    double term = 1.0; // (y / 2)^k / k!
    for (int k = 0; k < kBesselTerms; ++k)
    {
        sum += term * term;
        term *= (y / 2.0) / (k + 1);
    }
    return sum;
}

int push (std::array<float, 2 * Oversampler::kHistory>& history, int index, float value) noexcept
{
    index = (index + 1) % Oversampler::kHistory;
    history[(size_t) index] = value;
    history[(size_t) (index + Oversampler::kHistory)] = value;
    return index;
}

void interpolate (const HalfBandCoefficients& c, Oversampler::StageState& state, const float* input, float* output,
                  int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        state.upIndex = push (state.up, state.upIndex, input[i]);
        // h[m], m = 1 .. 16, runs from the oldest kept sample to the newest.
        const float* h = state.up.data() + state.upIndex;

        float odd = 0.0f;
        for (int k = 1; k <= kHalfLength; ++k)
            odd += c[(size_t) k] * h[k];

        // The factor 2 makes up for the zeros that doubling the rate inserts.
        output[2 * i] = 2.0f * c[0] * h[kCentre];
        output[2 * i + 1] = 2.0f * odd;
    }
}

void decimate (const HalfBandCoefficients& c, Oversampler::StageState& state, const float* input, float* output,
               int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        state.evenIndex = push (state.even, state.evenIndex, input[2 * i]);

        // The odd history is read before this step's odd sample goes in.
        const float* o = state.odd.data() + state.oddIndex;
        float odd = 0.0f;
        for (int k = 1; k <= kHalfLength; ++k)
            odd += c[(size_t) k] * o[k];

        output[i] = c[0] * state.even[(size_t) (state.evenIndex + kCentre)] + odd;
        state.oddIndex = push (state.odd, state.oddIndex, input[2 * i + 1]);
    }
}
} // namespace

HalfBandCoefficients designHalfBandFir() noexcept
{
    std::array<double, 2 * kHalfLength + 1> taps {};
    double sum = 0.0;
    for (int i = -kHalfLength; i <= kHalfLength; ++i)
    {
        double ideal = 0.0;
        if (i == 0)
            ideal = 0.5;
        else if (i % 2 != 0)
            ideal = std::sin (kPi * i / 2.0) / (kPi * i);

        const double r = (double) i / kHalfLength;
        const double window = besselI0 (kKaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kKaiserBeta);
        taps[(size_t) (i + kHalfLength)] = ideal * window;
        sum += ideal * window;
    }

    HalfBandCoefficients c {};
    c[0] = (float) (taps[kHalfLength] / sum);
    for (int k = 1; k <= kHalfLength; ++k)
        c[(size_t) k] = (float) (taps[(size_t) (2 * k - 1)] / sum); // tap position 2k - 17
    return c;
}

void Oversampler::prepare (int maximumBlock)
{
    coefficients = designHalfBandFir();
    for (int s = 0; s < kMaxStages; ++s)
        for (auto& buffer : buffers[(size_t) s])
            buffer.assign ((size_t) maximumBlock << (s + 1), 0.0f);
    reset();
}

void Oversampler::reset() noexcept
{
    for (auto& stage : states)
        stage.fill (StageState {});
}

void Oversampler::setFactor (int requested) noexcept
{
    factor = requested >= 4 ? 4 : requested >= 2 ? 2 : 1;
    stageCount = factor == 4 ? 2 : factor == 2 ? 1 : 0;
    reset();
}

int Oversampler::latency() const noexcept
{
    int samples = 0;
    for (int k = 1; k <= stageCount; ++k)
        samples += kStageLatency >> k;
    return samples;
}

float* Oversampler::upsample (const float* input, int numSamples, int channel) noexcept
{
    float* first = buffers[0][(size_t) channel].data();
    if (stageCount == 0)
    {
        std::copy (input, input + numSamples, first);
        return first;
    }

    const float* source = input;
    for (int s = 0; s < stageCount; ++s)
    {
        float* destination = buffers[(size_t) s][(size_t) channel].data();
        interpolate (coefficients, states[(size_t) s][(size_t) channel], source, destination, numSamples << s);
        source = destination;
    }
    return buffers[(size_t) (stageCount - 1)][(size_t) channel].data();
}

void Oversampler::downsample (const float* oversampled, float* output, int numSamples, int channel) noexcept
{
    if (stageCount == 0)
    {
        std::copy (oversampled, oversampled + numSamples, output);
        return;
    }

    const float* source = oversampled;
    for (int s = stageCount - 1; s >= 0; --s)
    {
        float* destination = s == 0 ? output : buffers[(size_t) (s - 1)][(size_t) channel].data();
        decimate (coefficients, states[(size_t) s][(size_t) channel], source, destination, numSamples << s);
        source = destination;
    }
}

} // namespace kelvra::dsp
