// The vector cascade gives exactly the bits of the bands run one after another in scalar code, on
// every vector target, for any number of bands and any block length; and cutting an equaliser's
// run into other pieces, while it glides or stands still, changes nothing.

#include "dsp/EqCascade.h"
#include "TestSignals.h"
#include "VectorTargets.h"
#include "dsp/EqSection.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using namespace kelvra::dsp;
namespace test = kelvra::dsp::test;

// The bands one after another in double, the result stored in single precision.
void referenceCascade (std::vector<Biquad>& bands, std::vector<float>& x)
{
    for (auto& sample : x)
    {
        double in = sample;
        for (auto& band : bands)
        {
            const double y = band.b0 * in + band.s1[0];
            band.s1[0] = band.b1 * in - band.a1 * y + band.s2[0];
            band.s2[0] = band.b2 * in - band.a2 * y;
            in = y;
        }
        sample = (float) in;
    }
}

std::vector<Biquad> randomBands (int count, std::mt19937& random)
{
    std::uniform_real_distribution<double> logFrequency (std::log (20.0), std::log (40000.0));
    std::uniform_real_distribution<double> gain (-18.0, 18.0);
    std::uniform_real_distribution<double> q (0.3, 3.0);
    std::vector<Biquad> bands ((size_t) count);
    int type = 0;
    for (auto& band : bands)
        designBiquad (band, (BiquadType) (type++ % 3), 96000.0, std::exp (logFrequency (random)), q (random),
                      gain (random));
    return bands;
}

TEST (EqCascade, GivesTheBitsOfTheBandsOneAfterAnotherOnEveryTarget)
{
    const int lengths[] = { 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 63, 512 };
    ostrel::test::forEachVectorTarget (
        [&] (const std::string& target)
        {
            std::mt19937 random (7);
            for (int count = 1; count <= EqSection::kNumBands; ++count)
            {
                auto reference = randomBands (count, random);
                auto vector = reference;
                std::vector<CascadeBand> cascade;
                for (auto& band : vector)
                    cascade.push_back ({ band.b0, band.b1, band.b2, band.a1, band.a2, &band.s1[0], &band.s2[0] });
                // A second channel with fewer bands steps beside it.
                auto otherReference = randomBands (count / 2, random);
                auto other = otherReference;
                std::vector<CascadeBand> otherCascade;
                for (auto& band : other)
                    otherCascade.push_back ({ band.b0, band.b1, band.b2, band.a1, band.a2, &band.s1[0], &band.s2[0] });

                // The state carries from one run to the next; a zero of either sign passes unchanged.
                for (const int length : lengths)
                {
                    auto x = test::noise (0.5f, length, (unsigned) (count * 1000 + length));
                    x[0] = -0.0f;
                    auto y = x;
                    auto u = test::noise (0.5f, length, (unsigned) (count * 1000 + length + 1));
                    auto v = u;
                    referenceCascade (reference, x);
                    referenceCascade (otherReference, u);
                    const CascadeChannel channels[] { { cascade.data(), count, y.data() },
                                                      { otherCascade.data(), count / 2, v.data() } };
                    runCascades (channels, 2, length);
                    ASSERT_TRUE (test::sameBits (x, y))
                        << target << ", " << count << " bands, " << length << " samples";
                    ASSERT_TRUE (test::sameBits (u, v)) << target << ", " << count / 2 << " bands beside, " << length;
                }
                for (size_t i = 0; i < vector.size(); ++i)
                {
                    EXPECT_EQ (vector[i].s1[0], reference[i].s1[0]) << target << " band " << i;
                    EXPECT_EQ (vector[i].s2[0], reference[i].s2[0]) << target << " band " << i;
                }
            }
        });
}

BandSettings knobs (float level)
{
    BandSettings b;
    b.lowBoost = b.lowAtten = b.highBoost = b.highAtten = b.lmPeak = b.dip = b.hmPeak = b.air = level;
    return b;
}

// Two equalisers side by side whose targets move at fixed samples, each segment run whole or in
// random pieces; the second set moves later than the first.
std::vector<float> run (bool pieces, const std::vector<float>& input)
{
    EqSection eq, eqB;
    eq.prepare (96000.0);
    eqB.prepare (96000.0);
    std::mt19937 random (3);
    std::uniform_int_distribution<int> piece (1, 40);
    std::vector<float> out = input;
    std::vector<float> outB (input.rbegin(), input.rend());
    const struct
    {
        int at;
        float level;
    } changes[] { { 0, 3.0f }, { 777, 9.0f }, { 3000, 0.0f }, { 9000, 5.0f }, { 14000, 5.0f } };
    const int end = (int) input.size();
    for (size_t c = 0; c < std::size (changes); ++c)
    {
        eq.setTargets (knobs (changes[c].level));
        eqB.setTargets (knobs (changes[c > 0 ? c - 1 : 0].level));
        const int stop = c + 1 < std::size (changes) ? changes[c + 1].at : end;
        for (int at = changes[c].at; at < stop;)
        {
            const int n = pieces ? std::min (piece (random), stop - at) : stop - at;
            EqSection::processPair (eq, out.data() + at, eqB, outB.data() + at, n);
            at += n;
        }
    }
    out.insert (out.end(), outB.begin(), outB.end());
    return out;
}

TEST (EqSection, CuttingARunIntoOtherPiecesChangesNothing)
{
    // Glides start, land and stand still in between; the glide steps must fall on the same
    // samples however the runs are cut.
    const auto input = test::noise (0.5f, 20000, 11);
    EXPECT_TRUE (test::sameBits (run (false, input), run (true, input)));
}
// A pair keeps its coefficient lanes from one run to the next; every redesign on the way must
// reach them, so a pair sounds exactly as its two sets run one by one. The targets stand long
// enough for the glides to land, so that the pair runs settled between the changes, and one set
// is redesigned at once as a channel-mode change does.
TEST (EqSection, APairSoundsAsItsSetsAlone)
{
    constexpr double kRate = 96000.0;
    constexpr int kSegment = 30000; // longer than a glide takes to land
    const auto input = test::noise (0.5f, 4 * kSegment, 12);
    const auto render = [&] (bool paired)
    {
        EqSection eq, eqB;
        eq.prepare (kRate);
        eqB.prepare (kRate);
        std::vector<float> left = input, right (input.rbegin(), input.rend());
        const float levels[] = { 3.0f, 9.0f, 9.0f, 2.0f };
        for (int segment = 0; segment < 4; ++segment)
        {
            eq.setTargets (knobs (levels[segment]));
            if (segment == 2)
            {
                eqB.resetBands();
                eqB.snap = true;
            }
            eqB.setTargets (knobs (10.0f - levels[segment]));
            for (int at = segment * kSegment; at < (segment + 1) * kSegment; at += 500)
            {
                // Now and then the paired run goes one by one as well, which moves the states on
                // behind the pair's back.
                if (paired && at % 3500 != 0)
                {
                    EqSection::processPair (eq, left.data() + at, eqB, right.data() + at, 500);
                }
                else
                {
                    float* channels[] = { left.data() + at, right.data() + at };
                    eq.process (channels, 2, 500, { true, false });
                    eqB.process (channels, 2, 500, { false, true });
                }
            }
        }
        left.insert (left.end(), right.begin(), right.end());
        return left;
    };
    EXPECT_TRUE (test::sameBits (render (true), render (false)));
}
} // namespace
