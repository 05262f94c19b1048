// Host state blocks are outside input: whatever a project file holds reaches setStateInformation.
// Every input must leave the plug-in working: no crash, no hang, no sanitizer report, and audio
// that stays finite afterwards.
#include "processor/OstrelProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 64;

struct Instance
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    OstrelProcessor processor;
    juce::AudioBuffer<float> buffer { 2, kBlockSize };
    juce::MidiBuffer midi;

    Instance() { processor.prepareToPlay (kSampleRate, kBlockSize); }
};

Instance& instance()
{
    static Instance shared;
    return shared;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& fixture = instance();
    fixture.processor.setStateInformation (data, (int) std::min<std::size_t> (size, 1 << 20));

    for (int c = 0; c < fixture.buffer.getNumChannels(); ++c)
        for (int i = 0; i < kBlockSize; ++i)
            fixture.buffer.setSample (c, i, std::sin (0.05f * (float) i) * 0.5f);
    fixture.processor.processBlock (fixture.buffer, fixture.midi);
    for (int c = 0; c < fixture.buffer.getNumChannels(); ++c)
        for (int i = 0; i < kBlockSize; ++i)
            if (!std::isfinite (fixture.buffer.getSample (c, i)))
                std::abort();

    juce::MemoryBlock saved;
    fixture.processor.getStateInformation (saved);
    return 0;
}
