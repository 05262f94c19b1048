#pragma once

#include "tests/state/StateBlock.h"
#include "tests/support/MessagePump.h"
#include "tools/host/Vst3Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ostrel::test
{
// The bundle this build produced, not whatever is installed for the user.
inline juce::File builtVst3Module()
{
    return juce::File (OSTREL_VST3_MODULE);
}

// The host program of that name, or -1.
inline int programIndex (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName (i) == name)
            return i;
    return -1;
}

// The longest run of exact zeros in [from, to): how long a fade held the output silent.
inline int longestSilence (const std::vector<float>& samples, size_t from, size_t to)
{
    int longest = 0, run = 0;
    for (size_t i = from; i < to; ++i)
    {
        run = samples[i] == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

// What the host keeps is the framework's hosting form: binary XML "VST3PluginState" with the
// component's state, base64-encoded, under "IComponent". That state is our block as the
// plug-in's VST3 client wrote it.
inline juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hosted;
    instance.getStateInformation (hosted);
    juce::MemoryBlock component;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), (int) hosted.getSize()))
        if (const auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

// Hands the plug-in's VST3 client these bytes as the component's state.
inline void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hosted;
    juce::AudioProcessor::copyXmlToBinary (state, hosted);
    instance.setStateInformation (hosted.getData(), (int) hosted.getSize());
}

// What the client appends behind our block: eight zero bytes, the length of its private data
// as 64 bits (0: it writes no bypass tree for a processor with a bypass parameter of its own)
// and its marker.
inline juce::MemoryBlock clientTrailer()
{
    juce::MemoryBlock trailer;
    juce::MemoryOutputStream out (trailer, false);
    out.writeInt64 (0);
    out.writeInt64 (0);
    out << "JUCEPrivateData";
    return trailer;
}

// Our block's own length, from its header: the text, the header and the zero byte.
inline size_t ownLength (const juce::MemoryBlock& component)
{
    if (component.getSize() < (size_t) kStateHeaderBytes)
        return 0;
    return (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4) +
           (size_t) kStateHeaderBytes + 1;
}

inline juce::MemoryBlock withTrailer (juce::MemoryBlock block)
{
    const auto trailer = clientTrailer();
    block.append (trailer.getData(), trailer.getSize());
    return block;
}

// A fresh instance of the built module for each test, hosted on this thread, which the test
// environment made the host's message thread.
class Vst3ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { reload(); }

    // A new instance in place of the old one, which goes first.
    void reload()
    {
        plugin.reset();
        juce::String error;
        plugin = host::Vst3Plugin::load (builtVst3Module(), error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    // Sets parameters written as on the render tool's command line, "os=4x stage=IRON", failing
    // the test on a refusal.
    void setParameters (const juce::String& settings)
    {
        for (const auto& setting : juce::StringArray::fromTokens (settings, " ", ""))
            ASSERT_TRUE (plugin->setParameterText (setting.upToFirstOccurrenceOf ("=", false, false),
                                                   setting.fromFirstOccurrenceOf ("=", false, false)))
                << setting;
    }

    // The instance's state restored as the host would restore it after this edit of its text.
    void restoreEdited (const juce::String& find, const juce::String& replacement)
    {
        const auto saved = componentState (plugin->instance());
        const auto edited = withReplaced (juce::MemoryBlock (saved.getData(), ownLength (saved)), find, replacement);
        setComponentState (plugin->instance(), withTrailer (edited));
    }

    // The plug-in's timers as the host sees them turn: a controller bound to "drive" in the
    // plug-in's state moves it in a block, and the plug-in's 33 ms timer applies the move on its
    // message thread, which the host's loop runs. The instance must be prepared.
    void bindTimerWitness()
    {
        restoreEdited ("<MIDI/>",
                       "<MIDI><CC cc=\"" + juce::String (kWitnessController) + "\" param=\"drive\"/></MIDI>");
    }

    // Plays blocks and runs the host's loop until the witness has seen the plug-in's timer turn
    // twice since the call. The plug-in's timers all turn in the order of what is left of their
    // periods: every other timer of 33 ms or less has then turned at least once since the call,
    // however late a loaded machine runs them. False when that has not happened in time.
    bool waitForPluginTimerTurns()
    {
        auto* drive = plugin->findParameter ("drive");
        if (drive == nullptr)
            return false;
        juce::AudioBuffer<float> audio (2, kWitnessBlock);
        for (int turn = 0; turn < 2; ++turn)
        {
            // To the end of the range away from where drive is, so that it moves.
            const auto before = drive->getValue();
            plugin->addMidi (juce::MidiMessage::controllerEvent (1, kWitnessController, before < 0.5f ? 127 : 0));
            const auto moved = waitUntil ([drive, before] { return drive->getValue() != before; },
                                          [this, &audio]
                                          {
                                              audio.clear();
                                              plugin->process (audio);
                                              plugin->idle (kWitnessStepMs);
                                          },
                                          kWitnessPatienceMs);
            if (!moved)
                return false;
        }
        return true;
    }

    std::unique_ptr<host::Vst3Plugin> plugin;

private:
    static constexpr int kWitnessController = 7;
    static constexpr int kWitnessBlock = 256;
    static constexpr int kWitnessStepMs = 2;
    // For the plug-in's timer on a loaded machine; a pass never waits this long.
    static constexpr int kWitnessPatienceMs = 10000;
};
} // namespace ostrel::test
