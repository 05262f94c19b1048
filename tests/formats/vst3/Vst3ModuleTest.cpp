#include "tests/formats/vst3/ModuleFixture.h"
#include "tests/support/MessagePump.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
using ostrel::host::vst3ParameterId;
using ostrel::test::Vst3ModuleTest;

struct Parameter
{
    juce::String id;
    juce::String name;
};

constexpr int kOwnParameters = 41;

// What a host must see, in this order: set A's sixteen band parameters, the nine globals, then
// set B's sixteen with "2" on the id and " (R/S)" on the name. Written out here rather than
// taken from the plug-in's tables, so that a change there shows up as a failure.
std::vector<Parameter> expectedParameters()
{
    const std::array<Parameter, 16> band { {
        { "lowFreq", "Low Frequency" },
        { "lowBoost", "Low Boost" },
        { "lowAtten", "Low Atten" },
        { "highFreq", "High Frequency" },
        { "highBw", "Bandwidth" },
        { "highBoost", "High Boost" },
        { "highAtten", "High Atten" },
        { "highAttSel", "Atten Select" },
        { "lmFreq", "Low Mid Frequency" },
        { "lmPeak", "Low Mid Peak" },
        { "dipFreq", "Dip Frequency" },
        { "dip", "Dip" },
        { "hmFreq", "High Mid Frequency" },
        { "hmPeak", "High Mid Peak" },
        { "airFreq", "Air Frequency" },
        { "air", "Air" },
    } };
    const std::array<Parameter, 9> global { {
        { "drive", "Drive" },
        { "output", "Output" },
        { "stage", "Stage" },
        { "chan", "Channel" },
        { "autogain", "Auto Gain" },
        { "eqin", "EQ In" },
        { "bypass", "Bypass" },
        { "os", "Oversampling" },
        { "delta", "Delta" },
    } };

    std::vector<Parameter> all (band.begin(), band.end());
    all.insert (all.end(), global.begin(), global.end());
    for (const auto& p : band)
        all.push_back ({ p.id + "2", p.name + " (R/S)" });
    return all;
}

juce::String hostIdOf (const juce::AudioProcessorParameter& parameter)
{
    auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    return hosted != nullptr ? hosted->getParameterID() : juce::String();
}

// Polls the host's view of the latency while its message loop runs; the plug-in reports a change
// from a timer on its own message thread.
int latencyAfterWaiting (ostrel::host::Vst3Plugin& plugin, int expected)
{
    // For the plug-in's 33 ms timer on a loaded machine; a pass never waits this long.
    constexpr int kPatienceMs = 10000, kStepMs = 2;
    ostrel::test::waitUntil ([&plugin, expected] { return plugin.latencySamples() == expected; },
                             [&plugin] { plugin.idle (kStepMs); }, kPatienceMs);
    return plugin.latencySamples();
}
} // namespace

TEST_F (Vst3ModuleTest, DescribesItselfAsTheEqualiser)
{
    const auto& d = plugin->description();
    EXPECT_EQ (d.name, "OSTREL");
    EXPECT_EQ (d.manufacturerName, "Vesk DSP");
    EXPECT_EQ (d.version, "1.1.1");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.category.contains ("EQ")) << "category " << d.category;
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (plugin->instance().getName(), "OSTREL");
}

TEST_F (Vst3ModuleTest, PublishesItsParametersInLayoutOrder)
{
    const auto expected = expectedParameters();
    const auto& parameters = plugin->instance().getParameters();
    ASSERT_GE (parameters.size(), kOwnParameters);

    for (int i = 0; i < kOwnParameters; ++i)
    {
        const auto& want = expected[(size_t) i];
        EXPECT_EQ (hostIdOf (*parameters[i]), vst3ParameterId (want.id))
            << "parameter " << i << " should be " << want.id;
        EXPECT_EQ (parameters[i]->getName (100), want.name) << "parameter " << i << " (" << want.id << ")";
    }

    // Behind ours the framework's client adds a parameter per MIDI controller and, once there are
    // programs, a program selector; nothing else may appear.
    for (int i = kOwnParameters; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (100);
        EXPECT_TRUE (name.startsWith ("MIDI CC ") || name == "Program") << "unexpected parameter " << i << ": " << name;
    }
}

TEST_F (Vst3ModuleTest, OffersProgramsOnlyWithTheirSelector)
{
    // The client publishes a program list, with a "Program" parameter to choose from it, only
    // when the plug-in has more than one program; the first is always "Init".
    auto& instance = plugin->instance();
    const auto& parameters = instance.getParameters();
    const auto selector = std::find_if (parameters.begin() + kOwnParameters, parameters.end(),
                                        [] (auto* p) { return p->getName (100) == "Program"; });
    const bool hasSelector = selector != parameters.end();

    if (instance.getNumPrograms() == 0)
    {
        EXPECT_FALSE (hasSelector) << "a program selector without programs";
        return;
    }
    EXPECT_TRUE (hasSelector) << instance.getNumPrograms() << " programs and no selector";
    EXPECT_GT (instance.getNumPrograms(), 1);
    EXPECT_EQ (instance.getProgramName (0), "Init");
}

TEST_F (Vst3ModuleTest, AllButOversamplingAndDeltaAreAutomatable)
{
    for (const auto& p : expectedParameters())
    {
        auto* parameter = plugin->findParameter (p.id);
        ASSERT_NE (parameter, nullptr) << p.id;
        const bool automatable = p.id != "os" && p.id != "delta";
        EXPECT_EQ (parameter->isAutomatable(), automatable) << p.id;
    }
}

TEST_F (Vst3ModuleTest, ShowsDefaultValuesAsTheirTexts)
{
    const struct
    {
        const char* id;
        const char* text;
    } rows[] = {
        { "drive", "3.0" },     { "output", "0.0 dB" },   { "os", "2x" },         { "stage", "TUBE" },
        { "chan", "STEREO" },   { "highBw", "5.0" },      { "lowBoost", "0.0" },  { "lowFreq", "60 Hz" },
        { "dipFreq", "1 kHz" }, { "airFreq2", "20 kHz" }, { "hmFreq2", "3 kHz" }, { "highAttSel", "10 kHz" },
    };
    for (const auto& row : rows)
    {
        auto* parameter = plugin->findParameter (row.id);
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.text) << row.id;
    }
}

TEST_F (Vst3ModuleTest, TakesValuesAsAUserTypesThem)
{
    const struct
    {
        const char* id;
        const char* typed;
        const char* shown;
    } accepted[] = {
        { "os", "4x", "4x" },
        { "os", "1x", "1x" },
        { "stage", "iron", "IRON" },
        { "chan", "M/S", "M/S" },
        { "drive", "7", "7.0" },
        { "drive", "2.35", "2.3" },
        { "output", "-3", "-3.0 dB" },
        { "output", "+1.5 dB", "+1.5 dB" },
        { "dipFreq", "7 kHz", "7 kHz" },
        { "lowFreq2", "20 Hz", "20 Hz" },
    };
    for (const auto& row : accepted)
    {
        ASSERT_TRUE (plugin->setParameterText (row.id, row.typed)) << row.id << "=" << row.typed;
        EXPECT_EQ (plugin->findParameter (row.id)->getCurrentValueAsText(), row.shown) << row.id << "=" << row.typed;
    }

    const struct
    {
        const char* id;
        const char* typed;
    } refused[] = {
        { "nosuch", "1" },                         // no such parameter
        { "os", "3x" },                            // not one of the choices
        { "stage", "" },                           // nothing typed
        { "drive", "loud" },    { "drive", "15" }, // beyond the range, which the plug-in would clamp quietly
        { "output", "-13 dB" }, { "lowFreq", "61 Hz" },
    };
    for (const auto& row : refused)
        EXPECT_FALSE (plugin->setParameterText (row.id, row.typed)) << row.id << "=" << row.typed;
}

TEST_F (Vst3ModuleTest, ReportsTheLatencyOfTheOversamplingInForce)
{
    ASSERT_TRUE (plugin->prepare (48000.0, 512, 2));
    EXPECT_EQ (plugin->latencySamples(), 16) << "2x by default";

    const struct
    {
        const char* os;
        int latency;
    } rows[] = { { "4x", 24 }, { "1x", 0 }, { "2x", 16 } };

    juce::AudioBuffer<float> block (2, 512);
    for (const auto& row : rows)
    {
        ASSERT_TRUE (plugin->setParameterText ("os", row.os));
        block.clear();
        plugin->process (block);
        EXPECT_EQ (latencyAfterWaiting (*plugin, row.latency), row.latency) << "after switching to " << row.os;
    }
}

TEST_F (Vst3ModuleTest, AcceptsMatchingMonoOrStereoBuses)
{
    using Set = juce::AudioChannelSet;
    const struct
    {
        const char* name;
        Set in, out;
        bool accepted;
    } rows[] = {
        { "mono/mono", Set::mono(), Set::mono(), true },
        { "stereo/stereo", Set::stereo(), Set::stereo(), true },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "5.1/5.1", Set::create5point1(), Set::create5point1(), false },
    };
    for (const auto& row : rows)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);
        EXPECT_EQ (plugin->instance().checkBusesLayoutSupported (layout), row.accepted) << row.name;
    }
}
