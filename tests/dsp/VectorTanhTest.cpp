/*
 * Tests the vectorised tanh in its scalar (vectorTanh) and block (tanhBlock) forms. It checks ulp
 * accuracy against double tanh, exact odd symmetry, monotonicity where the routine changes form,
 * special values, NaN isolation, block-length handling and in-place use, and identical bits from
 * every vector target. The large sweep is built once and shared by several tests. Comparisons go
 * through bitsOf, so signed zeros and exact rounding matter.
 */
#include "dsp/VectorTanh.h"
#include "VectorTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using kelvra::dsp::tanhBlock;
using kelvra::dsp::vectorTanh;

namespace
{
namespace TanhConstants
{
constexpr double maxUlps = 2.0; // the routine's worst case over every float is 1.33
constexpr int uniformPoints = 1000000;
constexpr float uniformRange = 20.0f;
constexpr int logPoints = 200000;
// tanh rounds to 1 in single precision from 13 ln 2 = 9.0109133 on; the floats either side.
constexpr float lastBelowOne = 9.0109f;
constexpr float firstOne = 9.011f;
} // namespace TanhConstants

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    // memcpy copies the bit pattern without breaking aliasing rules.
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// Distance from the exact value in units of the float spacing there.
double ulpsFromExact (float value, float x)
{
    const double exact = std::tanh ((double) x);
    int exponent = 0;
    // The exact value is rounded to float before frexp, so the spacing is that of the float it
    // rounds to. For example, 0.75 gives exponent 0 and an ulp of 2^-24, while a value rounding to
    // 1.0f gives exponent 1 and an ulp of 2^-23.
    std::frexp ((double) (float) std::abs (exact), &exponent);
    // Floored at 2^-149, the subnormal spacing, so tiny outputs are not measured in ever finer
    // units.
    const double ulp = std::ldexp (1.0, std::max (exponent - 24, -149));
    return std::abs ((double) value - exact) / ulp;
}

std::vector<float> tanhOf (const std::vector<float>& x)
{
    std::vector<float> out (x.size());
    tanhBlock (x.data(), out.data(), (int) x.size());
    return out;
}

// Uniform over +-20, magnitudes spread evenly over the decades from the smallest normal float to
// 20 (with both signs), and every float around the two places where the routine changes form:
// 0.625 (polynomial to exponential) and the saturation to 1.
std::vector<float> sweep()
{
    std::vector<float> x;
    // The fixed seed keeps the sweep identical on every run.
    std::mt19937 generator (15);
    std::uniform_real_distribution<float> uniform (-TanhConstants::uniformRange, TanhConstants::uniformRange);
    for (int i = 0; i < TanhConstants::uniformPoints; ++i)
        x.push_back (uniform (generator));

    std::uniform_real_distribution<double> exponent (std::log (1e-38), std::log (20.0));
    for (int i = 0; i < TanhConstants::logPoints; ++i)
    {
        const auto magnitude = (float) std::exp (exponent (generator));
        x.push_back (i % 2 == 0 ? magnitude : -magnitude);
    }

    for (const auto& [from, to] : { std::pair { 0.62f, 0.63f }, std::pair { 8.99f, 9.03f } })
        for (float v = from; v <= to; v = std::nextafter (v, 1.0e9f))
            x.push_back (v);
    return x;
}

const std::vector<float>& sweepPoints()
{
    // Built on first use, then shared by every test that sweeps.
    static const std::vector<float> points = sweep();
    return points;
}
} // namespace

TEST (VectorTanh, StaysWithinAFewUlpsOfTheExactValueOverTheWholeRange)
{
    const auto& x = sweepPoints();
    const auto y = tanhOf (x);
    double worst = 0.0;
    float worstAt = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double ulps = ulpsFromExact (y[i], x[i]);
        // The strict comparison keeps the first input where the worst error occurs.
        if (ulps > worst)
        {
            worst = ulps;
            worstAt = x[i];
        }
    }
    EXPECT_LE (worst, TanhConstants::maxUlps) << "worst at x = " << worstAt;
}

TEST (VectorTanh, IsOddBitForBit)
{
    const auto& x = sweepPoints();
    std::vector<float> negated (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        negated[i] = -x[i];
    const auto y = tanhOf (x);
    const auto yNegated = tanhOf (negated);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (bitsOf (yNegated[i]), bitsOf (y[i]) ^ 0x80000000u) << "x = " << x[i];
}

TEST (VectorTanh, RisesMonotonicallyWhereItChangesForm)
{
    struct Case
    {
        float from;
        float to;
    };
    const Case cases[] = { { 0.62f, 0.63f }, { 8.99f, 9.03f } };
    for (const auto& c : cases)
    {
        std::vector<float> x;
        for (float v = c.from; v <= c.to; v = std::nextafter (v, 1.0e9f))
            x.push_back (v);
        const auto y = tanhOf (x);
        for (size_t i = 1; i < y.size(); ++i)
            ASSERT_GE (y[i], y[i - 1]) << "from x = " << x[i - 1] << " to " << x[i];
    }
}

TEST (VectorTanh, SpecialValues)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();
    constexpr float tiniest = std::numeric_limits<float>::denorm_min();
    const float belowOne = std::nextafter (1.0f, 0.0f);
    struct Case
    {
        float x;
        float expected;
    };
    const Case cases[] = {
        { 0.0f, 0.0f },
        { -0.0f, -0.0f },
        { tiniest, tiniest },
        { -tiniest, -tiniest },
        { 1e-20f, 1e-20f },
        { 9.0f, belowOne },
        { TanhConstants::lastBelowOne, belowOne },
        { TanhConstants::firstOne, 1.0f },
        { 10.0f, 1.0f },
        { -10.0f, -1.0f },
        { 1e30f, 1.0f },
        { largest, 1.0f },
        { -largest, -1.0f },
        { inf, 1.0f },
        { -inf, -1.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (bitsOf (vectorTanh (c.x)), bitsOf (c.expected)) << "tanh(" << c.x << ") = " << vectorTanh (c.x);
        float out = 0.0f;
        // A one-element block must give the same bits as the scalar call.
        tanhBlock (&c.x, &out, 1);
        EXPECT_EQ (bitsOf (out), bitsOf (c.expected)) << "tanh(" << c.x << ") in a block";
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (vectorTanh (nan)));
    EXPECT_TRUE (std::isnan (vectorTanh (-nan)));
    // The NaNs sit at lanes 3 and 17 of a 19-element block. Each lane is checked on its own, so a
    // NaN must not spread to neighbouring outputs.
    std::vector<float> withNan (19, 0.5f);
    withNan[3] = nan;
    withNan[17] = nan;
    const auto out = tanhOf (withNan);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ (std::isnan (out[i]), std::isnan (withNan[i])) << "lane " << i;
}

TEST (VectorTanh, BlockGivesTheScalarBitsAtEveryLengthAndInPlace)
{
    // The inputs run from -3 to about 3.42 in steps of 0.0931.
    constexpr int longest = 70; // past every vector width and remainder
    constexpr float guard = 123.0f;
    const auto input = []
    {
        std::vector<float> x;
        for (int i = 0; i < longest; ++i)
            x.push_back (-3.0f + 0.0931f * (float) i);
        return x;
    }();

    for (int count = 0; count <= longest; ++count)
    {
        // One slot beyond the longest length is filled with a guard value, so any write past
        // count, including at count 0, is caught.
        std::vector<float> out ((size_t) longest + 1, guard);
        tanhBlock (input.data(), out.data(), count);
        std::vector<float> inPlace = input;
        // Passing the same pointer as source and destination checks in-place use.
        tanhBlock (inPlace.data(), inPlace.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const auto expected = bitsOf (vectorTanh (input[(size_t) i]));
            ASSERT_EQ (bitsOf (out[(size_t) i]), expected) << "sample " << i << " of " << count;
            ASSERT_EQ (bitsOf (inPlace[(size_t) i]), expected) << "sample " << i << " of " << count << " in place";
        }
        for (int i = count; i <= longest; ++i)
            ASSERT_EQ (out[(size_t) i], guard) << "written past the end of " << count;
    }
}

TEST (VectorTanh, EveryVectorTargetGivesTheSameBits)
{
    const auto& x = sweepPoints();
    std::vector<float> reference;
    std::vector<float> scalarReference;
    int targets = 0;
    ostrel::test::forEachVectorTarget (
        [&] (const std::string& target)
        {
            // The dispatch must really have moved to this target, or the comparison proves nothing.
            ASSERT_EQ (std::string (kelvra::dsp::vectorTarget()), target);
            ++targets;

            const auto y = tanhOf (x);
            std::vector<float> scalar;
            // The scalar path is sampled at every 101st point to check the one-lane code under
            // each target too.
            for (size_t i = 0; i < x.size(); i += 101)
                scalar.push_back (vectorTanh (x[i]));
            // Whichever target runs first becomes the reference, and every later target must match
            // it exactly.
            if (reference.empty())
            {
                reference = y;
                scalarReference = scalar;
                return;
            }
            ASSERT_EQ (std::memcmp (y.data(), reference.data(), y.size() * sizeof (float)), 0) << target;
            ASSERT_EQ (std::memcmp (scalar.data(), scalarReference.data(), scalar.size() * sizeof (float)), 0)
                << target << " on one lane";
        });
    EXPECT_GE (targets, 1);
}
