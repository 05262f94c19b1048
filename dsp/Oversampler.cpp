#include "dsp/Oversampler.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/Oversampler.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace kelvra::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

constexpr int kTaps = 16;  // odd taps, each summed in turn from the oldest sample
constexpr int kCentre = 8; // line offset, from output i's position i, of its centre-tap sample
constexpr int kUnroll = 4; // vectors of outputs in flight: each sum is a chain of dependent adds

// Lane j of each result is the odd taps' sum for the output whose oldest tap sample is x[j], the
// products added in tap order onto zero exactly as one output alone would be (starting from the
// first product instead would let a silent output come out as -0). Folding the
// symmetric taps would halve the multiplies but change the order of the adds, and with it the
// bits: the same sound on every processor wins.
template <class D>
HWY_INLINE hn::Vec<D> oddTaps (D d, const float* HWY_RESTRICT c, const float* HWY_RESTRICT x)
{
    auto sum = hn::Zero (d);
    for (int k = 1; k <= kTaps; ++k)
        sum = hn::Add (sum, hn::Mul (hn::Set (d, c[k]), hn::LoadU (d, x + k - 1)));
    return sum;
}

// As oddTaps for kUnroll vectors of consecutive outputs at once, their chains interleaved.
template <class D>
HWY_INLINE void oddTapsUnrolled (D d, const float* HWY_RESTRICT c, const float* HWY_RESTRICT x, hn::Vec<D>& s0,
                                 hn::Vec<D>& s1, hn::Vec<D>& s2, hn::Vec<D>& s3)
{
    const size_t n = hn::Lanes (d);
    s0 = hn::Zero (d);
    s1 = hn::Zero (d);
    s2 = hn::Zero (d);
    s3 = hn::Zero (d);
    for (int k = 1; k <= kTaps; ++k)
    {
        const auto tap = hn::Set (d, c[k]);
        const float* p = x + k - 1;
        s0 = hn::Add (s0, hn::Mul (tap, hn::LoadU (d, p)));
        s1 = hn::Add (s1, hn::Mul (tap, hn::LoadU (d, p + n)));
        s2 = hn::Add (s2, hn::Mul (tap, hn::LoadU (d, p + 2 * n)));
        s3 = hn::Add (s3, hn::Mul (tap, hn::LoadU (d, p + 3 * n)));
    }
}

// Interpolator outputs 2i and 2i + 1 for Lanes(d) consecutive i from i = start. Output 2i + 1 has
// its oldest tap at line[i + 1]; output 2i is the centre tap alone. The factor 2 makes up for the
// zeros that doubling the rate inserts.
template <class D>
HWY_INLINE void interpolateLanes (D d, const float* HWY_RESTRICT c, const float* HWY_RESTRICT line,
                                  float* HWY_RESTRICT output, size_t start)
{
    const auto even = hn::Mul (hn::Set (d, 2.0f * c[0]), hn::LoadU (d, line + start + kCentre));
    const auto odd = hn::Mul (hn::Set (d, 2.0f), oddTaps (d, c, line + start + 1));
    hn::StoreInterleaved2 (even, odd, d, output + 2 * start);
}

// Decimator outputs from start: the even branch's centre sample plus the odd branch's taps, whose
// newest sample is the odd input before this output's own.
template <class D>
HWY_INLINE void decimateLanes (D d, const float* HWY_RESTRICT c, const float* HWY_RESTRICT even,
                               const float* HWY_RESTRICT odd, float* output, size_t start)
{
    const auto centre = hn::Mul (hn::Set (d, c[0]), hn::LoadU (d, even + start + kCentre));
    hn::StoreU (hn::Add (centre, oddTaps (d, c, odd + start)), d, output + start);
}

// line: kTaps remembered inputs, then room for numSamples more.
void InterpolateStage (const float* HWY_RESTRICT c, float* HWY_RESTRICT line, const float* input,
                       float* HWY_RESTRICT output, int numSamples)
{
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 1> d1;
    const size_t n = hn::Lanes (d);
    const auto count = (size_t) numSamples;
    std::copy (input, input + count, line + kTaps);

    size_t i = 0;
    for (; i + kUnroll * n <= count; i += kUnroll * n)
    {
        hn::Vec<decltype (d)> s0, s1, s2, s3;
        oddTapsUnrolled (d, c, line + i + 1, s0, s1, s2, s3);
        const auto two = hn::Set (d, 2.0f);
        const auto centre = hn::Set (d, 2.0f * c[0]);
        const float* x = line + i + kCentre;
        float* out = output + 2 * i;
        hn::StoreInterleaved2 (hn::Mul (centre, hn::LoadU (d, x)), hn::Mul (two, s0), d, out);
        hn::StoreInterleaved2 (hn::Mul (centre, hn::LoadU (d, x + n)), hn::Mul (two, s1), d, out + 2 * n);
        hn::StoreInterleaved2 (hn::Mul (centre, hn::LoadU (d, x + 2 * n)), hn::Mul (two, s2), d, out + 4 * n);
        hn::StoreInterleaved2 (hn::Mul (centre, hn::LoadU (d, x + 3 * n)), hn::Mul (two, s3), d, out + 6 * n);
    }
    for (; i + n <= count; i += n)
        interpolateLanes (d, c, line, output, i);
    // The rest one lane at a time, through the same code.
    for (; i < count; ++i)
        interpolateLanes (d1, c, line, output, i);

    std::memmove (line, line + count, kTaps * sizeof (float));
}

// even, odd: kTaps remembered inputs of each phase, then room for numSamples more. The input is
// all read before the first output is written, so output may be the input's own buffer.
void DecimateStage (const float* HWY_RESTRICT c, float* HWY_RESTRICT even, float* HWY_RESTRICT odd, const float* input,
                    float* output, int numSamples)
{
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 1> d1;
    const size_t n = hn::Lanes (d);
    const auto count = (size_t) numSamples;

    size_t i = 0;
    for (; i + n <= count; i += n)
    {
        hn::Vec<decltype (d)> e, o;
        hn::LoadInterleaved2 (d, input + 2 * i, e, o);
        hn::StoreU (e, d, even + kTaps + i);
        hn::StoreU (o, d, odd + kTaps + i);
    }
    for (; i < count; ++i)
    {
        even[kTaps + i] = input[2 * i];
        odd[kTaps + i] = input[2 * i + 1];
    }

    i = 0;
    for (; i + kUnroll * n <= count; i += kUnroll * n)
    {
        hn::Vec<decltype (d)> s0, s1, s2, s3;
        oddTapsUnrolled (d, c, odd + i, s0, s1, s2, s3);
        const auto tap = hn::Set (d, c[0]);
        const float* x = even + i + kCentre;
        float* out = output + i;
        hn::StoreU (hn::Add (hn::Mul (tap, hn::LoadU (d, x)), s0), d, out);
        hn::StoreU (hn::Add (hn::Mul (tap, hn::LoadU (d, x + n)), s1), d, out + n);
        hn::StoreU (hn::Add (hn::Mul (tap, hn::LoadU (d, x + 2 * n)), s2), d, out + 2 * n);
        hn::StoreU (hn::Add (hn::Mul (tap, hn::LoadU (d, x + 3 * n)), s3), d, out + 3 * n);
    }
    for (; i + n <= count; i += n)
        decimateLanes (d, c, even, odd, output, i);
    // The rest one lane at a time, through the same code.
    for (; i < count; ++i)
        decimateLanes (d1, c, even, odd, output, i);

    std::memmove (even, even + count, kTaps * sizeof (float));
    std::memmove (odd, odd + count, kTaps * sizeof (float));
}
} // namespace kelvra::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelvra::dsp
{
HWY_EXPORT (InterpolateStage);
HWY_EXPORT (DecimateStage);

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kHalfLength = 16; // taps either side of the centre
constexpr double kKaiserBeta = 8.0;
constexpr int kBesselTerms = 30;
constexpr int kStageLatency = 32; // base-rate samples an up and down pair of stage k delays, times 2^k

static_assert (Oversampler::kHistory == kHalfLength, "a line remembers one sample per odd tap");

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

// Back to silence without giving up the line's storage.
void clearHistory (std::vector<float>& line) noexcept
{
    std::fill_n (line.begin(), std::min (line.size(), (size_t) Oversampler::kHistory), 0.0f);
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
    {
        const size_t stageInput = (size_t) maximumBlock << s; // base-rate samples times 2^s
        for (auto& buffer : buffers[(size_t) s])
            buffer.assign (2 * stageInput, 0.0f);
        for (auto& state : states[(size_t) s])
        {
            state.up.assign (kHistory + stageInput, 0.0f);
            state.even.assign (kHistory + stageInput, 0.0f);
            state.odd.assign (kHistory + stageInput, 0.0f);
        }
    }
    reset();
}

void Oversampler::reset() noexcept
{
    for (auto& stage : states)
        for (auto& state : stage)
        {
            clearHistory (state.up);
            clearHistory (state.even);
            clearHistory (state.odd);
        }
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
        auto& state = states[(size_t) s][(size_t) channel];
        HWY_DYNAMIC_DISPATCH (InterpolateStage)
        (coefficients.data(), state.up.data(), source, destination, numSamples << s);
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
        auto& state = states[(size_t) s][(size_t) channel];
        HWY_DYNAMIC_DISPATCH (DecimateStage)
        (coefficients.data(), state.even.data(), state.odd.data(), source, destination, numSamples << s);
        source = destination;
    }
}

} // namespace kelvra::dsp
#endif // HWY_ONCE
