// The saturation stage alone on 512-sample stereo blocks at the oversampled rates (96 and 192 kHz),
// TUBE and IRON, as the per-sample loop with the library's tanh did it and as the vector passes do
// it now, in one binary. Reported as x real time at the stage's own rate. The "glide" rows move the
// drive knob every block, so the per-sample smoothing never rests.

#include "dsp/DriveStage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr int kBlocksOfMaterial = 64; // the input cycles through this many different blocks
constexpr float kDrive = 6.0f;

// The stage as it was before its vector passes: one loop over the samples with the library's tanh
// per sample and channel. Kept here only as the yardstick.
struct ScalarDriveStage
{
    static constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
    static constexpr float kBias = 0.12f;

    void prepare (double sampleRate) noexcept
    {
        rate = sampleRate;
        dcPole = (float) std::exp (-kTwoPi * 4.0 / rate);
        lowCoefficient = onePole (110.0, rate);
        toneCoefficient = onePole (std::min (0.45 * rate, 28000.0), rate);
        k = (float) (1.0 - std::exp (-1.0 / (0.025 * rate)));
        snap = true;
        shaped = blocked = low = tone = {};
    }

    void setDrive (float driveKnob, bool iron) noexcept
    {
        const float x = std::clamp (driveKnob, 0.0f, 10.0f) / 10.0f;
        driveGainTarget = std::pow (10.0f, (34.0f * x - 20.0f) / 20.0f);
        ironAmountTarget = 0.8f + 3.2f * x;
        ironOn = iron;
        if (snap)
        {
            driveGain = driveGainTarget;
            ironAmount = ironAmountTarget;
            snap = false;
        }
    }

    void process (float* const* channels, int numChannels, int numSamples) noexcept
    {
        const volatile float bias = kBias;
        const float biasOut = std::tanh (bias);

        for (int i = 0; i < numSamples; ++i)
        {
            driveGain += (driveGainTarget - driveGain) * k;
            ironAmount += (ironAmountTarget - ironAmount) * k;
            const float normalise = 1.0f / (driveGain * (1.0f - biasOut * biasOut));

            for (int ch = 0; ch < numChannels; ++ch)
            {
                float& sample = channels[ch][i];
                const float u = (std::tanh (driveGain * sample + kBias) - biasOut) * normalise;
                const float v = dcPole * blocked[(size_t) ch] + (u - shaped[(size_t) ch]);
                shaped[(size_t) ch] = u;
                blocked[(size_t) ch] = v;

                if (!ironOn)
                {
                    sample = v;
                    continue;
                }

                float& l = low[(size_t) ch];
                float& z = tone[(size_t) ch];
                l = l + (v - l) * lowCoefficient;
                z = z + ((std::tanh (ironAmount * l) / ironAmount - l + v) - z) * toneCoefficient;
                sample = z;
            }
        }
    }

    static float onePole (double frequencyHz, double sampleRate) noexcept
    {
        return (float) (1.0 - std::exp (-kTwoPi * frequencyHz / sampleRate));
    }

    double rate = 96000.0;
    float dcPole = 0.999f;
    float lowCoefficient = 0.01f;
    float toneCoefficient = 1.0f;
    float k = 1.0f;
    float driveGain = 1.0f;
    float driveGainTarget = 1.0f;
    float ironAmount = 1.0f;
    float ironAmountTarget = 1.0f;
    bool ironOn = false;
    bool snap = true;
    std::array<float, 2> shaped {};
    std::array<float, 2> blocked {};
    std::array<float, 2> low {};
    std::array<float, 2> tone {};
};

// Programme-like material after the equaliser: a low tone and noise, up to about full scale.
std::array<std::vector<float>, 2> makeMaterial (double rate)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);
    std::array<std::vector<float>, 2> material;
    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock * kBlocksOfMaterial; ++i)
            material[c].push_back (
                0.6f * (float) std::sin (2.0 * 3.14159265358979323846 * (80.0 + 40.0 * (double) c) * i / rate) +
                uniform (random));
    return material;
}

// Arguments: rate in Hz, IRON (0 or 1), drive moving every block (0 or 1).
template <typename Stage>
void runDrive (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const bool iron = state.range (1) != 0;
    const bool glide = state.range (2) != 0;
    const auto material = makeMaterial (rate);

    Stage stage;
    stage.prepare (rate);
    stage.setDrive (kDrive, iron);
    std::array<std::vector<float>, 2> work { std::vector<float> (kBlock), std::vector<float> (kBlock) };
    float* channels[] = { work[0].data(), work[1].data() };
    int block = 0;
    for (auto _ : state)
    {
        const auto offset = (size_t) (block * kBlock);
        for (size_t c = 0; c < 2; ++c)
            std::copy_n (material[c].begin() + (std::ptrdiff_t) offset, kBlock, work[c].begin());
        if (glide)
            stage.setDrive (block % 2 == 0 ? kDrive + 2.0f : kDrive, iron);
        stage.process (channels, 2, kBlock);
        benchmark::DoNotOptimize (work[0].data());
        benchmark::DoNotOptimize (work[1].data());
        block = (block + 1) % kBlocksOfMaterial;
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * kBlock);
    state.counters["x_realtime"] =
        benchmark::Counter ((double) kBlock / rate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DriveScalar (benchmark::State& state)
{
    runDrive<ScalarDriveStage> (state);
}

void BM_DriveVector (benchmark::State& state)
{
    runDrive<kelvra::dsp::DriveStage> (state);
}

void driveCases (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "iron", "glide" });
    for (const int64_t rate : { 96000, 192000 })
        for (const int64_t iron : { 0, 1 })
            b->Args ({ rate, iron, 0 });
    b->Args ({ 96000, 1, 1 });
}
} // namespace

BENCHMARK (BM_DriveScalar)->Apply (driveCases);
BENCHMARK (BM_DriveVector)->Apply (driveCases);
