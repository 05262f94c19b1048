#include "state/SettingsStore.h"

#include "state/SafeFileWrite.h"

#include <juce_events/juce_events.h>

namespace vesk::settings
{
namespace
{
// The framework's XML property format, as its own writer lays it out.
const juce::Identifier kFileTag { "PROPERTIES" };
const juce::Identifier kValueTag { "VALUE" };
const juce::Identifier kNameAttribute { "name" };
const juce::Identifier kValueAttribute { "val" };

// The file's content byte for byte as the framework's own writer makes it, so that files written
// by either load in both.
juce::MemoryBlock propertiesXml (const juce::StringPairArray& values)
{
    juce::XmlElement document (kFileTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (kValueTag);
        element->setAttribute (kNameAttribute, values.getAllKeys()[i]);

        // The framework stores a value that parses as XML as a child element rather than as text.
        if (auto child = juce::parseXML (values.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute (kValueAttribute, values.getAllValues()[i]);
    }

    juce::MemoryOutputStream out;
    document.writeTo (out, {});
    return out.getMemoryBlock();
}

// The framework's file object keeps the values and loads them, but never writes: every write
// goes through the checked writer here.
class SettingsFile final : public juce::PropertiesFile
{
public:
    SettingsFile()
        : juce::PropertiesFile (inMemoryOptions())
    {
    }

    // Runs before the framework's destructor, whose own save is switched off.
    ~SettingsFile() override { write(); }

    // True when nothing is left unsaved. The values' lock is held across the write, so a change
    // made meanwhile on another thread waits and is written after this one.
    bool write()
    {
        const juce::ScopedLock sl (getLock());
        if (!needsToBeSaved())
            return true;

        const auto target = getFile();
        if (target == juce::File() || !target.getParentDirectory().createDirectory().wasOk())
            return false;

        const auto content = propertiesXml (getAllProperties());
        if (!kelvra::replaceFileContent (target, content.getData(), content.getSize()))
            return false;

        setNeedsToBeSaved (false);
        return true;
    }

protected:
    // Called with the values' lock held.
    void propertyChanged() override
    {
        // Tells listeners and marks the values unsaved; with the options below it writes nothing.
        juce::PropertiesFile::propertyChanged();
        // Every change is saved at once: options() asks for no delay.
        write();
    }

private:
    // The file's options with the framework's writing switched off: no timer and no save on a
    // change (a negative delay), and every one of its save functions, the one its destructor
    // calls included, gives false before touching the disk (doNotSave). Loading is unaffected.
    static Options inMemoryOptions()
    {
        auto o = vesk::settings::options();
        o.millisecondsBeforeSaving = -1;
        o.doNotSave = true;
        return o;
    }
};

// One struct so that the file is destroyed (and saved) before the lock at module unload.
struct SharedFile
{
    juce::CriticalSection lock;
    std::unique_ptr<SettingsFile> file;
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
    {
        // Left behind by writes that a crash or a power cut stopped.
        kelvra::removeStaleTemporaryFiles (options().getDefaultFile());
        s.file = std::make_unique<SettingsFile>();
    }

    // The shut-down list belongs to the message manager; without one there is nothing to hook.
    if (!s.releaserRegistered && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        s.releaserRegistered = true;
        new Releaser(); // owned by the framework's shut-down list
    }

    return s.file.get();
}

bool save()
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);
    return s.file == nullptr || s.file->write();
}
bool flag (const char* key, bool defaultValue)
{
    return properties()->getBoolValue (key, defaultValue);
}

bool setFlag (const char* key, bool value)
{
    properties()->setValue (key, value);
    return save();
}
} // namespace vesk::settings
