// The equaliser alone: eight active bands on one channel, steady (no glide), per 512-sample block,
// as the scalar loop did it (each band over 16-sample pieces, its state loaded and stored per
// piece) and as the vector cascade does it, in one binary. Reported as x real time for one channel
// at 48 kHz; the engine runs this once per channel at the oversampled rate.

#include "dsp/EqSection.h"

#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include <random>
#include <vector>

namespace
{
using namespace kelvra::dsp;
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

EqSection makeSection()
{
    EqSection eq;
    eq.prepare (kRate);
    BandSettings b;
    b.lowBoost = b.lowAtten = b.highBoost = b.highAtten = b.lmPeak = b.dip = b.hmPeak = b.air = 6.0f;
    eq.setTargets (b);
    return eq;
}

std::vector<float> makeNoise()
{
    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-0.25f, 0.25f);
    std::vector<float> x (kBlock);
    for (auto& s : x)
        s = uniform (random);
    return x;
}

void report (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * kBlock);
    state.counters["x_realtime"] =
        benchmark::Counter ((double) kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void scalarBand (Biquad& band, float* data, int numSamples)
{
    double s1 = band.s1[0];
    double s2 = band.s2[0];
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = data[i];
        const double y = band.b0 * x + s1;
        s1 = band.b1 * x - band.a1 * y + s2;
        s2 = band.b2 * x - band.a2 * y;
        data[i] = (float) y;
    }
    band.s1[0] = s1;
    band.s2[0] = s2;
}

void BM_EqScalarPieces (benchmark::State& state)
{
    auto eq = makeSection();
    auto bands = eq.bands;
    const auto input = makeNoise();
    std::vector<float> x = input;
    for (auto _ : state)
    {
        x = input;
        for (int done = 0; done < kBlock; done += 16)
            for (auto& band : bands)
                if (band.active)
                    scalarBand (band, x.data() + done, 16);
        benchmark::DoNotOptimize (x.data());
    }
    report (state);
}

void BM_EqVectorCascade (benchmark::State& state)
{
    auto eq = makeSection();
    const auto input = makeNoise();
    std::vector<float> x = input;
    for (auto _ : state)
    {
        x = input;
        float* channels[] = { x.data(), nullptr };
        eq.process (channels, 1, kBlock, { true, false });
        benchmark::DoNotOptimize (x.data());
    }
    report (state);
}

// Both channel sets (L/R) side by side in runs of the given length; x real time counts one
// channel, as above.
void timePair (benchmark::State& state, int runLength)
{
    auto a = makeSection();
    auto b = makeSection();
    const auto input = makeNoise();
    std::vector<float> x = input, y = input;
    for (auto _ : state)
    {
        x = input;
        y = input;
        for (int start = 0; start < kBlock; start += runLength)
            EqSection::processPair (a, x.data() + start, b, y.data() + start, runLength);
        benchmark::DoNotOptimize (x.data());
        benchmark::DoNotOptimize (y.data());
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * kBlock * 2);
    state.counters["x_realtime"] =
        benchmark::Counter (2.0 * kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EqVectorPair (benchmark::State& state)
{
    // Argument: which of the machine's vector targets, best first (0: the one the plug-in uses).
    const auto targets = hwy::SupportedAndGeneratedTargets();
    const auto target = targets[(size_t) std::min<int64_t> (state.range (0), (int64_t) targets.size() - 1)];
    hwy::SetSupportedTargetsForTest (target);
    state.SetLabel (hwy::TargetName (target));
    timePair (state, kBlock);
    hwy::SetSupportedTargetsForTest (0);
}

// The same pair on the best target in runs of 32: what each run costs beyond its samples.
void BM_EqVectorPairSmallBlocks (benchmark::State& state)
{
    timePair (state, 32);
}
} // namespace

BENCHMARK (BM_EqScalarPieces);
BENCHMARK (BM_EqVectorCascade);
BENCHMARK (BM_EqVectorPair)->DenseRange (0, 4);
BENCHMARK (BM_EqVectorPairSmallBlocks);
