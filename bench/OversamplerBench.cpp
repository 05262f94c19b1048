// The oversampler alone: a stereo 512-sample block up and back down at 2x and 4x, as the scalar
// filters did it (one output at a time from wrapping histories) and as the vector filters do it,
// on the best target and on each one the processor has, in one binary. Reported as x real time
// for the stereo pair at 48 kHz.

#include "dsp/Oversampler.h"
#include "tests/dsp/ScalarOversampler.h"

#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace
{
using kelvra::dsp::HalfBandCoefficients;
using kelvra::dsp::Oversampler;
namespace scalar = ostrel::test::scalar;

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;
constexpr int kChannels = 2;
constexpr int kSourceBlocks = 8; // the input cycles through this many blocks of noise

// The filters before vectorising, kept only to measure against, on the engine's buffers.
class ScalarOversampler
{
public:
    explicit ScalarOversampler (int factor)
        : stageCount (factor == 4 ? 2 : 1)
    {
        for (int s = 0; s < stageCount; ++s)
            for (auto& buffer : buffers[(size_t) s])
                buffer.assign ((size_t) kBlock << (s + 1), 0.0f);
    }

    float* upsample (const float* input, int numSamples, int channel) noexcept
    {
        const float* source = input;
        for (int s = 0; s < stageCount; ++s)
        {
            float* destination = buffers[(size_t) s][(size_t) channel].data();
            scalar::interpolate (c, states[(size_t) s][(size_t) channel], source, destination, numSamples << s);
            source = destination;
        }
        return buffers[(size_t) (stageCount - 1)][(size_t) channel].data();
    }

    void downsample (const float* oversampled, float* output, int numSamples, int channel) noexcept
    {
        const float* source = oversampled;
        for (int s = stageCount - 1; s >= 0; --s)
        {
            float* destination = s == 0 ? output : buffers[(size_t) (s - 1)][(size_t) channel].data();
            scalar::decimate (c, states[(size_t) s][(size_t) channel], source, destination, numSamples << s);
            source = destination;
        }
    }

private:
    HalfBandCoefficients c = kelvra::dsp::designHalfBandFir();
    int stageCount;
    std::array<std::array<scalar::Stage, kChannels>, 2> states {};
    std::array<std::array<std::vector<float>, kChannels>, 2> buffers;
};

std::vector<float> makeNoise (unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.25f, 0.25f);
    std::vector<float> x ((size_t) (kSourceBlocks * kBlock));
    for (auto& s : x)
        s = uniform (random);
    return x;
}

// One block per iteration: both channels up, then both down, as the engine orders them.
template <class Filters>
void runBlocks (benchmark::State& state, Filters& filters)
{
    const std::array<std::vector<float>, kChannels> source { makeNoise (1), makeNoise (2) };
    std::array<std::vector<float>, kChannels> output;
    for (auto& channel : output)
        channel.assign (kBlock, 0.0f);

    int block = 0;
    for (auto _ : state)
    {
        float* oversampled[kChannels] = {};
        for (int c = 0; c < kChannels; ++c)
            oversampled[c] = filters.upsample (source[(size_t) c].data() + block * kBlock, kBlock, c);
        for (int c = 0; c < kChannels; ++c)
            filters.downsample (oversampled[c], output[(size_t) c].data(), kBlock, c);
        benchmark::DoNotOptimize (output[0].data());
        benchmark::DoNotOptimize (output[1].data());
        benchmark::ClobberMemory();
        block = (block + 1) % kSourceBlocks;
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * kBlock);
    state.counters["x_realtime"] =
        benchmark::Counter ((double) kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void scalarOversampler (benchmark::State& state)
{
    ScalarOversampler filters ((int) state.range (0));
    runBlocks (state, filters);
}

// target 0 leaves the choice to the dispatcher, as in the plug-in.
void vectorOversampler (benchmark::State& state, int64_t target)
{
    hwy::SetSupportedTargetsForTest (target);
    Oversampler filters;
    filters.prepare (kBlock);
    filters.setFactor ((int) state.range (0));
    runBlocks (state, filters);
    hwy::SetSupportedTargetsForTest (0);
}

BENCHMARK (scalarOversampler)->Name ("Oversampler/scalar")->ArgName ("factor")->Arg (2)->Arg (4);

const bool registered = []
{
    benchmark::RegisterBenchmark ("Oversampler/vector", vectorOversampler, int64_t { 0 })
        ->ArgName ("factor")
        ->Arg (2)
        ->Arg (4);
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
        benchmark::RegisterBenchmark ((std::string ("Oversampler/vector_") + hwy::TargetName (target)).c_str(),
                                      vectorOversampler, target)
            ->ArgName ("factor")
            ->Arg (2)
            ->Arg (4);
    return true;
}();
} // namespace
