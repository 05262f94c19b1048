#include "dsp/Oversampler.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <limits>

using kelvra::dsp::Oversampler;
namespace test = kelvra::dsp::test;

namespace
{
namespace Constants
{
constexpr int maximumBlock = 256;
} // namespace Constants

// One stage's response at a frequency given as a fraction of the base rate (the stage runs at
// twice that), from the full 33-tap filter the stored coefficients stand for.
double stageGainDb (const kelvra::dsp::HalfBandCoefficients& c, double fractionOfBaseRate)
{
    const double w = 2.0 * test::kPi * fractionOfBaseRate / 2.0;
    std::complex<double> h = c[0];
    for (int k = 1; k <= 16; ++k)
        h += (double) c[(size_t) k] * std::polar (1.0, -w * (2 * k - 17));
    return test::toDb (std::abs (h));
}

Oversampler prepared (int factor)
{
    Oversampler oversampler;
    oversampler.prepare (Constants::maximumBlock);
    oversampler.setFactor (factor);
    return oversampler;
}

// Up and down through the oversampler, block by block, as the engine does it.
std::vector<float> roundTrip (Oversampler& oversampler, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    for (size_t start = 0; start < input.size(); start += Constants::maximumBlock)
    {
        const int n = (int) std::min<size_t> (Constants::maximumBlock, input.size() - start);
        const float* up = oversampler.upsample (input.data() + start, n, 0);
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
    const double lowest = -std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "flat passband", 0.0, 0.3, -0.001, 0.001 },
        { "edge at 0.4", 0.4, 0.4, -0.29, -0.27 },
        { "half-band point", 0.5, 0.5, -6.03, -5.99 },
        { "stopband to the oversampled Nyquist", 0.7, 1.0, lowest, -80.0 },
    };

    const auto c = kelvra::dsp::designHalfBandFir();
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
    const Case cases[] = { { 0, 1, 0 }, { 1, 1, 0 }, { 2, 2, 16 }, { 3, 2, 16 }, { 4, 4, 24 }, { 8, 4, 24 } };

    for (const auto& c : cases)
    {
        auto oversampler = prepared (c.requested);
        EXPECT_EQ (oversampler.factor, c.factor) << "requested " << c.requested;
        EXPECT_EQ (oversampler.latency(), c.latency) << "requested " << c.requested;

        std::vector<float> impulse (128, 0.0f);
        impulse[0] = 1.0f;
        const auto out = roundTrip (oversampler, impulse);
        const auto peak =
            std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - out.begin(), c.latency) << "impulse peak, requested " << c.requested;
    }
}

TEST (Oversampler, FactorOneOnlyCopies)
{
    auto oversampler = prepared (1);
    const auto input = test::noise (1.0f, Constants::maximumBlock, 7);
    const float* up = oversampler.upsample (input.data(), Constants::maximumBlock, 1);
    EXPECT_TRUE (std::equal (input.begin(), input.end(), up));
    std::vector<float> out (input.size());
    oversampler.downsample (up, out.data(), Constants::maximumBlock, 1);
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
        const int count = 4000;
        const auto input = c.fractionOfBaseRate > 0.0 ? test::sine (c.fractionOfBaseRate, 1.0, 0.5f, count)
                                                      : std::vector<float> ((size_t) count, 0.5f);
        const auto out = roundTrip (oversampler, input);
        // Skip the filters' fill; measure over a whole number of periods.
        const double level = test::rms (out, 1000, (size_t) count) / test::rms (input, 1000, (size_t) count);
        EXPECT_NEAR (test::toDb (level), c.expectedDb, c.toleranceDb) << c.name;
    }
}
