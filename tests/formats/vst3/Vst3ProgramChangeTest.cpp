// A host program change while audio plays, through the built module. The editor is never opened,
// so the plug-in runs its message loop on a thread of its own and the host's call arrives from
// another thread: the load must still happen, once, behind the transition fade.

#include "processor/ParameterIds.h"
#include "tests/formats/vst3/ModuleFixture.h"
#include "tests/support/MessagePump.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{
using ostrel::test::longestSilence;
using ostrel::test::programIndex;
using ostrel::test::Vst3ModuleTest;

namespace ProgramChangeConstants
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr double toneHz = 440.0;
constexpr float toneLevel = 0.25f;
// The engine settles from silence within this; steps before it are not the signal's own.
constexpr double warmUpSeconds = 0.1;
constexpr double secondsBeforeChange = 0.5;
constexpr double secondsAfterChange = 1.0;
// Where the output is taken as settled on the new preset again.
constexpr double settledTailSeconds = 0.4;
// The fade holds 40 ms of silence after the change, plus the latency.
constexpr int heldSilenceSamples = 1920;
// Blocks come about as fast as a real host sends them, so the plug-in sees audio running and its
// 2 ms timer keeps up with the fade.
constexpr int idleMsPerBlock = 4;
constexpr int stepMs = 2;
// For the plug-in's message thread to load the program on a loaded machine; a pass never waits
// this long.
constexpr int loadPatienceMs = 10000;
constexpr const char* programName = "Vocals - Vocal Radio Sheen";
} // namespace ProgramChangeConstants

// What "Vocal Radio Sheen" sets, as normalised values; every other parameter loads its default.
// A knob 0..10 is value / 10, a choice of n entries index / (n - 1).
const std::map<juce::String, double>& presetValues()
{
    static const std::map<juce::String, double> values {
        { "highBoost", 0.4 }, { "highFreq", 5.0 / 6.0 }, { "highBw", 0.8 },   { "air", 0.3 },
        { "airFreq", 1.0 },   { "lowAtten", 0.3 },       { "lowFreq", 0.75 }, { "stage", 1.0 },
    };
    return values;
}

// Whether the host sees every parameter at the preset's value.
bool showsThePreset (ostrel::host::Vst3Plugin& plugin)
{
    for (const auto* id : kelvra::paramIds)
    {
        auto* parameter = plugin.findParameter (id);
        if (parameter == nullptr)
            return false;
        const auto found = presetValues().find (id);
        const double expected = found != presetValues().end() ? found->second : parameter->getDefaultValue();
        if (std::abs (parameter->getValue() - expected) > 1.0e-6)
            return false;
    }
    return true;
}

float largestStep (const std::vector<float>& samples, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        largest = std::max (largest, std::abs (samples[i] - samples[i - 1]));
    return largest;
}
} // namespace

TEST_F (Vst3ModuleTest, AProgramChangeWhileAudioPlaysFadesWithoutAClickAndLandsOnThePreset)
{
    auto& instance = plugin->instance();
    const int program = programIndex (instance, ProgramChangeConstants::programName);
    ASSERT_GT (program, 0) << "no program " << ProgramChangeConstants::programName;
    ASSERT_TRUE (plugin->prepare (ProgramChangeConstants::rate, ProgramChangeConstants::block, 2));

    std::vector<float> output;
    long long sampleIndex = 0;
    // Once the fade has taken the output to silence, the host waits for the plug-in's message
    // thread to load the program before it sends the next block, as a host held up by a loaded
    // machine would: a load later than the fade's patience is heard unfaded, by design.
    bool awaitingTheLoad = false;
    const auto play = [&] (double seconds)
    {
        const int blocks = (int) std::ceil (seconds * ProgramChangeConstants::rate / ProgramChangeConstants::block);
        juce::AudioBuffer<float> audio (2, ProgramChangeConstants::block);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < ProgramChangeConstants::block; ++i, ++sampleIndex)
            {
                const auto phase = juce::MathConstants<double>::twoPi * ProgramChangeConstants::toneHz *
                                   (double) sampleIndex / ProgramChangeConstants::rate;
                const auto sample = ProgramChangeConstants::toneLevel * (float) std::sin (phase);
                audio.setSample (0, i, sample);
                audio.setSample (1, i, sample);
            }
            plugin->process (audio);
            output.insert (output.end(), audio.getReadPointer (0),
                           audio.getReadPointer (0) + ProgramChangeConstants::block);
            if (awaitingTheLoad && audio.getMagnitude (0, 0, ProgramChangeConstants::block) == 0.0f)
            {
                EXPECT_TRUE (ostrel::test::waitUntil ([this] { return showsThePreset (*plugin); },
                                                      [this] { plugin->idle (ProgramChangeConstants::stepMs); },
                                                      ProgramChangeConstants::loadPatienceMs))
                    << "the program never loaded";
                awaitingTheLoad = false;
            }
            plugin->idle (ProgramChangeConstants::idleMsPerBlock);
        }
    };

    play (ProgramChangeConstants::secondsBeforeChange);
    const auto changeAt = output.size();
    instance.setCurrentProgram (program);
    awaitingTheLoad = true;
    play (ProgramChangeConstants::secondsAfterChange);

    // No click: no step between samples larger than the tone's own, before or after the change.
    const auto warmUp = (size_t) (ProgramChangeConstants::warmUpSeconds * ProgramChangeConstants::rate);
    const auto tail =
        output.size() - (size_t) (ProgramChangeConstants::settledTailSeconds * ProgramChangeConstants::rate);
    const float ownStep = std::max (largestStep (output, warmUp, changeAt), largestStep (output, tail, output.size()));
    ASSERT_GT (ownStep, 0.0f) << "no sound came out";
    float worst = 0.0f;
    size_t worstAt = 0;
    for (size_t i = warmUp + 1; i < output.size(); ++i)
    {
        if (const float step = std::abs (output[i] - output[i - 1]); step > worst)
        {
            worst = step;
            worstAt = i;
        }
    }
    EXPECT_LE (worst, ownStep * 1.01f) << "a step of " << worst << " at sample " << worstAt << " (change at "
                                       << changeAt << "), the tone's own largest is " << ownStep;

    // The change went behind the fade: the output was held silent.
    EXPECT_GE (longestSilence (output, changeAt, output.size()), ProgramChangeConstants::heldSilenceSamples);

    // The parameters are the preset's, every one not named at its default.
    EXPECT_FALSE (awaitingTheLoad) << "the output never went silent for the change";
    EXPECT_EQ (instance.getCurrentProgram(), program);
    for (const auto* id : kelvra::paramIds)
    {
        auto* parameter = plugin->findParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        const auto found = presetValues().find (id);
        const double expected = found != presetValues().end() ? found->second : parameter->getDefaultValue();
        EXPECT_NEAR (parameter->getValue(), expected, 1.0e-6) << id;
    }
}
