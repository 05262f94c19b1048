#include "state/SettingsStore.h"

#include <juce_events/juce_events.h>

namespace vesk::settings
{
namespace
{
// One struct so that the file is destroyed (and saved) before the lock at module unload.
struct SharedFile
{
    juce::CriticalSection lock;
    std::unique_ptr<juce::PropertiesFile> file;
    bool releaserRegistered = false;
};

SharedFile& shared()
{
    static SharedFile instance;
    return instance;
}

// Lets go of the file when the framework shuts down, so that a host which shuts the framework
// down and starts it again gets a file object reloaded from disk rather than a stale one.
class Releaser final : public juce::DeletedAtShutdown
{
public:
    ~Releaser() override
    {
        auto& s = shared();
        const juce::ScopedLock sl (s.lock);
        s.file.reset(); // its destructor saves anything still unsaved
        s.releaserRegistered = false;
    }
};
} // namespace

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "settings";
    o.filenameSuffix = ".xml";
    o.folderName = "Vesk DSP/OSTREL";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 0;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File folder()
{
    return options().getDefaultFile().getParentDirectory();
}

juce::PropertiesFile* properties()
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);

    if (s.file == nullptr)
        s.file = std::make_unique<juce::PropertiesFile> (options());

    // The shut-down list belongs to the message manager; without one there is nothing to hook.
    if (!s.releaserRegistered && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        s.releaserRegistered = true;
        new Releaser(); // owned by the framework's shut-down list
    }

    return s.file.get();
}
} // namespace vesk::settings
