#include "formats/clap/HostParameterId.h"
#include "tools/host/ClapHost.h"
#include "tools/host/HostedPlugin.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace ostrel::host
{
namespace
{
// The editor in the host's window; it must close before the plug-in goes.
class ClapEditor final : public HostedEditor
{
public:
    explicit ClapEditor (ClapHost& hostWithGui)
        : host (hostWithGui)
    {
    }
    ~ClapEditor() override { host.closeGui(); }

    X11Window& window() override { return *host.guiWindow(); }
    void idle (int milliseconds) override { host.idle (milliseconds); }

private:
    ClapHost& host;
};

// A built .clap module hosted through our own small CLAP host. A parameter's CLAP id is the hash
// of its id string that the VST3 module publishes too (hostParameterId), so a parameter is found
// by its own id among those the plug-in lists, wherever the layout puts it.
class ClapPlugin final : public HostedPlugin
{
public:
    explicit ClapPlugin (std::unique_ptr<ClapModule> loaded)
        : module (std::move (loaded))
    {
    }

    // The instance goes before the module that holds its code.
    ~ClapPlugin() override { host.destroy(); }

    bool create (juce::String& error)
    {
        std::string reason;
        if (!host.create (*module, nullptr, reason))
        {
            error = "could not create the CLAP plug-in: " + juce::String (reason);
            return false;
        }
        for (std::uint32_t index = 0; index < host.paramCount(); ++index)
            if (clap_param_info_t info {}; host.paramInfo (index, info))
                parameters.emplace (info.id, info);
        return true;
    }

    juce::String formatName() const override { return "CLAP"; }

    bool prepare (double sampleRate, int maximumBlock, int channels) override
    {
        if (channels < 1 || channels > 2 || maximumBlock < 1)
            return false;

        // Ports and rate change only while inactive; activating again also starts afresh.
        host.deactivate();
        preparedBlock = 0;
        if (!host.selectChannels ((std::uint32_t) channels) ||
            !host.activate (sampleRate, 1, (std::uint32_t) maximumBlock))
            return false;
        preparedBlock = maximumBlock;
        preparedChannels = channels;
        return host.startProcessing();
    }

    void process (juce::AudioBuffer<float>& buffer) override
    {
        jassert (preparedBlock > 0);
        const int channels = std::min (buffer.getNumChannels(), preparedChannels);
        const int total = buffer.getNumSamples();
        // Never hand the plug-in more than it was prepared for, even if the caller does.
        for (int start = 0; start < total; start += preparedBlock)
        {
            const int length = std::min (preparedBlock, total - start);
            float* channelPointers[2] {};
            for (int c = 0; c < channels; ++c)
                channelPointers[c] = buffer.getWritePointer (c, start);
            host.process (channelPointers, channelPointers, (std::uint32_t) channels, (std::uint32_t) length, toPlugin,
                          fromPlugin);
            toPlugin.clear();
            fromPlugin.clear();
        }
    }

    bool setParameterText (const juce::String& id, const juce::String& text) override
    {
        const auto* info = find (id);
        if (info == nullptr)
            return false;
        const auto value = valueForText (*info, text);
        if (!value)
            return false;

        // Applied at once, as a host applies an edit made while no block runs.
        toPlugin.addParamValue (0, info->id, *value, info->cookie);
        host.flush (toPlugin, fromPlugin);
        toPlugin.clear();
        fromPlugin.clear();
        return true;
    }

    bool hasParameter (const juce::String& id) override { return find (id) != nullptr; }

    int latencySamples() override { return (int) host.latency(); }

    // The plug-in's timers and messages run in this loop, and a latency change it reports while
    // active comes back here as a restart.
    void idle (int milliseconds) override { host.idle (milliseconds); }

    bool hasEditor() override { return host.gui() != nullptr; }

    std::unique_ptr<HostedEditor> openEditor (juce::String& error, int width, int height) override
    {
        std::string reason;
        if (!host.openGui (reason, (std::uint32_t) std::max (width, 0), (std::uint32_t) std::max (height, 0)))
        {
            error = juce::String (reason);
            return nullptr;
        }
        return std::make_unique<ClapEditor> (host);
    }

private:
    const clap_param_info_t* find (const juce::String& id) const
    {
        const auto found = parameters.find (ostrel::clap::hostParameterId (id));
        return found != parameters.end() ? &found->second : nullptr;
    }

    // The plain value for a text a user typed, or nothing when the parameter has no such value.
    std::optional<double> valueForText (const clap_param_info_t& info, const juce::String& text) const
    {
        const auto id = info.id;
        const auto wanted = text.trim();

        if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
        {
            // Choices and switches: exactly one of the texts the plug-in shows for its steps.
            for (double step = info.min_value; step <= info.max_value; step += 1.0)
            {
                std::string shown;
                if (host.valueToText (id, step, shown) && juce::String (shown).trim().equalsIgnoreCase (wanted))
                    return step;
            }
            return std::nullopt;
        }

        double value = 0.0;
        if (!startsWithNumber (wanted) || !host.textToValue (id, wanted.toStdString(), value))
            return std::nullopt;

        // The plug-in clamps a number outside its range; reading its text back refuses "drive=15"
        // instead of setting 10 without a word.
        std::string shown;
        if (!host.valueToText (id, value, shown) || !readsBackAs (juce::String (shown), wanted))
            return std::nullopt;
        return value;
    }

    std::unique_ptr<ClapModule> module;
    ClapHost host;
    // What the plug-in lists, by CLAP id.
    std::map<clap_id, clap_param_info_t> parameters;
    ClapEventList toPlugin;
    ClapEventList fromPlugin;
    int preparedBlock = 0;
    int preparedChannels = 0;
};
} // namespace

std::unique_ptr<HostedPlugin> loadClapPlugin (const juce::File& module, juce::String& error)
{
    std::string reason;
    auto loaded = ClapModule::open (module.getFullPathName().toStdString(), reason);
    if (loaded == nullptr)
    {
        error = juce::String (reason);
        return nullptr;
    }

    auto plugin = std::make_unique<ClapPlugin> (std::move (loaded));
    if (!plugin->create (error))
        return nullptr;
    return plugin;
}
} // namespace ostrel::host
