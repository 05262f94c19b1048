/*
 * Checks EqSection's band design and glides by evaluating each band's transfer function at chosen
 * frequencies rather than by running signals through it. `snappedTo` returns a section whose first
 * `setTargets` after `prepare` has snapped, so its `bands` already hold finished coefficients.
 * `bandGainDb` and `crossing` then read gains and find the frequencies where a gain reaches a
 * given level. The last two tests run silence through `process` to drive the glide from `current`
 * toward `target` and watch when it lands.
 */
#include "dsp/EqSection.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <string>

using kelvra::dsp::BandSettings;
using kelvra::dsp::Biquad;
using kelvra::dsp::EqSection;
namespace test = kelvra::dsp::test;

namespace
{
namespace EqConstants
{
constexpr double rate = 96000.0;
// Allowed error in dB when a designed band's gain is compared with its expected value.
constexpr double gainToleranceDb = 1e-3;
} // namespace EqConstants

// |H(e^jw)| of one band's designed coefficients, in dB.
double bandGainDb (const Biquad& band, double frequencyHz, double rate)
{
    // z1 is e^(-jw) with w = 2 pi f / rate. At f = 0, z1 = 1 gives the DC gain
    // (b0+b1+b2)/(1+a1+a2); at f = rate/2, z1 = -1 gives (b0-b1+b2)/(1-a1+a2).
    const std::complex<double> z1 = std::polar (1.0, -2.0 * test::kPi * frequencyHz / rate);
    const auto h = (band.b0 + band.b1 * z1 + band.b2 * z1 * z1) / (1.0 + band.a1 * z1 + band.a2 * z1 * z1);
    return test::toDb (std::abs (h));
}

// The first setTargets after prepare snaps rather than glides, so the returned section's bands are
// fully designed for these settings.
EqSection snappedTo (const BandSettings& settings, double rate)
{
    EqSection section;
    section.prepare (rate);
    section.setTargets (settings);
    return section;
}

// Starts from a default BandSettings, so any field the change leaves alone keeps its default
// value.
BandSettings with (const std::function<void (BandSettings&)>& change)
{
    BandSettings settings;
    change (settings);
    return settings;
}

// Frequency between lo and hi where the band's gain crosses levelDb; the gain must be monotonic
// there.
double crossing (const Biquad& band, double rate, double levelDb, double lo, double hi)
{
    // Records which side of levelDb the gain is on at lo. Each step then moves whichever end lies
    // on that same side, so the crossing stays between lo and hi.
    const bool risingAtLo = bandGainDb (band, lo, rate) < levelDb;
    for (int i = 0; i < 200; ++i)
    {
        // Geometric midpoint, so the search halves the range in log frequency; for lo = 10 and hi
        // = 10000 the first mid is about 316 Hz. 200 halvings shrink any audio range below double
        // resolution.
        const double mid = std::sqrt (lo * hi);
        if ((bandGainDb (band, mid, rate) < levelDb) == risingAtLo)
            lo = mid;
        else
            hi = mid;
    }
    return std::sqrt (lo * hi);
}
} // namespace

// With every knob at zero, each band must report inactive and both channels must come out bit for
// bit equal to the input.
TEST (EqSection, AllKnobsAtZeroLeaveEveryBandInactiveAndPassBitExact)
{
    auto section = snappedTo (BandSettings {}, EqConstants::rate);
    for (int i = 0; i < EqSection::kNumBands; ++i)
        EXPECT_FALSE (section.bands[(size_t) i].active) << "band " << i;

    const auto input = test::noise (0.9f, 4096, 1);
    auto left = input;
    auto right = input;
    float* channels[] = { left.data(), right.data() };
    section.process (channels, 2, (int) input.size(), { true, true });
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
}

// Band indices run 0 to 7 in knob order. DC and Nyquist are read where the shelves reach their
// plateaus.
TEST (EqSection, BandGainsAtCentresAndShelfPlateaus)
{
    const double nyquist = EqConstants::rate / 2.0;
    struct Case
    {
        std::string name;
        BandSettings settings;
        int band;
        double frequencyHz; // 0 for the DC plateau
        double expectedDb;
    };
    // Low atten 10 expects -17.5 dB alone but -9.975 dB once boost is 3 or 10. High boost 5
    // expects 18 x 0.5^1.1, about 8.40 dB; air 5 expects 15 x 0.5^1.2, about 6.53 dB.
    const Case cases[] = {
        { "low boost 10, DC", with ([] (auto& b) { b.lowBoost = 10.0f; }), 0, 0.0, 13.5 },
        { "low atten 10 with boost 0, DC", with ([] (auto& b) { b.lowAtten = 10.0f; }), 1, 0.0, -17.5 },
        { "low atten 10 with boost 3, DC",
          with (
              [] (auto& b)
              {
                  b.lowAtten = 10.0f;
                  b.lowBoost = 3.0f;
              }),
          1, 0.0, -9.975 },
        { "low atten 10 with boost 10, DC",
          with (
              [] (auto& b)
              {
                  b.lowAtten = 10.0f;
                  b.lowBoost = 10.0f;
              }),
          1, 0.0, -9.975 },
        { "high boost 10 at 10 kHz", with ([] (auto& b) { b.highBoost = 10.0f; }), 2, 10000.0, 18.0 },
        { "high boost 5 at 10 kHz", with ([] (auto& b) { b.highBoost = 5.0f; }), 2, 10000.0,
          18.0 * std::pow (0.5, 1.1) },
        { "high atten 10, Nyquist", with ([] (auto& b) { b.highAtten = 10.0f; }), 3, nyquist, -16.0 },
        { "low-mid 10 at 500 Hz", with ([] (auto& b) { b.lmPeak = 10.0f; }), 4, 500.0, 10.0 },
        { "dip 10 at 1 kHz", with ([] (auto& b) { b.dip = 10.0f; }), 5, 1000.0, -10.0 },
        { "high-mid 10 at 3 kHz", with ([] (auto& b) { b.hmPeak = 10.0f; }), 6, 3000.0, 8.0 },
        { "air 10, Nyquist", with ([] (auto& b) { b.air = 10.0f; }), 7, nyquist, 15.0 },
        { "air 5, Nyquist", with ([] (auto& b) { b.air = 5.0f; }), 7, nyquist, 15.0 * std::pow (0.5, 1.2) },
    };

    for (const auto& c : cases)
    {
        const auto section = snappedTo (c.settings, EqConstants::rate);
        const auto& band = section.bands[(size_t) c.band];
        EXPECT_TRUE (band.active) << c.name;
        EXPECT_NEAR (bandGainDb (band, c.frequencyHz, EqConstants::rate), c.expectedDb, EqConstants::gainToleranceDb)
            << c.name;
    }
}

TEST (EqSection, HighBandwidthKnobSetsQOnALogScale)
{
    // The peak's Q from its response: the bilinear transform maps the half-gain frequencies to
    // analog frequencies W1, W2 (relative to the centre) with W2 - W1 = 1 / Q.
    struct Case
    {
        float highBw;
        double expectedQ;
    };
    // The middle knob setting expects the geometric mean of the two ends, sqrt(2.4 x 0.38), about
    // 0.955, so Q moves on a log scale.
    const Case cases[] = { { 0.0f, 2.4 }, { 5.0f, std::sqrt (2.4 * 0.38) }, { 10.0f, 0.38 } };

    for (const auto& c : cases)
    {
        const auto section = snappedTo (with (
                                            [&] (auto& b)
                                            {
                                                b.highBoost = 10.0f;
                                                b.highBw = c.highBw;
                                            }),
                                        EqConstants::rate);
        const auto& band = section.bands[2];
        const double centre = 10000.0;
        // 9 dB is half of the 18 dB peak that high boost 10 gives at 10 kHz, so below and above
        // are the half-gain frequencies on either side of the centre.
        const double below = crossing (band, EqConstants::rate, 9.0, 10.0, centre);
        const double above = crossing (band, EqConstants::rate, 9.0, centre, 0.49 * EqConstants::rate);
        // Maps a frequency to its pre-warped analog value relative to the centre, so the centre
        // itself maps to 1.
        const auto warped = [&] (double f)
        { return std::tan (test::kPi * f / EqConstants::rate) / std::tan (test::kPi * centre / EqConstants::rate); };
        EXPECT_NEAR (1.0 / (warped (above) - warped (below)), c.expectedQ, 1e-4 * c.expectedQ) << "highBw " << c.highBw;
    }
}

TEST (EqSection, FrequencyIsClampedToJustBelowNyquist)
{
    // A shelf's gain is half its plateau (in dB) at its design frequency.
    struct Case
    {
        double rate;
        double expectedHz;
    };
    // The expected corners are 0.45 of the rate (19845 = 0.45 x 44100, 39690 = 0.45 x 88200). At
    // 96 kHz and above, 0.45 x rate exceeds 40 kHz, so the requested 40 kHz stands.
    const Case cases[] = { { 44100.0, 19845.0 }, { 88200.0, 39690.0 }, { 96000.0, 40000.0 }, { 176400.0, 40000.0 } };

    for (const auto& c : cases)
    {
        const auto section = snappedTo (with (
                                            [] (auto& b)
                                            {
                                                b.air = 10.0f;
                                                b.airFreq = 40000.0f;
                                            }),
                                        c.rate);
        // 7.5 dB is half of the 15 dB air plateau, so the crossing is the design frequency.
        EXPECT_NEAR (crossing (section.bands[7], c.rate, 7.5, 10.0, c.rate / 2.0), c.expectedHz, 0.5)
            << "air 40 kHz at " << c.rate << " Hz";
    }
}

TEST (EqSection, FirstTargetsAfterPrepareSnapLaterOnesGlideIn25msAndLandExactly)
{
    const double rate = 48000.0;
    const auto boosted = with ([] (auto& b) { b.highBoost = 10.0f; });

    EqSection reference;
    reference.prepare (rate);
    reference.setTargets (BandSettings {});
    EXPECT_EQ (reference.current[2].gainDb, 0.0f) << "snapped to the first targets";
    // A second prepare makes the next setTargets snap again, even though targets were already set
    // once.
    reference.prepare (rate);
    reference.setTargets (boosted);
    EXPECT_EQ (reference.current[2].gainDb, 18.0f) << "snapped again after prepare";

    auto section = snappedTo (BandSettings {}, rate);
    section.setTargets (boosted);
    EXPECT_EQ (section.current[2].gainDb, 0.0f) << "second targets glide";

    // 18 dB decaying with 25 ms comes within 0.002 dB after 25 ms x ln(9000), about 0.228 s.
    std::vector<float> silence (16, 0.0f);
    float* channels[] = { silence.data() };
    int samples = 0;
    // Bounded at one second of samples, so a glide that never lands ends the loop instead of
    // hanging.
    while (section.current[2].gainDb != 18.0f && samples < (int) rate)
    {
        // Until the gain equals 18 it must still be more than 0.002 dB away, so the glide jumps
        // onto the target from outside that zone instead of creeping inside it.
        EXPECT_GT (std::abs (18.0f - section.current[2].gainDb), 0.002f) << "moved past the landing zone";
        section.process (channels, 1, 16, { true, false });
        samples += 16;
    }
    // 0.025 x ln 9000 is about 0.2276 s, or about 10925 samples at 48 kHz; the 0.001 s tolerance
    // is 48 samples, three 16-sample steps.
    EXPECT_NEAR (samples / rate, 0.025 * std::log (9000.0), 0.001) << "landing time in seconds";

    const auto& landed = section.bands[2];
    const auto& snapped = reference.bands[2];
    // After landing, the glided band's coefficients must equal the snapped ones bit for bit.
    EXPECT_EQ (landed.b0, snapped.b0);
    EXPECT_EQ (landed.b1, snapped.b1);
    EXPECT_EQ (landed.b2, snapped.b2);
    EXPECT_EQ (landed.a1, snapped.a1);
    EXPECT_EQ (landed.a2, snapped.a2);
}

TEST (EqSection, GlideLandsExactlyAndStopsRedesigningAtEveryRate)
{
    // Every band jumps a long way at once: all knobs 0 -> 10 and every frequency moved. The glide
    // must land on the targets exactly and then leave the coefficients alone; at high rates a
    // single-precision step can fall below the resolution of the value it moves and never land.
    const auto moved = with (
        [] (auto& b)
        {
            b.lowFreq = 150.0f;
            b.lowBoost = b.lowAtten = 10.0f;
            b.highFreq = 16000.0f;
            b.highBw = 10.0f;
            b.highBoost = b.highAtten = 10.0f;
            b.highAttSel = 5000.0f;
            b.lmFreq = 1000.0f;
            b.lmPeak = 10.0f;
            b.dipFreq = 7000.0f;
            b.dip = 10.0f;
            b.hmFreq = 5000.0f;
            b.hmPeak = 10.0f;
            b.airFreq = 40000.0f;
            b.air = 10.0f;
        });
    // Written into every b0 after landing; any redesign during the later 0.05 s overwrites it, and
    // the check below catches that.
    constexpr double kSentinel = 12345.0;

    // Nine base rates times three factors, from 8 kHz up to 1.152 MHz.
    for (const double baseRate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
        for (const int factor : { 1, 2, 4 })
        {
            const double rate = baseRate * factor;
            const std::string name = std::to_string ((int) baseRate) + " Hz at " + std::to_string (factor) + "x";
            auto section = snappedTo (BandSettings {}, rate);
            section.setTargets (moved);

            std::vector<float> silence (512, 0.0f);
            float* channels[] = { silence.data() };
            const auto process = [&] (double seconds)
            {
                // Runs whole 512-sample blocks, so the time rounds up; 0.5 s at 8 kHz is 4000
                // samples and becomes 8 blocks, or 4096 samples.
                for (int done = 0; done < (int) (seconds * rate); done += (int) silence.size())
                    section.process (channels, 1, (int) silence.size(), { true, false });
            };
            // About twice the time the largest move needs to land.
            process (0.5);

            for (int i = 0; i < EqSection::kNumBands; ++i)
            {
                const auto& at = section.current[(size_t) i];
                const auto& to = section.target[(size_t) i];
                // Every parameter must reach its target exactly, with no residue left one step
                // short.
                EXPECT_EQ (at.logFreq, to.logFreq) << name << ", band " << i;
                EXPECT_EQ (at.gainDb, to.gainDb) << name << ", band " << i;
                EXPECT_EQ (at.logQ, to.logQ) << name << ", band " << i;
                section.bands[(size_t) i].b0 = kSentinel;
            }

            process (0.05);
            for (int i = 0; i < EqSection::kNumBands; ++i)
                EXPECT_EQ (section.bands[(size_t) i].b0, kSentinel)
                    << name << ", band " << i << " redesigned after landing";
        }
}
