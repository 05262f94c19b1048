#include "state/SettingsStore.h"

#include "state/FileAccess.h"
#include "state/FileLock.h"
#include "state/SafeFileWrite.h"
#include "state/UntrustedXml.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <optional>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace vesk::settings
{
namespace
{
std::atomic<Reporter> reporter { nullptr };

void tell (const juce::String& line)
{
    if (auto* report = reporter.load())
        report (line);
}

// The framework's XML property format, as its own writer lays it out.
const juce::Identifier kFileTag { "PROPERTIES" };
const juce::Identifier kValueTag { "VALUE" };
const juce::Identifier kNameAttribute { "name" };
const juce::Identifier kValueAttribute { "val" };

// A holder keeps the lock for one read and one write of a small file. A wait this long means the
// holder is stuck (stopped in a debugger, say); the write then goes ahead without the lock
// rather than leaving the host waiting or the change unsaved.
constexpr int kFileLockTimeoutMs = 2000;

// A file of ours holds a dozen values, one more for each critical update ever shown, and lists of
// preset names; far beyond that it is not ours, and every change would look through all of it.
constexpr juce::int64 kMaxFileBytes = 8 * 1024 * 1024;
constexpr int kMaxValues = 1024;

// The file's content as the framework's own writer lays it out, so that files written by either
// load in both. Every value is written as text: the framework's writer would store one that
// parses as XML as a child element, parsing it with a reader that trusts its input, and no value
// of ours is markup.
juce::MemoryBlock propertiesXml (const juce::StringPairArray& values)
{
    juce::XmlElement document (kFileTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (kValueTag);
        element->setAttribute (kNameAttribute, values.getAllKeys()[i]);
        element->setAttribute (kValueAttribute, values.getAllValues()[i]);
    }

    juce::MemoryOutputStream out;
    document.writeTo (out, {});
    return out.getMemoryBlock();
}

// The values of a document in the framework's property format, read as its own reader reads them
// (a value the framework's writer stored as an element reads as that element's text), or nothing
// when it holds more values than a file of ours ever does.
std::optional<juce::StringPairArray> valuesOf (const juce::XmlElement& document)
{
    juce::StringPairArray values (false);
    for (auto* element : document.getChildWithTagNameIterator (kValueTag.toString()))
    {
        const auto name = element->getStringAttribute (kNameAttribute);
        if (name.isEmpty())
            continue;
        if (auto* child = element->getFirstChildElement())
            values.set (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            values.set (name, element->getStringAttribute (kValueAttribute));
        if (values.size() > kMaxValues)
            return std::nullopt;
    }
    return values;
}

// Which version of the file a read saw or a write left. Every write replaces the file with a new
// one, so another process's write changes at least one of these.
struct FileStamp
{
    bool exists = false;
    juce::int64 device = 0;
    juce::int64 inode = 0;
    juce::int64 size = 0;
    juce::int64 modifiedNs = 0;
    juce::int64 changedNs = 0;

    bool operator== (const FileStamp& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
    bool operator!= (const FileStamp& other) const { return !(*this == other); }
};

// What one read of the file found.
struct DiskCopy
{
    enum class Kind
    {
        absent,      // no file, or an empty one: nothing to keep
        read,        // the values are in `values`
        unreadable,  // a file is there whose values cannot be had: not the format, or no right to read it
        unavailable, // the read failed on the way (no descriptor left, an error of the disk): try again later
    };

    Kind kind = Kind::absent;
    juce::StringPairArray values { false };
    FileStamp stamp;
    juce::String problem; // for the log
};

DiskCopy parseSettings (const juce::MemoryBlock& bytes, DiskCopy copy)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    // A byte order mark, as an editor may put in front of a file edited by hand.
    constexpr size_t kUtf8MarkBytes = 3;
    if (size >= kUtf8MarkBytes && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += kUtf8MarkBytes;
        size -= kUtf8MarkBytes;
    }

    // Whatever is in the file: hand-edited, cut by another program, or random.
    const auto document = kelvra::parseUntrustedXml (data, size);
    if (document == nullptr || !document->hasTagName (kFileTag.toString()))
    {
        copy.kind = DiskCopy::Kind::unreadable;
        copy.problem = "not in the settings format";
        return copy;
    }

    auto values = valuesOf (*document);
    if (!values.has_value())
    {
        copy.kind = DiskCopy::Kind::unreadable;
        copy.problem = "more than " + juce::String (kMaxValues) + " values";
        return copy;
    }
    copy.kind = DiskCopy::Kind::read;
    copy.values = std::move (*values);
    return copy;
}

#if JUCE_WINDOWS
FileStamp stampOf (const juce::File& file)
{
    FileStamp stamp;
    stamp.exists = file.exists();
    stamp.size = file.getSize();
    stamp.modifiedNs = file.getLastModificationTime().toMilliseconds();
    return stamp;
}
#else
FileStamp stampOf (const struct stat& info)
{
    constexpr juce::int64 kNsPerSecond = 1000000000;
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<juce::int64> (info.st_dev);
    stamp.inode = static_cast<juce::int64> (info.st_ino);
    stamp.size = static_cast<juce::int64> (info.st_size);
    stamp.modifiedNs = static_cast<juce::int64> (info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec;
    stamp.changedNs = static_cast<juce::int64> (info.st_ctim.tv_sec) * kNsPerSecond + info.st_ctim.tv_nsec;
    return stamp;
}

FileStamp stampOf (const juce::File& file)
{
    struct stat info
    {
    };
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return stampOf (info);
}
#endif

DiskCopy readSettingsFile (const juce::File& file)
{
    using Outcome = kelvra::RegularFileRead::Outcome;
    auto read = kelvra::readRegularFile (file, kMaxFileBytes);

    DiskCopy copy;
#if JUCE_WINDOWS
    copy.stamp = stampOf (file);
#else
    copy.stamp = read.opened ? stampOf (read.info) : stampOf (file);
#endif
    copy.problem = read.problem;
    switch (read.outcome)
    {
        case Outcome::absent:
            copy.stamp = {};
            return copy;
        case Outcome::read:
            if (read.bytes.isEmpty())
                return copy;
            return parseSettings (read.bytes, std::move (copy));
        case Outcome::notAFile:
        case Outcome::tooLarge:
        case Outcome::denied:
            // Nothing of ours is to be had from it, now or later.
            copy.kind = DiskCopy::Kind::unreadable;
            return copy;
        case Outcome::failed:
            break;
    }
    copy.kind = DiskCopy::Kind::unavailable;
    return copy;
}

// A free name beside the file that holds the date: "settings.unreadable-2026-11-06-140359.xml".
juce::File asideFileFor (const juce::File& target)
{
    const auto base = target.getFileNameWithoutExtension() + ".unreadable-" +
                      juce::Time::getCurrentTime().formatted ("%Y-%m-%d-%H%M%S");
    constexpr int kAttempts = 100;
    for (int n = 1; n <= kAttempts; ++n)
    {
        const auto name = base + (n > 1 ? "-" + juce::String (n) : juce::String()) + target.getFileExtension();
        const auto file = target.getSiblingFile (name);
        if (!file.exists())
            return file;
    }
    return {};
}

// The framework's file object keeps the values, but never reads or writes the file: that is done
// here, under a lock that every process writing the file takes.
//
// The disk is the shared truth. Each process remembers the keys it changed since its last write,
// and every write reads the file again under the lock, puts only those keys on top and writes the
// result, so a value another process wrote meanwhile survives, and the later write of one key
// wins. Whatever this process does not write it takes over from the disk at each write and
// whenever another process has replaced the file (properties() looks at the file's stamp).
//
// A file that cannot be read is never written over: it goes aside under a dated name before the
// first write, and what this process knows is written in its place. Keeping it and working from
// memory alone would lose every later setting, the opt-out of the update check among them, for as
// long as the user does not know of the damaged file; moved aside, its content stays at hand for
// support and the user while the plug-in remembers again. A read that fails on the way (no
// descriptor left, an error of the disk) says nothing about the file, which is then left as it is
// and nothing is saved until a read succeeds.
class SettingsFile final : public juce::PropertiesFile
{
public:
    SettingsFile()
        // No file for the framework: its reader would take hostile bytes as they come.
        : juce::PropertiesFile (juce::File(), inMemoryOptions())
    {
        const juce::ScopedLock sl (getLock());
        readFromDisk();
    }

    // Runs before the framework's destructor, whose own save is switched off.
    ~SettingsFile() override { write(); }

    // Writes what is unsaved, or else takes over what another process has written since.
    bool save()
    {
        const juce::ScopedLock sl (getLock());
        if (!unsavedKeys.isEmpty())
            return write();
        refreshIfReplaced();
        return true;
    }

    // True when nothing is left unsaved. The values' lock is held across the write, so a change
    // made meanwhile on another thread waits and is written after this one.
    bool write()
    {
        const juce::ScopedLock sl (getLock());
        if (unsavedKeys.isEmpty())
            return true;

        const HeldFileLock held (*this);
        const auto disk = readSettingsFile (target);
        stamp = disk.stamp;
        switch (disk.kind)
        {
            case DiskCopy::Kind::unavailable:
                report ("could not be read (" + disk.problem + "); nothing saved");
                return false;
            case DiskCopy::Kind::unreadable:
                if (!moveAside (disk))
                    return false;
                break;
            case DiskCopy::Kind::absent:
            case DiskCopy::Kind::read:
                adopt (disk.values);
                break;
        }

        const auto content = propertiesXml (getAllProperties());
        if (!kelvra::replaceFileContent (target, content.getData(), content.getSize()))
            return false;

        stamp = stampOf (target);
        unsavedKeys.clear();
        setNeedsToBeSaved (false);
        return true;
    }

    // Reads the file again when another process has replaced it since this one last read or
    // wrote it.
    void refreshIfReplaced()
    {
        const juce::ScopedLock sl (getLock());
        if (stampOf (target) != stamp)
            readFromDisk();
    }

    // The change runs on the values as they are on disk, with the file locked, and what it sets
    // is written before the lock is let go.
    bool update (const std::function<void (juce::PropertySet&)>& change)
    {
        const juce::ScopedLock sl (getLock());
        const HeldFileLock held (*this);
        readFromDisk();
        change (*this); // each change writes at once, under the lock already held
        return write(); // or tries again what failed
    }

protected:
    // Called with the values' lock held.
    void propertyChanged() override
    {
        // Tells listeners and marks the values unsaved; with the options below it writes nothing.
        juce::PropertiesFile::propertyChanged();
        noteChangedKeys();
        // Every change is saved at once: options() asks for no delay.
        write();
    }

private:
    // The file lock, taken once however deeply the writes nest: a change made within update()
    // writes from inside it.
    class HeldFileLock
    {
    public:
        explicit HeldFileLock (SettingsFile& fileToLock)
            : file (fileToLock)
        {
            if (file.lockDepth++ == 0)
                file.takeFileLock();
        }
        ~HeldFileLock()
        {
            if (--file.lockDepth == 0)
                file.fileLock.reset();
        }

    private:
        SettingsFile& file;
        JUCE_DECLARE_NON_COPYABLE (HeldFileLock)
    };

    // The file's options with the framework's writing switched off: no timer and no save on a
    // change (a negative delay), and every one of its save functions, the one its destructor
    // calls included, gives false before touching the disk (doNotSave).
    static Options inMemoryOptions()
    {
        auto o = vesk::settings::options();
        o.millisecondsBeforeSaving = -1;
        o.doNotSave = true;
        return o;
    }

    void takeFileLock()
    {
        // The lock file lives in the folder, which a first start has yet to make.
        if (!kelvra::makeFolder (target.getParentDirectory()))
            return;
        fileLock = std::make_unique<kelvra::FileLock> (lockFile(), kFileLockTimeoutMs);
        if (!fileLock->isLocked() && fileLock->problem() != lastLockProblem)
        {
            lastLockProblem = fileLock->problem();
            tell ("Settings saved without the lock between processes: " + lastLockProblem);
        }
    }

    // The keys whose values differ from those at the last change or read: the framework calls
    // propertyChanged() once for every change of one key, and once for a clear().
    void noteChangedKeys()
    {
        const auto& now = getAllProperties();
        for (int i = 0; i < valuesSeen.size(); ++i)
        {
            const auto& key = valuesSeen.getAllKeys()[i];
            const auto index = now.getAllKeys().indexOf (key);
            if (index < 0 || now.getAllValues()[index] != valuesSeen.getAllValues()[i])
                unsavedKeys.addIfNotAlreadyThere (key);
        }
        for (const auto& key : now.getAllKeys())
            if (valuesSeen.getAllKeys().indexOf (key) < 0)
                unsavedKeys.addIfNotAlreadyThere (key);
        valuesSeen = now;
    }

    // Takes the file's values, with this process's unsaved changes on top.
    void adopt (juce::StringPairArray values)
    {
        const auto& mine = getAllProperties();
        for (const auto& key : unsavedKeys)
        {
            const auto index = mine.getAllKeys().indexOf (key);
            if (index >= 0)
                values.set (key, mine.getAllValues()[index]);
            else
                values.remove (juce::StringRef (key));
        }
        getAllProperties() = values;
        valuesSeen = values;
    }

    void readFromDisk()
    {
        const auto disk = readSettingsFile (target);
        stamp = disk.stamp;
        if (disk.kind == DiskCopy::Kind::read || disk.kind == DiskCopy::Kind::absent)
        {
            adopt (disk.values);
            return;
        }
        const juce::String until (disk.kind == DiskCopy::Kind::unreadable ? " until a save moves it aside" : "");
        report ("could not be read (" + disk.problem + "); working from the values in memory" + until);
    }

    // Moves the unreadable file to a dated name beside it; false, with the file in its place, when
    // that fails.
    bool moveAside (const DiskCopy& disk)
    {
        const auto aside = asideFileFor (target);
        if (aside == juce::File() || !target.moveFileTo (aside))
        {
            report ("could not be read (" + disk.problem + ") nor moved aside; nothing saved");
            return false;
        }
        report ("could not be read (" + disk.problem + "); kept as " + aside.getFileName() +
                " and replaced by the values in memory");
        return true;
    }

    // Only the file's name goes to the log: its path holds the user's name.
    void report (const juce::String& what)
    {
        if (what == lastReport)
            return;
        lastReport = what;
        tell ("Settings file " + target.getFileName() + " " + what);
    }

    const juce::File target { vesk::settings::options().getDefaultFile() };
    juce::StringPairArray valuesSeen { false }; // as at the last change, read or write
    juce::StringArray unsavedKeys;              // changed here since the last write
    FileStamp stamp;                            // of the file as last read or written here
    int lockDepth = 0;
    std::unique_ptr<kelvra::FileLock> fileLock;
    juce::String lastLockProblem, lastReport;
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

SettingsFile& sharedFile()
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);

    if (s.file == nullptr)
    {
        // Left behind by writes that a crash or a power cut stopped.
        kelvra::removeStaleTemporaryFiles (options().getDefaultFile());
        s.file = std::make_unique<SettingsFile>();
    }
    else
    {
        s.file->refreshIfReplaced();
    }

    // The shut-down list belongs to the message manager; without one there is nothing to hook.
    if (!s.releaserRegistered && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        s.releaserRegistered = true;
        new Releaser(); // owned by the framework's shut-down list
    }

    return *s.file;
}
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

void setReporter (Reporter newReporter) noexcept
{
    reporter.store (newReporter);
}

juce::File lockFile()
{
    const auto file = options().getDefaultFile();
    return file.getSiblingFile ("." + file.getFileName() + ".lock");
}

juce::PropertiesFile* properties()
{
    return &sharedFile();
}

bool save()
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);
    return s.file == nullptr || s.file->save();
}

bool update (const std::function<void (juce::PropertySet&)>& change)
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);
    return sharedFile().update (change);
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
