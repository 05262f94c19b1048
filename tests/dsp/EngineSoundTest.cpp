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
// Past the level measures' warm-up of 1.5 s, so that the auto gain runs in its settled form too.
constexpr int kLength = 96000;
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

// Both channels, played in blocks of kBlock or of the sizes given in turn; half-way the bands
// move (a glide), auto gain comes on and the output gain moves.
std::vector<float> render (const Case& c, const std::vector<int>& blockSizes = { kBlock })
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
    size_t nextSize = 0;
    for (int start = 0; start < kLength;)
    {
        if (start == kLength / 2)
        {
            auto later = c.settings;
            later.bandsA = knobs (8.0f, 0.8f);
            later.autoGain = true;
            later.outputDb = -3.0f;
            apply (later);
        }
        // Every block size meets the half-way point exactly.
        const int end = start < kLength / 2 ? kLength / 2 : kLength;
        const int size = std::min (blockSizes[nextSize++ % blockSizes.size()], end - start);
        float* channels[] = { left.data() + start, right.data() + start };
        engine.process (channels, c.channels, size);
        start += size;
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

const Case cases[] {
    { "1x CLEAN L/R", settings (1, 0, 1, 3.0f), 2, 0x2ba8b6817500e7b8ull },
    { "2x TUBE M/S", settings (2, 1, 2, 7.0f), 2, 0x92c15575b139ee9bull },
    { "4x IRON L/R", settings (4, 2, 1, 8.0f), 2, 0x7e2e1f040e13ce4cull },
    { "1x TUBE mono", settings (1, 1, 0, 5.0f), 1, 0xed1878caefd944d0ull },
};

TEST (EngineSound, EveryTargetGivesTheRecordedBits)
{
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
// The host's block size is no part of the sound: smoothing, glides, level measures and auto
// gain step by their own clocks, whatever the cut.
TEST (EngineSound, AnyCutIntoBlocksGivesTheSameBits)
{
    const std::vector<std::vector<int>> cuts { { 1, 2, 3, 5, 8, 13, 21 }, { 512, 17, 300 }, { 33 } };
    for (const auto& c : cases)
    {
        const auto reference = render (c);
        for (const auto& cut : cuts)
        {
            const auto out = render (c, cut);
            EXPECT_TRUE (std::memcmp (out.data(), reference.data(), out.size() * sizeof (float)) == 0)
                << c.name << ", blocks of " << cut.front() << " and on";
        }
    }
}
} // namespace
