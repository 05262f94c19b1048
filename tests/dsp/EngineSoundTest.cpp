// The sound is a decision, not an accident: a fixed signal through the engine in a few settings
// gives the same bits on every vector target the machine has, and those bits hash to the digests
// recorded here. A change of sound updates a digest on purpose, said in its commit.

#include "TestSignals.h"
#include "VectorTargets.h"
#include "dsp/OstrelEngine.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
namespace test = kelvra::dsp::test;
using Settings = OstrelEngine::Settings;

constexpr double kRate = 48000.0;
constexpr int kLength = 24000;
constexpr int kBlock = 160; // not a multiple of any vector width or of the glide step

struct Case
{
    const char* name;
    Settings settings;
    int channels;
    std::uint64_t digest;
};

kelvra::dsp::BandSettings knobs (float level, float shift)
{
    kelvra::dsp::BandSettings b;
    b.lowBoost = b.highBoost = b.lmPeak = b.hmPeak = b.air = level;
    b.lowAtten = b.highAtten = b.dip = level * 0.5f;
    b.lowFreq *= shift;
    b.highFreq *= shift;
    b.lmFreq *= shift;
    b.dipFreq *= shift;
    b.hmFreq *= shift;
    return b;
}

Settings settings (int oversampling, int stage, int mode, float drive)
{
    Settings s;
    s.bandsA = knobs (6.0f, 1.0f);
    s.bandsB = knobs (4.0f, 1.3f);
    s.oversampling = oversampling;
    s.stage = stage;
    s.channelMode = mode;
    s.drive = drive;
    return s;
}

std::uint64_t fnv1a (const std::vector<float>& samples, std::uint64_t hash = 14695981039346656037ull)
{
    std::vector<unsigned char> bytes (samples.size() * sizeof (float));
    std::memcpy (bytes.data(), samples.data(), bytes.size());
    for (const auto byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// Both channels, played in blocks; half-way the bands move (a glide) and auto gain comes on.
std::vector<float> render (const Case& c)
{
    OstrelEngine engine;
    engine.prepare (kRate, 512, c.settings);
    auto apply = [&engine] (const Settings& s)
    {
        engine.settings = s;
        engine.eqA.setTargets (s.bandsA);
        engine.eqB.setTargets (s.bandsB);
        engine.drive.setDrive (s.drive, s.stage == 2);
    };
    apply (c.settings);
    auto left = test::noise (0.3f, kLength, 5);
    auto right = test::sine (220.0, kRate, 0.5f, kLength);
    for (int i = 0; i < kLength; ++i)
        right[(size_t) i] += 0.1f * left[(size_t) (kLength - 1 - i)];
    for (int start = 0; start < kLength; start += kBlock)
    {
        if (start == kLength / 2)
        {
            auto later = c.settings;
            later.bandsA = knobs (8.0f, 0.8f);
            later.autoGain = true;
            later.outputDb = -3.0f;
            apply (later);
        }
        float* channels[] = { left.data() + start, right.data() + start };
        engine.process (channels, c.channels, std::min (kBlock, kLength - start));
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

TEST (EngineSound, EveryTargetGivesTheRecordedBits)
{
    const Case cases[] {
        { "1x CLEAN L/R", settings (1, 0, 1, 3.0f), 2, 0x6cd2f364750bad7aull },
        { "2x TUBE M/S", settings (2, 1, 2, 7.0f), 2, 0x243a5b603d802335ull },
        { "4x IRON L/R", settings (4, 2, 1, 8.0f), 2, 0x56fbb2388e4eba4aull },
        { "1x TUBE mono", settings (1, 1, 0, 5.0f), 1, 0x3511e60eeb5bc8c1ull },
    };
    for (const auto& c : cases)
    {
        std::vector<float> first;
        ostrel::test::forEachVectorTarget (
            [&] (const std::string& target)
            {
                const auto out = render (c);
                if (first.empty())
                    first = out;
                else
                    EXPECT_TRUE (out.size() == first.size() &&
                                 std::memcmp (out.data(), first.data(), out.size() * sizeof (float)) == 0)
                        << c.name << " differs on " << target;
            });
        const auto digest = fnv1a (first);
        EXPECT_EQ (digest, c.digest) << c.name << ": the sound changed; digest now 0x" << std::hex << digest;
    }
}
} // namespace
