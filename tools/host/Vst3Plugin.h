#pragma once

#include "tools/host/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace ostrel::host
{
// The id under which the framework's VST3 client publishes a parameter (hostParameterId: the
// 31-bit hash of the parameter's own id string), as the decimal text the hosting gives it as.
juce::String vst3ParameterId (const juce::String& parameterId);

// A built .vst3 bundle loaded through the framework's VST3 hosting. Message thread only: the
// calling thread must be the one that owns the juce::MessageManager.
class Vst3Plugin final : public HostedPlugin
{
public:
    // The first plug-in in the bundle, or null with the reason in error.
    static std::unique_ptr<Vst3Plugin> load (const juce::File& module, juce::String& error);

    Vst3Plugin (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description);
    ~Vst3Plugin() override;

    juce::String formatName() const override { return "VST3"; }
    bool prepare (double sampleRate, int maximumBlock, int channels) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    bool setParameterText (const juce::String& id, const juce::String& text) override;
    bool hasParameter (const juce::String& id) override { return findParameter (id) != nullptr; }
    int latencySamples() override;
    bool loadFactoryPreset (const juce::String& name) override;
    void idle (int milliseconds) override;
    bool hasEditor() override { return plugin->hasEditor(); }
    // The framework's editor for the view; it must close before the plug-in goes.
    std::unique_ptr<HostedEditor> openEditor (juce::String& error, int width, int height) override;

    // For module tests that inspect what the host sees: parameters, names, programs, buses.
    juce::AudioPluginInstance& instance() noexcept { return *plugin; }
    const juce::PluginDescription& description() const noexcept { return pluginDescription; }
    // By the plug-in's own id ("drive"), or by the VST3 id the host sees.
    juce::AudioProcessorParameter* findParameter (const juce::String& id) const;

    // How often the plug-in has marked the host's session as changed (IComponentHandler2::
    // setDirty, which the framework's hosting hands on as a change of state that is no parameter).
    // The plug-in may call from its own message thread; read on any thread.
    int dirtyMarks() const noexcept { return changes.dirtyMarks.load(); }
    // A MIDI message for the start of the next block.
    void addMidi (const juce::MidiMessage& message) { midi.addEvent (message, 0); }

private:
    struct ChangeCounter final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++dirtyMarks;
        }
        std::atomic<int> dirtyMarks { 0 };
    };

    std::vector<float> parameterValues() const;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::PluginDescription pluginDescription;
    juce::MidiBuffer midi;
    int preparedBlock = 0;
    ChangeCounter changes;
};
} // namespace ostrel::host
