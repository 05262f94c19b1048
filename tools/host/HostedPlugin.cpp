#include "tools/host/HostedPlugin.h"

namespace ostrel::host
{
std::unique_ptr<HostedPlugin> loadPlugin (const juce::File& module, juce::String& error)
{
    if (!module.exists())
    {
        error = "no plug-in module at " + module.getFullPathName();
        return nullptr;
    }
    if (module.hasFileExtension ("vst3"))
        return loadVst3Plugin (module, error);
    if (module.hasFileExtension ("clap"))
        return loadClapPlugin (module, error);

    error = "not a plug-in module (expected .vst3 or .clap): " + module.getFullPathName();
    return nullptr;
}
} // namespace ostrel::host
