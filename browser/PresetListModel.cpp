#include "browser/PresetListModel.h"

#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/PresetValues.h"
#include "state/UserPresetFiles.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>

#if !JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvra::ui
{
namespace
{
// An amount at or below this does nothing audible and is left out of the summary.
constexpr float kShownAbove = 0.05f;
constexpr float kDefaultDrive = 3.0f;
constexpr float kDefaultStage = 1.0f;

bool shown (float value)
{
    return value > kShownAbove;
}

// "LOW +4 -2.5": the band's name with its boost and its cut, each only when it is shown.
juce::String boostAndCut (const char* name, float boost, float cut)
{
    juce::String part (name);
    if (shown (boost))
        part << " +" << formatAmount (boost);
    if (shown (cut))
        part << " -" << formatAmount (cut);
    return part;
}

// PresetListEntry::value for an id made once, which spares looking its text up at every call.
float valueOf (const PresetListEntry& entry, const juce::Identifier& parameterId, float defaultValue)
{
    if (const auto* stored = entry.values.getVarPointer (parameterId))
        return static_cast<float> (*stored);
    return defaultValue;
}

// What the file system says of a file: a file whose stamp is unchanged has not been written,
// replaced or renamed since. A write replaces the file (a new identity) and every write or
// rename moves the change time, kept to the nanosecond where the system keeps it.
struct FileStamp
{
    juce::int64 size = -1;
    juce::int64 modified = 0;
    juce::int64 changed = 0;
    juce::uint64 device = 0;
    juce::uint64 identity = 0;

    bool operator== (const FileStamp& other) const noexcept
    {
        return size == other.size && modified == other.modified && changed == other.changed && device == other.device &&
               identity == other.identity;
    }
};

// Stamps of the files of one folder, each looked up from the open folder rather than along its
// whole path: a large library is stamped file by file at every build.
class FolderStamps
{
public:
    explicit FolderStamps (const juce::File& folder)
#if !JUCE_WINDOWS
        : descriptor (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
#endif
    {
    }

    ~FolderStamps()
    {
#if !JUCE_WINDOWS
        if (descriptor >= 0)
            ::close (descriptor);
#endif
    }

    FolderStamps (const FolderStamps&) = delete;
    FolderStamps& operator= (const FolderStamps&) = delete;

    // The stamp of the folder's file of that name; none when it cannot be looked up.
    std::optional<FileStamp> of (const juce::File& file, const juce::String& name) const
    {
#if JUCE_WINDOWS
        juce::ignoreUnused (name);
        if (!file.existsAsFile())
            return std::nullopt;
        constexpr juce::int64 kNanosPerMilli = 1000000;
        return FileStamp { file.getSize(), file.getLastModificationTime().toMilliseconds() * kNanosPerMilli,
                           file.getCreationTime().toMilliseconds() * kNanosPerMilli, 0, 0 };
#else
        struct stat info;
        const auto found = descriptor >= 0 ? ::fstatat (descriptor, name.toRawUTF8(), &info, 0)
                                           : ::stat (file.getFullPathName().toRawUTF8(), &info);
        if (found != 0)
            return std::nullopt;
        constexpr juce::int64 kNanosPerSecond = 1000000000;
#if JUCE_MAC
        const auto& modified = info.st_mtimespec;
        const auto& changed = info.st_ctimespec;
#else
        const auto& modified = info.st_mtim;
        const auto& changed = info.st_ctim;
#endif
        return FileStamp { (juce::int64) info.st_size,
                           (juce::int64) modified.tv_sec * kNanosPerSecond + modified.tv_nsec,
                           (juce::int64) changed.tv_sec * kNanosPerSecond + changed.tv_nsec, (juce::uint64) info.st_dev,
                           (juce::uint64) info.st_ino };
#endif
    }

private:
#if !JUCE_WINDOWS
    const int descriptor;
#endif
};

// The parameters as a resolution sees them: ids, ranges and defaults. Entries resolved under
// another layout are not reused.
juce::String layoutOf (juce::AudioProcessorValueTreeState& parameters)
{
    juce::String layout;
    for (auto* parameter : parameters.processor.getParameters())
        if (const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            layout << ranged->paramID << ' ' << range.start << ' ' << range.end << ' ' << range.interval << ' '
                   << range.skew << ' ' << (int) range.symmetricSkew << ' ' << ranged->getDefaultValue() << '\n';
        }
    return layout;
}

// The entry of one user preset file, without its list position; none when the file cannot be
// read.
std::optional<PresetListEntry> readUserEntry (const juce::File& file, juce::AudioProcessorValueTreeState& parameters)
{
    auto data = presets::readPresetFile (file);
    if (!data.has_value())
        return std::nullopt;

    PresetListEntry entry;
    entry.user = true;
    // Named after its file, whatever name it stores: the file is what loads, renames and deletes.
    entry.id = file.getFileNameWithoutExtension();
    entry.category = data->meta.category;
    entry.description = data->meta.description;
    entry.tags = data->meta.tags;
    entry.values = presets::resolveValues (parameters, data->values);
    return entry;
}

// What was read from each user preset file, kept between builds of the list. The editor
// rebuilds the list after every load, save, rename and delete; with a large library, reading
// and parsing every file each time would stall each of them. A file is read again when its
// stamp has changed, and the cache holds only the files of the last listing. Unreadable files
// are remembered as such, so a broken file is not parsed again and again either.
//
// File times tick more coarsely than writes can follow one another, so a file written again in
// place within the same tick keeps its stamp. A file whose times are that recent when it is read
// is therefore read again at the next build, until its times are safely in the past.
class UserPresetCache
{
public:
    // The entries of the files, all of them in the folder, in their order.
    std::vector<PresetListEntry> entries (const juce::File& folder, const juce::Array<juce::File>& files,
                                          juce::AudioProcessorValueTreeState& parameters)
    {
        const FolderStamps stamps (folder);
        const auto settledBefore = juce::Time::currentTimeMillis() * kNanosPerMilli - kSettleNanos;
        const std::lock_guard<std::mutex> guard (lock);
        if (const auto layout = layoutOf (parameters); layout != cachedLayout)
        {
            cachedLayout = layout;
            cached.clear();
        }

        Files listed;
        std::vector<PresetListEntry> result;
        result.reserve ((size_t) files.size());
        for (int i = 0; i < files.size(); ++i)
        {
            // By name: the files of one listing share their folder, and the stamp tells one
            // file from another of the same name anywhere else.
            const auto& file = files.getReference (i);
            const auto name = file.getFileName();
            const auto stamp = stamps.of (file, name);
            auto found = cached.find (name);
            auto& kept = listed[name];
            if (stamp.has_value() && found != cached.end() && found->second.settled && found->second.stamp == *stamp)
            {
                kept = std::move (found->second);
            }
            else
            {
                // A file that cannot be read is left out quietly: one bad file must not hide the others.
                const auto known = stamp.value_or (FileStamp {});
                kept = { known, stamp.has_value() && known.modified < settledBefore && known.changed < settledBefore,
                         readUserEntry (file, parameters) };
            }

            if (kept.entry.has_value())
            {
                result.push_back (*kept.entry);
                result.back().index = i;
            }
        }
        cached = std::move (listed);
        return result;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        cached.clear();
    }

private:
    struct Cached
    {
        FileStamp stamp;
        bool settled = false; // the file's times were safely in the past when it was read
        std::optional<PresetListEntry> entry;
    };

    static constexpr juce::int64 kNanosPerMilli = 1000000;
    // Far beyond any file system's time step, and short enough that a file saved a moment ago
    // is soon read from the cache like the others.
    static constexpr juce::int64 kSettleNanos = 2000 * kNanosPerMilli;

    struct NameHash
    {
        size_t operator() (const juce::String& name) const noexcept { return name.hash(); }
    };
    using Files = std::unordered_map<juce::String, Cached, NameHash>;

    std::mutex lock;
    juce::String cachedLayout;
    Files cached;
};

UserPresetCache& userPresetCache()
{
    static UserPresetCache cache;
    return cache;
}
} // namespace

float PresetListEntry::value (const juce::String& parameterId, float defaultValue) const
{
    return parameterId.isEmpty() ? defaultValue : valueOf (*this, juce::Identifier (parameterId), defaultValue);
}

std::vector<PresetListEntry> presetEntries (juce::AudioProcessorValueTreeState& parameters)
{
    const auto hidden = presets::hiddenPresets();
    const auto showHidden = presets::showHiddenPresets();
    const auto& tiles = presets::quickStartPresets();

    std::vector<PresetListEntry> entries;
    const auto& factory = presets::factoryPresets();
    for (size_t i = 0; i < factory.size(); ++i)
    {
        const auto& preset = factory[i];
        const auto isHidden = hidden.contains (preset.name);
        if (isHidden && !showHidden)
            continue;

        PresetListEntry entry;
        entry.index = (int) i;
        entry.id = preset.name;
        entry.category = preset.category;
        entry.description = preset.description;
        entry.tags = preset.tags;
        entry.hidden = isHidden;
        for (size_t tile = 0; tile < tiles.size(); ++tile)
            if (tiles[tile].name == preset.name)
                entry.tileIndex = (int) tile;
        entry.values = presets::resolveValues (parameters, presets::factoryValues (preset));
        entries.push_back (std::move (entry));
    }

    for (auto& entry : userPresetCache().entries (presets::presetsFolder(), presets::listUserPresetFiles(), parameters))
        entries.push_back (std::move (entry));
    return entries;
}

void forgetReadPresetFiles()
{
    userPresetCache().clear();
}

std::vector<vesk::PresetBrowser::Item> presetItems (const std::vector<PresetListEntry>& entries)
{
    std::vector<vesk::PresetBrowser::Item> rows;
    rows.reserve (entries.size());
    for (const auto& entry : entries)
    {
        vesk::PresetBrowser::Item row;
        row.user = entry.user;
        row.index = entry.index;
        row.id = entry.id;
        row.category = entry.category;
        row.description = entry.description;
        row.tags = entry.tags;
        row.hidden = entry.hidden;
        row.tileIndex = entry.tileIndex;
        row.summary = settingsSummary (entry);
        row.stage = stageName (entry);
        rows.push_back (std::move (row));
    }
    return rows;
}

juce::String settingsSummary (const PresetListEntry& entry)
{
    // Made once: a large library summarises thousands of presets in one go.
    static const juce::Identifier lowBoost ("lowBoost"), lowAtten ("lowAtten"), lmPeak ("lmPeak"), dip ("dip"),
        hmPeak ("hmPeak"), highBoost ("highBoost"), highAtten ("highAtten"), air ("air"), drive ("drive");
    static const juce::String separator (juce::CharPointer_UTF8 (" \xc2\xb7 "));

    // Only the first band set: the second one of the dual channel modes would double the line.
    const auto v = [&entry] (const juce::Identifier& id) { return valueOf (entry, id, 0.0f); };

    juce::StringArray parts;
    if (shown (v (lowBoost)) || shown (v (lowAtten)))
        parts.add (boostAndCut ("LOW", v (lowBoost), v (lowAtten)));
    if (shown (v (lmPeak)) || shown (v (dip)) || shown (v (hmPeak)))
        parts.add ("MID");
    if (shown (v (highBoost)) || shown (v (highAtten)))
        parts.add (boostAndCut ("HIGH", v (highBoost), v (highAtten)));
    if (shown (v (air)))
        parts.add ("AIR " + formatAmount (v (air)));
    parts.add ("DRIVE " + juce::String ((double) valueOf (entry, drive, kDefaultDrive), 1));

    return parts.joinIntoString (separator);
}

juce::String formatAmount (float value)
{
    return juce::String ((double) value, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String stageName (const PresetListEntry& entry)
{
    // nearbyint rounds halves to even in the default rounding mode: 1.5 is IRON, 0.5 CLEAN.
    static const juce::Identifier stageId ("stage");
    const auto rounded = std::nearbyint ((double) valueOf (entry, stageId, kDefaultStage));
    const auto stage = rounded >= 2.0 ? 2 : rounded >= 1.0 ? 1 : 0;
    static const juce::String names[] { "CLEAN", "TUBE", "IRON" };
    return names[stage];
}
} // namespace kelvra::ui
