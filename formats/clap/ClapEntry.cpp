// The module's entry point: one factory offering one plug-in, the processor in our CLAP wrapper.

#include "formats/clap/CallGuard.h"
#include "formats/clap/ClapWrapper.h"
#include "plugin/OstrelPlugin.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstdio>
#include <cstring>
#include <mutex>

// createPluginFilter, the plug-in's factory function, is declared by the framework's
// audio-processors header and defined with the plug-in type.

namespace
{
const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_EQUALIZER,
                           CLAP_PLUGIN_FEATURE_DISTORTION, CLAP_PLUGIN_FEATURE_STEREO, nullptr };

// Name, vendor, version and description come from the product identity in the build; the id is
// written out because projects store it and it must never change.
const clap_plugin_descriptor_t descriptor {
    CLAP_VERSION_INIT,
    "com.veskdsp.ostrel",     // id
    JucePlugin_Name,          // name
    JucePlugin_Manufacturer,  // vendor
    "",                       // url
    "",                       // manual url
    "",                       // support url
    JucePlugin_VersionString, // version
    JucePlugin_Desc,          // description
    features,
};

const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
    if (host == nullptr || !clap_version_is_compatible (host->clap_version))
        return nullptr;

    if (pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0)
    {
        std::fprintf (stderr, "OSTREL: no plug-in with the id \"%s\" in this module (it holds \"%s\")\n",
                      pluginId != nullptr ? pluginId : "", descriptor.id);
        return nullptr;
    }

    // Hosts may create on several threads at once; the framework's set-up is not made for that.
    const std::lock_guard<std::mutex> lock (ostrel::clap::ClapWrapper::lifetimeLock());

    // The framework must be up while the processor is built; the wrapper then keeps it up for
    // as long as it lives.
    const juce::ScopedJuceInitialiser_GUI frameworkForThisCall;
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* wrapper = new ostrel::clap::ClapWrapper (
        host, &descriptor, std::move (processor),
        [] (juce::AudioProcessor& p) { return static_cast<OstrelProcessor&> (p).lastStateAccepted(); },
        [] (juce::AudioProcessor& p)
        { return static_cast<OstrelProcessor&> (p).platform.midiLearn.isApplyingOnThisThread(); });
    return wrapper->clapPlugin();
}

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> std::uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, std::uint32_t index) -> const clap_plugin_descriptor_t*
    { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory_t* f, const clap_host_t* host, const char* pluginId)
    { return ostrel::clap::guarded<const clap_plugin_t*> (nullptr, [&] { return createPlugin (f, host, pluginId); }); },
};
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* factoryId)
    {
        return ostrel::clap::guarded<const void*> (
            nullptr,
            [factoryId]() -> const void* {
                return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory
                                                                                                    : nullptr;
            });
    },
};
