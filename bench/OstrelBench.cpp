#include "dsp/VectorTanh.h"
#include "plugin/OstrelPlugin.h"

#include <hwy/targets.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{
constexpr double kRate = 48000.0; // Hz
constexpr int kBlock = 512;
constexpr int kChannels = 2;
constexpr int kSourceSeconds = 2;          // the input loops over this much noise
constexpr float kSignalLevel = 0.25f;      // -12 dBFS noise
constexpr int kSamplesPerCall = 8192;      // timed together: 16 blocks of 512, 256 of 32
constexpr int kBurstSamples = 47 * kBlock; // about half a second

const char* const kOversampling[] = { "1x", "2x", "4x" };
const char* const kStages[] = { "CLEAN", "TUBE", "IRON" };

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

void setRaw (OstrelProcessor& processor, const char* id, float raw)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

// Every band of both channel sets doing work: the boosts and cuts up, L/R so that set B runs too.
void makeEverythingWork (OstrelProcessor& processor, int osIndex, int stage)
{
    const char* const bands[] = { "lowBoost", "lowAtten", "highBoost", "highAtten", "lmPeak", "dip", "hmPeak", "air" };
    constexpr float kKnob = 6.0f;
    for (const juce::String suffix : { "", "2" })
        for (const char* band : bands)
            setRaw (processor, (band + suffix).toRawUTF8(), kKnob);
    setRaw (processor, "chan", 1.0f); // L/R
    setRaw (processor, "os", (float) osIndex);
    setRaw (processor, "stage", (float) stage);
    setRaw (processor, "drive", kKnob);
}

juce::AudioBuffer<float> makeNoise (float level)
{
    juce::AudioBuffer<float> noise (kChannels, kSourceSeconds * (int) kRate);
    juce::Random random (42);
    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));
    return noise;
}

// Stages the next stretch of the looping source, then processes it in consecutive blocks of the
// given size, returning the thread CPU seconds spent in the processor alone. The clock is read
// once around the whole stretch: reading it costs more than a microsecond on some machines, as
// much as a small block itself.
class Feeder
{
public:
    Feeder (OstrelProcessor& p, const juce::AudioBuffer<float>& s, int blockSize = kBlock, int channels = kChannels,
            int samplesPerCall = kSamplesPerCall)
        : processor (p)
        , source (s)
        , block (blockSize)
        , blocksPerCall (std::max (1, samplesPerCall / blockSize))
        , staging (channels, blocksPerCall * blockSize)
    {
        for (int b = 0; b < blocksPerCall; ++b)
        {
            std::array<float*, kChannels> starts {};
            for (int c = 0; c < channels; ++c)
                starts[(size_t) c] = staging.getWritePointer (c, b * block);
            blocks.emplace_back (starts.data(), channels, block);
        }
    }

    double processNext()
    {
        const int span = staging.getNumSamples();
        for (int c = 0; c < staging.getNumChannels(); ++c)
            staging.copyFrom (c, 0, source, c, position, span);
        position = (position + span) % (source.getNumSamples() - span);

        const double before = threadCpuSeconds();
        for (auto& view : blocks)
            processor.processBlock (view, midi);
        return threadCpuSeconds() - before;
    }

    int samplesPerCall() const noexcept { return staging.getNumSamples(); }

private:
    OstrelProcessor& processor;
    const juce::AudioBuffer<float>& source;
    int block;
    int blocksPerCall;
    juce::AudioBuffer<float> staging;
    std::vector<juce::AudioBuffer<float>> blocks; // views into staging, one per block
    juce::MidiBuffer midi;
    int position = 0;
};

void report (benchmark::State& state, double audioSeconds, double cpuSeconds)
{
    state.counters["x_realtime"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
}

// One stretch of blocks per iteration, reported as x real time at the given rate.
void timeBlocks (benchmark::State& state, Feeder& feeder, double rate)
{
    double cpuSeconds = 0.0;
    long samples = 0;
    for (auto _ : state)
    {
        cpuSeconds += feeder.processNext();
        samples += feeder.samplesPerCall();
    }
    report (state, (double) samples / rate, cpuSeconds);
}

// One instance, 48 kHz stereo, 512-sample blocks, at one "os" and "stage" index.
void Process (benchmark::State& state, int osIndex, int stage)
{
    OstrelPlugin processor;
    makeEverythingWork (processor, osIndex, stage);
    processor.prepareToPlay (kRate, kBlock);
    const auto source = makeNoise (kSignalLevel);
    Feeder feeder (processor, source);
    timeBlocks (state, feeder, kRate);
}

// 1x TUBE as a host may run it: in small blocks, or on a mono track. Per sample, a block of 32
// should cost little more than one of 512, and mono no more than stereo.
void Shape (benchmark::State& state, int blockSize, int channels)
{
    OstrelPlugin processor;
    if (channels == 1)
        processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });
    makeEverythingWork (processor, 0, 1);
    processor.prepareToPlay (kRate, blockSize);
    const auto source = makeNoise (kSignalLevel);
    Feeder feeder (processor, source, blockSize, channels);
    timeBlocks (state, feeder, kRate);
}

// 1x TUBE in blocks of 32 and of 512 on two instances, a stretch of each in turn in every
// iteration, so that the machine's drift in speed touches both alike: "small_block_cost" is what
// a sample costs in blocks of 32 over what it costs in blocks of 512.
void SmallBlockCost (benchmark::State& state)
{
    OstrelPlugin small, large;
    for (auto* processor : { &small, &large })
        makeEverythingWork (*processor, 0, 1);
    small.prepareToPlay (kRate, 32);
    large.prepareToPlay (kRate, kBlock);
    const auto source = makeNoise (kSignalLevel);
    Feeder smallFeeder (small, source, 32), largeFeeder (large, source, kBlock);
    double smallSeconds = 0.0, largeSeconds = 0.0;
    long samples = 0;
    for (auto _ : state)
    {
        smallSeconds += smallFeeder.processNext();
        largeSeconds += largeFeeder.processNext();
        samples += kSamplesPerCall;
    }
    state.counters["small_block_cost"] = largeSeconds > 0.0 ? smallSeconds / largeSeconds : 0.0;
    state.counters["x_realtime_32"] = smallSeconds > 0.0 ? (double) samples / kRate / smallSeconds : 0.0;
    state.counters["x_realtime_512"] = largeSeconds > 0.0 ? (double) samples / kRate / largeSeconds : 0.0;
}

// Bursts of loud signal and silence in turn, the same work for both members of the pair; only
// which half is timed differs. Silence after a loud passage is where decaying filter states
// would turn subnormal and slow the processor down.
void LoudThenSilence (benchmark::State& state, bool timeSilence)
{
    OstrelPlugin processor;
    makeEverythingWork (processor, 2, 2); // 4x IRON: the heaviest path
    processor.prepareToPlay (kRate, kBlock);
    const auto loud = makeNoise (1.0f);
    juce::AudioBuffer<float> silent (kChannels, loud.getNumSamples());
    silent.clear();
    Feeder loudFeeder (processor, loud, kBlock, kChannels, kBurstSamples);
    Feeder silentFeeder (processor, silent, kBlock, kChannels, kBurstSamples);

    double cpuSeconds = 0.0;
    long timedSamples = 0;
    for (auto _ : state)
    {
        const double loudSeconds = loudFeeder.processNext();
        const double silentSeconds = silentFeeder.processNext();
        cpuSeconds += timeSilence ? silentSeconds : loudSeconds;
        timedSamples += kBurstSamples;
    }
    report (state, (double) timedSamples / kRate, cpuSeconds);
}

// At 96 kHz and 4x the equaliser runs at 384 kHz. The same settings, once set before preparing
// (every band designed at once) and once reached by a 25 ms glide from the defaults, must cost the
// same once the glide is over: a band that never landed would be redesigned every 16 samples.
void HighRate (benchmark::State& state, bool glided)
{
    constexpr double kHighRate = 96000.0;
    constexpr double kGlideSeconds = 0.5; // untimed, far longer than the glide takes to land

    // Every frequency moves as well, to its highest step (the parameter clamps the index): the
    // glide of ln f is what could stop short of landing.
    constexpr float kHighestStep = 99.0f;
    const auto setEverything = [] (OstrelProcessor& p)
    {
        makeEverythingWork (p, 2, 1);
        const char* const frequencies[] = { "lowFreq", "highFreq", "highAttSel", "lmFreq",
                                            "dipFreq", "hmFreq",   "airFreq" };
        for (const juce::String suffix : { "", "2" })
            for (const char* frequency : frequencies)
                setRaw (p, (frequency + suffix).toRawUTF8(), kHighestStep);
    };

    OstrelPlugin processor;
    setRaw (processor, "os", 2.0f);
    setRaw (processor, "stage", 1.0f);
    if (!glided)
        setEverything (processor);
    processor.prepareToPlay (kHighRate, kBlock);
    if (glided)
        setEverything (processor);

    const auto source = makeNoise (kSignalLevel);
    Feeder feeder (processor, source);
    for (int i = 0; i < (int) (kGlideSeconds * kHighRate) / feeder.samplesPerCall() + 1; ++i)
        feeder.processNext();
    timeBlocks (state, feeder, kHighRate);
}

void HighRateSetBeforePreparing (benchmark::State& state)
{
    HighRate (state, false);
}

void HighRateAfterAGlide (benchmark::State& state)
{
    HighRate (state, true);
}

void LoudSignal (benchmark::State& state)
{
    LoudThenSilence (state, false);
}

void SilenceAfterLoud (benchmark::State& state)
{
    LoudThenSilence (state, true);
}
} // namespace

int main (int argc, char** argv)
{
    // The processor's timers and parameter tree need the framework's message manager.
    const juce::ScopedJuceInitialiser_GUI juceInit;

    // OSTREL_BENCH_TARGET=AVX2 (a vector target as the vector library names it) runs the signal
    // path on that target alone, to measure a machine class below this one.
    if (const char* wanted = std::getenv ("OSTREL_BENCH_TARGET"))
    {
        bool found = false;
        for (const auto target : hwy::SupportedAndGeneratedTargets())
            if (std::strcmp (hwy::TargetName (target), wanted) == 0)
            {
                hwy::SetSupportedTargetsForTest (target);
                found = true;
            }
        if (!found)
        {
            std::fprintf (stderr, "OSTREL_BENCH_TARGET: %s is not a target this machine runs\n", wanted);
            return 1;
        }
    }
    benchmark::AddCustomContext ("vector target", kelvra::dsp::vectorTarget());

    for (int os = 0; os < 3; ++os)
        for (int stage = 0; stage < 3; ++stage)
            benchmark::RegisterBenchmark ((std::string ("Process/") + kOversampling[os] + "/" + kStages[stage]).c_str(),
                                          Process, os, stage);
    benchmark::RegisterBenchmark ("Shape/1x/TUBE/block:512", Shape, kBlock, kChannels);
    benchmark::RegisterBenchmark ("Shape/1x/TUBE/block:32", Shape, 32, kChannels);
    benchmark::RegisterBenchmark ("Shape/1x/TUBE/mono", Shape, kBlock, 1);
    benchmark::RegisterBenchmark ("Shape/1x/TUBE/SmallBlockCost", SmallBlockCost);
    benchmark::RegisterBenchmark ("LoudSignal", LoudSignal);
    benchmark::RegisterBenchmark ("SilenceAfterLoud", SilenceAfterLoud);
    benchmark::RegisterBenchmark ("HighRate/96k/4x/TUBE/SetBeforePreparing", HighRateSetBeforePreparing);
    benchmark::RegisterBenchmark ("HighRate/96k/4x/TUBE/AfterAGlide", HighRateAfterAGlide);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
