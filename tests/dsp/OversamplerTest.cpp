/*
 * Tests the oversampler at three levels. The first is the half-band filter its stages use: tap
 * values, symmetry, and the frequency response computed straight from the coefficients. The second
 * is the whole object: factor rounding, latency, pass-through at factor 1 and round-trip gain. The
 * third is bit-for-bit agreement of every vector target with the scalar reference in
 * ScalarOversampler.h. Helpers build a prepared oversampler, push a signal up and back down in
 * engine-sized blocks, and craft noise with a run of signed zeros so that a different summation
 * order shows in the sign bit. Every test calls prepare before setFactor and before processing.
 */
#include "dsp/Oversampler.h"
#include "ScalarOversampler.h"
#include "TestSignals.h"
#include "VectorTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <complex>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

using kelvra::dsp::Oversampler;
namespace test = kelvra::dsp::test;

namespace
{
namespace OversamplerConstants
{
// Largest block the helpers pass per call. roundTrip splits longer inputs into chunks of this
// size, so it must not exceed what prepare was given.
constexpr int maximumBlock = 256;
constexpr int longestBlock = 512; // the block the plug-in runs at most, for the bit-exact runs
} // namespace OversamplerConstants

// One stage's response at a frequency given as a fraction of the base rate (the stage runs at
// twice that), from the full 33-tap filter the stored coefficients stand for.
double stageGainDb (const kelvra::dsp::HalfBandCoefficients& c, double fractionOfBaseRate)
{
    // The stage runs at twice the base rate, so a base-rate fraction f is pi*f radians per
    // oversampled sample. For example, 0.5 of the base rate gives pi/2.
    const double w = 2.0 * test::kPi * fractionOfBaseRate / 2.0;
    // The centre tap c[0] sits at offset 0 and each c[k] sits at offset 2k-17, from -15 for k=1 to
    // +15 for k=16. At w=pi/2 the mirrored pairs give terms of +j and -j that cancel, leaving
    // h=c[0], about 0.5 or -6.02 dB, which is the half-band point the response test checks.
    std::complex<double> h = c[0];
    for (int k = 1; k <= 16; ++k)
        h += (double) c[(size_t) k] * std::polar (1.0, -w * (2 * k - 17));
    return test::toDb (std::abs (h));
}

Oversampler prepared (int factor)
{
    Oversampler oversampler;
    // prepare comes before setFactor, the order every test here keeps.
    oversampler.prepare (OversamplerConstants::maximumBlock);
    oversampler.setFactor (factor);
    return oversampler;
}

// Index of the first sample whose bits differ, or -1.
long firstDifference (const float* a, const float* b, size_t count)
{
    // memcmp compares bit patterns, so +0 against -0 and differing NaN payloads count as
    // differences where == would not.
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp (a + i, b + i, sizeof (float)) != 0)
            return (long) i;
    return -1;
}

// Noise with a silent stretch of signed zeros, each against the sign of its tap, so that every
// product in one output's odd-tap sum is -0. Added in order onto zero they give +0; a sum begun any
// other way gives -0, and only the sign bit tells. stride 2 puts the stretch in the odd phase of
// a decimator's input, with -0 in the even phase between.
std::vector<float> testSignal (const kelvra::dsp::HalfBandCoefficients& c, int count, int stride, unsigned seed)
{
    auto x = test::noise (1.0f, count, seed);
    // Rounded down to an even index near a third of the way in. For example, count 40 gives 13,
    // then 6, then 12. An even start puts the stride-2 writes at at+1 into the odd phase.
    const int start = count / 3 / 2 * 2;
    // The stretch is written only if all 16 positions fit; a shorter signal stays plain noise.
    if (start + ostrel::test::scalar::kHistory * stride <= count)
        for (int k = 1; k <= ostrel::test::scalar::kHistory; ++k)
        {
            const int at = start + (k - 1) * stride;
            // A positive tap times -0 and a negative tap times +0 both give -0, so every product
            // in the sum is -0.
            x[(size_t) (at + stride - 1)] = c[(size_t) k] > 0.0f ? -0.0f : 0.0f;
            if (stride == 2)
                x[(size_t) at] = -0.0f;
        }
    return x;
}

// Up and down through the oversampler, block by block, as the engine does it.
std::vector<float> roundTrip (Oversampler& oversampler, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    for (size_t start = 0; start < input.size(); start += OversamplerConstants::maximumBlock)
    {
        // The last chunk is shorter. For example, 4000 samples run as 15 blocks of 256 and one of
        // 160, all on channel 0.
        const int n = (int) std::min<size_t> (OversamplerConstants::maximumBlock, input.size() - start);
        const float* up = oversampler.upsample (input.data() + start, n, 0);
        // Output lands at the same offset as its input, so the filters' delay shows as a shift in
        // the output.
        oversampler.downsample (up, output.data() + start, n, 0);
    }
    return output;
}
} // namespace

TEST (Oversampler, HalfBandDesignIsSymmetricWithKnownTaps)
{
    const auto c = kelvra::dsp::designHalfBandFir();
    EXPECT_NEAR (c[0], 0.500001, 1e-6);
    EXPECT_NEAR (c[8], 0.313689, 1e-6);
    EXPECT_NEAR (c[1], -0.000204, 1e-6);
    // Taps k and 17-k sit at offsets 2k-17 and 17-2k, mirror images. Exact equality is required,
    // not near equality.
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ (c[(size_t) k], c[(size_t) (17 - k)]) << "tap " << k;
}

TEST (Oversampler, StageResponseFromItsCoefficients)
{
    struct Case
    {
        const char* name;
        double from, to; // fraction of the base rate
        double minDb, maxDb;
    };
    // With -infinity as the floor the stopband is bounded only from above, so an exact null of
    // -inf dB still passes.
    const double lowest = -std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "flat passband", 0.0, 0.3, -0.001, 0.001 },
        { "edge at 0.4", 0.4, 0.4, -0.29, -0.27 },
        { "half-band point", 0.5, 0.5, -6.03, -5.99 },
        { "stopband to the oversampled Nyquist", 0.7, 1.0, lowest, -80.0 },
    };

    const auto c = kelvra::dsp::designHalfBandFir();
    // The frequency steps by 0.001 and gets 1e-12 of slack so the upper end is still reached
    // despite accumulated rounding. Single-point bands are evaluated once.
    for (const auto& band : cases)
        for (double f = band.from; f <= band.to + 1e-12; f += 0.001)
        {
            const double db = stageGainDb (c, f);
            EXPECT_GE (db, band.minDb) << band.name << " at " << f;
            EXPECT_LE (db, band.maxDb) << band.name << " at " << f;
        }
}

TEST (Oversampler, FactorStagesAndImpulseLatency)
{
    struct Case
    {
        int requested, factor, latency;
    };
    // Requests that are not 1, 2 or 4 come back as the table gives, for example 3 becomes 2 and 8
    // becomes 4. Latencies are in base-rate samples.
    const Case cases[] = { { 0, 1, 0 }, { 1, 1, 0 }, { 2, 2, 16 }, { 3, 2, 16 }, { 4, 4, 24 }, { 8, 4, 24 } };

    for (const auto& c : cases)
    {
        auto oversampler = prepared (c.requested);
        EXPECT_EQ (oversampler.factor, c.factor) << "requested " << c.requested;
        EXPECT_EQ (oversampler.latency(), c.latency) << "requested " << c.requested;

        std::vector<float> impulse (128, 0.0f);
        impulse[0] = 1.0f;
        const auto out = roundTrip (oversampler, impulse);
        // The peak is taken by magnitude. max_element returns the first of equal maxima, so the
        // impulse's largest response must sit exactly at the reported latency.
        const auto peak =
            std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - out.begin(), c.latency) << "impulse peak, requested " << c.requested;
    }
}

TEST (Oversampler, FactorOneOnlyCopies)
{
    auto oversampler = prepared (1);
    const auto input = test::noise (1.0f, OversamplerConstants::maximumBlock, 7);
    // Channel 1 is used here, whereas roundTrip always uses channel 0.
    const float* up = oversampler.upsample (input.data(), OversamplerConstants::maximumBlock, 1);
    EXPECT_TRUE (std::equal (input.begin(), input.end(), up));
    std::vector<float> out (input.size());
    oversampler.downsample (up, out.data(), OversamplerConstants::maximumBlock, 1);
    EXPECT_EQ (out, input);
}

TEST (Oversampler, RoundTripLevels)
{
    struct Case
    {
        const char* name;
        int factor;
        double fractionOfBaseRate; // 0 for DC
        double expectedDb, toleranceDb;
    };
    // 5 ppm is about 4.3e-5 dB.
    const Case cases[] = {
        { "DC at 2x", 2, 0.0, 0.0, 4.3e-5 },
        { "DC at 4x", 4, 0.0, 0.0, 4.3e-5 },
        { "0.4 of the base rate at 2x", 2, 0.4, -0.57, 0.02 },
        { "0.1 of the base rate at 4x", 4, 0.1, 0.0, 0.001 },
    };

    for (const auto& c : cases)
    {
        auto oversampler = prepared (c.factor);
        // Levels are measured over samples 1000 to 4000. At 0.4 that is 3000 / 2.5 = 1200 whole
        // periods, and at 0.1 it is 300.
        const int count = 4000;
        const auto input = c.fractionOfBaseRate > 0.0 ? test::sine (c.fractionOfBaseRate, 1.0, 0.5f, count)
                                                      : std::vector<float> ((size_t) count, 0.5f);
        const auto out = roundTrip (oversampler, input);
        // Skip the filters' fill; measure over a whole number of periods.
        const double level = test::rms (out, 1000, (size_t) count) / test::rms (input, 1000, (size_t) count);
        // At 2x the sine passes the stage once up and once down. At 0.4 it therefore loses about
        // twice the -0.27 to -0.29 dB the stage response test allows at that edge.
        EXPECT_NEAR (test::toDb (level), c.expectedDb, c.toleranceDb) << c.name;
    }
}

TEST (Oversampler, EveryVectorTargetGivesTheReferenceBits)
{
    struct Case
    {
        const char* name;
        std::vector<int> blocks; // lengths of consecutive calls, in base-rate samples
    };
    const Case cases[] = {
        { "single samples", std::vector<int> (40, 1) },
        { "blocks of 3", std::vector<int> (20, 3) },
        { "blocks of 15", std::vector<int> (6, 15) },
        { "blocks of 16", std::vector<int> (6, 16) },
        { "blocks of 17", std::vector<int> (6, 17) },
        { "blocks of 100", std::vector<int> (4, 100) },
        { "blocks of 512", std::vector<int> (3, OversamplerConstants::longestBlock) },
        { "a long signal split unevenly", { 1, 7, 33, 2, 255, 64, 5, 512, 31, 9, 130, 1, 16, 511, 3 } },
    };

    const auto c = kelvra::dsp::designHalfBandFir();
    ostrel::test::forEachVectorTarget (
        [&] (const std::string& target)
        {
            for (const int factor : { 2, 4 })
                for (const auto& block : cases)
                {
                    Oversampler oversampler;
                    // Prepared for longestBlock rather than maximumBlock, since single calls here
                    // reach 512 samples.
                    oversampler.prepare (OversamplerConstants::longestBlock);
                    oversampler.setFactor (factor);
                    // The unevenly split case sums to 1580 samples.
                    const int total = std::accumulate (block.blocks.begin(), block.blocks.end(), 0);

                    // A second pass after reset must start from silence again, as the first did. The
                    // channels take turns block by block, as in the engine, each on its own signal.
                    for (const int pass : { 1, 2 })
                    {
                        // The references are rebuilt for each pass with zeroed histories, so pass
                        // 2 matches only if reset returned the oversampler to silence.
                        std::array<ostrel::test::scalar::Channel, Oversampler::kMaxChannels> expected {};
                        std::array<std::vector<float>, Oversampler::kMaxChannels> input, oversampledInput;
                        for (int channel = 0; channel < Oversampler::kMaxChannels; ++channel)
                        {
                            // 4x chains two half-band stages; 2x uses one.
                            expected[(size_t) channel].stageCount = factor == 4 ? 2 : 1;
                            input[(size_t) channel] = testSignal (c, total, 1, 11u + (unsigned) channel);
                            // The decimator gets its own stride-2 signal rather than the
                            // upsampler's output, so its odd phase carries the signed-zero
                            // stretch. Its length is total*factor.
                            oversampledInput[(size_t) channel] =
                                testSignal (c, total * factor, 2, 23u + (unsigned) channel);
                        }

                        int start = 0;
                        for (const int n : block.blocks)
                        {
                            for (int channel = 0; channel < Oversampler::kMaxChannels; ++channel)
                            {
                                const std::string where = target + ", " + std::to_string (factor) + "x, " + block.name +
                                                          ", pass " + std::to_string (pass) + ", channel " +
                                                          std::to_string (channel) + ", block at " +
                                                          std::to_string (start);
                                auto& ref = expected[(size_t) channel];
                                const auto& x = input[(size_t) channel];
                                const std::vector<float> in (x.begin() + start, x.begin() + start + n);
                                const auto up = ref.upsample (c, in);
                                // Each channel's call falls between other channels' calls, which
                                // shows whether each channel's filter state stays separate.
                                const float* got = oversampler.upsample (in.data(), n, channel);
                                // ASSERT ends this case at the first sample whose bits differ. up
                                // holds n*factor samples.
                                ASSERT_EQ (firstDifference (got, up.data(), up.size()), -1) << where << ", up";

                                const auto& y = oversampledInput[(size_t) channel];
                                const std::vector<float> high (y.begin() + start * factor,
                                                               y.begin() + (start + n) * factor);
                                const auto down = ref.downsample (c, high);
                                std::vector<float> out ((size_t) n);
                                // downsample reads n*factor oversampled samples and writes n.
                                oversampler.downsample (high.data(), out.data(), n, channel);
                                ASSERT_EQ (firstDifference (out.data(), down.data(), down.size()), -1)
                                    << where << ", down";
                            }
                            start += n;
                        }
                        // Clears every channel's state before the second pass.
                        oversampler.reset();
                    }
                }
        });
}
