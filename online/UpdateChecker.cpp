#include "online/UpdateChecker.h"

#include "online/Http.h"
#include "online/Jobs.h"
#include "state/SettingsStore.h"

namespace vesk::online
{
namespace
{
constexpr const char* kBuiltInUpdateUrl = "https://updates.veskdsp.com/updates/ostrel.json";
constexpr const char* kProductName = "OSTREL";
constexpr juce::int64 kOneDayMs = 86400000;
constexpr int kFetchTimeoutMs = 5000;

// The public half of the maker's release key as its juce::RSAKey text, masked (maskKeyText). The
// private half signs the published manifests and never enters the program or its sources.
constexpr juce::uint8 kReleaseKey[] = {
    0x6f, 0xef, 0x2e, 0xae, 0x5e, 0x05, 0xd2, 0x11, 0xd5, 0x3d, 0xa4, 0x7a, 0xe1, 0x4a, 0x7a, 0x91, 0x3f, 0xa2, 0x74,
    0xac, 0x5f, 0x57, 0x86, 0x1a, 0xd2, 0x6a, 0xa4, 0x2a, 0xe2, 0x44, 0x2d, 0x9d, 0x6c, 0xf4, 0x24, 0xfc, 0x0d, 0x51,
    0xd1, 0x4d, 0xd7, 0x3a, 0xa2, 0x2a, 0xee, 0x16, 0x2f, 0x90, 0x3e, 0xfa, 0x72, 0xa7, 0x59, 0x55, 0x82, 0x4e, 0x82,
    0x6c, 0xf0, 0x7c, 0xe3, 0x45, 0x25, 0x95, 0x3c, 0xfb, 0x72, 0xaf, 0x0b, 0x04, 0xd2, 0x1a, 0x85, 0x3d, 0xa5, 0x7b,
    0xe6, 0x44, 0x7a, 0xc1, 0x3c, 0xfb, 0x74, 0xab, 0x09, 0x03, 0xd1, 0x1d, 0xd2, 0x3b, 0xf0, 0x78, 0xb3, 0x4b, 0x2c,
    0x94, 0x39, 0xa1, 0x20, 0xfd, 0x5c, 0x54, 0xd2, 0x4c, 0xd7, 0x38, 0xf0, 0x7e, 0xef, 0x41, 0x7e, 0xc6, 0x6d, 0xfa,
    0x75, 0xa7, 0x59, 0x54, 0xd7, 0x1f, 0x83, 0x6b, 0xa1, 0x7a, 0xb0, 0x10, 0x25, 0x9c, 0x3b, 0xf4, 0x27, 0xa9, 0x09,
    0x51, 0x85, 0x1d, 0x84, 0x3e, 0xa6, 0x79, 0xb7, 0x41, 0x7e, 0x90, 0x62, 0xa1, 0x2e, 0xad, 0x0a, 0x54, 0xd6, 0x1e,
    0xd7, 0x38, 0xaa, 0x72, 0xe7, 0x17, 0x2b, 0xc1, 0x62, 0xf6, 0x23, 0xfd, 0x0e, 0x51, 0x82, 0x49, 0x81, 0x39, 0xa3,
    0x7f, 0xe1, 0x44, 0x7e, 0x93, 0x68, 0xf5, 0x2e, 0xa6, 0x0b, 0x04, 0xd5, 0x11, 0xd2, 0x6a, 0xab, 0x7d, 0xb2, 0x17,
    0x7d, 0x93, 0x39, 0xfb, 0x73, 0xfc, 0x0e, 0x55, 0x80, 0x4d, 0xd2, 0x3c, 0xa1, 0x7c, 0xee, 0x17, 0x2f, 0xc7, 0x39,
    0xa7, 0x22, 0xa7, 0x0e, 0x50, 0xd1, 0x1f, 0xd3, 0x37, 0xf3, 0x73, 0xb5, 0x40, 0x7a, 0x95, 0x3b, 0xa7, 0x2e, 0xa8,
    0x58, 0x56, 0xd5, 0x1b, 0x81, 0x69, 0xf4, 0x28, 0xee, 0x47, 0x2f, 0xc1, 0x68, 0xa1, 0x23, 0xac, 0x09, 0x58, 0x82,
    0x1b, 0xd1, 0x37, 0xa3, 0x2a, 0xee, 0x42, 0x2e, 0x9c, 0x6c, 0xfb, 0x25, 0xa8, 0x09, 0x00, 0xd5, 0x4c, 0xd5, 0x3c,
    0xa0, 0x2e, 0xe0, 0x12, 0x79, 0xc7, 0x6b, 0xfb, 0x21, 0xff, 0x0d, 0x54, 0x8c, 0x4b, 0x82, 0x3a, 0xa0, 0x79, 0xb3,
    0x45, 0x2b, 0x95, 0x62, 0xf1, 0x26, 0xf8, 0x5e, 0x51, 0xd7, 0x4a, 0xd4, 0x6a, 0xa5, 0x28, 0xe3, 0x41, 0x7d, 0xc7,
    0x6c, 0xa1, 0x27, 0xfd, 0x5f, 0x58, 0x87, 0x4a, 0xd2, 0x6a, 0xa1, 0x2f, 0xb0, 0x4b, 0x7f, 0xc1, 0x69, 0xa1, 0x26,
    0xfd, 0x5c, 0x03, 0xd6, 0x4e, 0x84, 0x6d, 0xaa, 0x78, 0xe0, 0x41, 0x2a, 0x95, 0x69, 0xa7, 0x74, 0xaf, 0x08, 0x51,
    0x8d, 0x1c, 0x84, 0x3c, 0xa2, 0x7b, 0xef, 0x46, 0x79, 0xc4, 0x6a, 0xf4, 0x75, 0xae, 0x0e, 0x07, 0x80, 0x11, 0xd4,
    0x6e, 0xa7, 0x2d, 0xe5, 0x40, 0x78, 0x92, 0x39, 0xf3, 0x74, 0xf8, 0x04, 0x59, 0x86, 0x1d, 0xd1, 0x3d, 0xa6, 0x7c,
    0xef, 0x44, 0x78, 0x94, 0x3b, 0xf1, 0x73, 0xab, 0x5e, 0x05, 0xd6, 0x49, 0x84, 0x36, 0xaa, 0x29, 0xef, 0x42, 0x2f,
    0xc3, 0x38, 0xf1, 0x26, 0xfd, 0x0f, 0x05, 0xd0, 0x1b, 0xd4, 0x69, 0xa7, 0x7f, 0xb3, 0x4b, 0x78, 0x93, 0x6e, 0xf6,
    0x2f, 0xa6, 0x0e, 0x04, 0x85, 0x10, 0x83, 0x6d, 0xa1, 0x7a, 0xe5, 0x16, 0x7d, 0xc7, 0x62, 0xf6, 0x75, 0xaa, 0x04,
    0x04, 0x87, 0x18, 0xdf, 0x6c, 0xa7, 0x29, 0xb2, 0x47, 0x24, 0x94, 0x68, 0xf0, 0x24, 0xad, 0x0e, 0x55, 0xd7, 0x19,
    0xd1, 0x3c, 0xf0, 0x79, 0xe2, 0x15, 0x28, 0x9c, 0x39, 0xf3, 0x24, 0xff, 0x5f, 0x07, 0x82, 0x1a, 0x84, 0x6e, 0xaa,
    0x73, 0xe5, 0x17, 0x7e, 0x9c, 0x38, 0xa2, 0x73, 0xab, 0x0c, 0x59, 0x87, 0x1e, 0xdf, 0x3a, 0xf6, 0x2e, 0xb0, 0x15,
    0x2a, 0x97, 0x3f, 0xa0, 0x25, 0xae, 0x0c, 0x55, 0xd0, 0x1e, 0xd6, 0x3b, 0xf0, 0x7c, 0xb4, 0x44, 0x28, 0x93, 0x3f,
    0xf4,
};

juce::String setting (const char* key, const char* defaultValue)
{
    return vesk::settings::properties()->getValue (key, defaultValue);
}

// A tab or a line break becomes a space, which keeps words apart without breaking the alert's one
// line per note. The other control characters, the direction marks, overrides and isolates, the
// line and paragraph separators and the invisible spaces are dropped: they could make a text look
// like something else (reordered, split, run together, or drawn over by a terminal's escapes
// where it is printed).
bool isSpacingControl (juce::juce_wchar c)
{
    return c == '\t' || c == '\n';
}

bool isHiddenCharacter (juce::juce_wchar c)
{
    constexpr juce::juce_wchar kArabicLetterMark = 0x061c;
    constexpr juce::juce_wchar kZeroWidthSpace = 0x200b;
    constexpr juce::juce_wchar kLeftToRightMark = 0x200e;
    constexpr juce::juce_wchar kRightToLeftMark = 0x200f;
    constexpr juce::juce_wchar kLineSeparator = 0x2028;
    constexpr juce::juce_wchar kParagraphSeparator = 0x2029;
    constexpr juce::juce_wchar kByteOrderMark = 0xfeff;
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) ||
           c == kArabicLetterMark || c == kZeroWidthSpace || c == kLeftToRightMark || c == kRightToLeftMark ||
           c == kLineSeparator || c == kParagraphSeparator || c == kByteOrderMark;
}

// The text as it may be shown, cut to maxChars characters with an ellipsis as the last.
juce::String shownText (const juce::String& text, int maxChars)
{
    juce::String shown;
    int count = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool spacing = isSpacingControl (c);
        if (!spacing && isHiddenCharacter (c))
            continue;
        if (count == maxChars)
            return shown.dropLastCharacters (1) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
        shown += spacing ? juce::juce_wchar (' ') : c;
        ++count;
    }
    return shown;
}

// A label of a host name: letters, digits and hyphens, a hyphen neither first nor last.
bool isHostLabel (const juce::String& label)
{
    return label.isNotEmpty() && !label.startsWithChar ('-') && !label.endsWithChar ('-') &&
           label.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-");
}

bool isHostAndPort (const juce::String& authority)
{
    juce::StringArray labels;
    labels.addTokens (authority.upToFirstOccurrenceOf (":", false, false), ".", "");
    if (labels.isEmpty())
        return false;
    for (const auto& label : labels)
        if (!isHostLabel (label))
            return false;

    if (!authority.containsChar (':'))
        return true;
    constexpr int kLastPort = 65535;
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);
    return port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789") && port.getIntValue() >= 1 &&
           port.getIntValue() <= kLastPort;
}

// This system's link when the manifest has a safe one; otherwise the product's page, where the
// right download can be found. Another system's file is never offered.
juce::String downloadFor (const juce::var& download)
{
    const auto link = download.getDynamicObject() != nullptr ? download[kDownloadMember] : juce::var();
    if (link.isString() && isSafeWebLink (link.toString()))
        return link.toString();
    return kProductPage;
}
} // namespace

bool UpdateInfo::hasDownloadLink() const
{
    return isSafeWebLink (download);
}

bool isSafeWebLink (const juce::String& link)
{
    if (!link.startsWith ("https://"))
        return false;
    const auto rest = link.substring (8);
    if (!isHostAndPort (rest.upToFirstOccurrenceOf ("/", false, false)))
        return false;
    for (const auto c : rest)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '$' || c == '\\' ||
            (c >= 0x80 && c < 0xa0))
            return false;
    return true;
}

UpdateChecker& UpdateChecker::instance()
{
    static UpdateChecker checker;
    return checker;
}

UpdateChecker::UpdateChecker()
    : fetch (httpGet)
    , key (unmaskKeyText (kReleaseKey, sizeof (kReleaseKey)))
{
    // The weak reference's shared state is made here, once, rather than by the first request on
    // whatever thread that comes.
    juce::WeakReference<UpdateChecker> { this };
}

UpdateChecker::~UpdateChecker()
{
    masterReference.clear();
}

void UpdateChecker::checkIfDue()
{
    if (!autoCheckEnabled())
        return;
    // Stays set even when the slot refuses the job: one request per process.
    if (dueRequested.exchange (true))
        return;
    requestCheck (false);
}

void UpdateChecker::checkNow()
{
    requestCheck (true);
}

void UpdateChecker::requestCheck (bool forced)
{
    juce::WeakReference<UpdateChecker> self { this };
    runJob (updateJobSlot,
            [self, forced]
            {
                auto* checker = self.get();
                if (checker == nullptr)
                    return;
                checker->check (forced);
                juce::MessageManager::callAsync (
                    [self]
                    {
                        if (auto* c = self.get())
                            c->sendChangeMessage();
                    });
            });
}

bool UpdateChecker::check (bool forced)
{
    const auto now = juce::Time::currentTimeMillis();

    // Decided on the file as it is on disk at this moment, and the time stored before the lock
    // between processes is let go and before any network access: of two processes deciding at
    // once only one goes ahead, and a check that fails is still the day's check. Another process
    // may have switched the check off since this one read the settings.
    bool due = forced;
    vesk::settings::update (
        [now, &due] (juce::PropertySet& values)
        {
            if (!due)
            {
                if (!values.getBoolValue ("checkForUpdates", true))
                    return;
                // A time more than a day ahead is no check that happened: a clock once set ahead, a
                // file from another machine or a garbled value would stop the check until then.
                const auto last = values.getValue ("lastUpdateCheck", "0").getLargeIntValue();
                if (last > now - kOneDayMs && last <= now + kOneDayMs)
                    return;
            }
            due = true;
            values.setValue ("lastUpdateCheck", juce::String (now));
        });
    if (!due)
        return isUpdateAvailable();

    const auto text = fetch != nullptr ? fetch (updateUrl(), {}, kFetchTimeoutMs) : juce::String();
    const auto manifest = parseSignedManifest (text, key);
    if (manifest.getDynamicObject() == nullptr || manifest["product"].toString() != kProductName)
    {
        state = checkFailed;
        return isUpdateAvailable();
    }

    // The version is compared as the manifest writes it and shown as it may be shown.
    const auto latest = manifest["latest"].toString();
    UpdateInfo found;
    found.latest = shownText (latest, kMaxVersionChars);
    found.released = shownText (manifest["released"].toString(), kMaxReleasedChars);
    found.critical = static_cast<bool> (manifest["critical"]);
    found.download = downloadFor (manifest["download"]);
    if (const auto* notes = manifest["notes"].getArray())
        for (int i = 0; i < juce::jmin (notes->size(), kMaxNotes); ++i)
            found.notes.add (shownText (notes->getReference (i).toString(), kMaxNoteChars));

    const auto newer = found.latest.isNotEmpty() && compareVersions (latest, currentVersion) > 0;
    {
        const std::lock_guard<std::mutex> guard (lock);
        available = newer;
        latestInfo = newer ? found : UpdateInfo();
    }
    state = newer ? updateAvailable : upToDate;
    return newer;
}

bool UpdateChecker::isUpdateAvailable() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return available;
}

UpdateInfo UpdateChecker::info() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return latestInfo;
}

bool UpdateChecker::takeCriticalNotice()
{
    const auto current = info();
    if (!isUpdateAvailable() || !current.critical)
        return false;

    const auto shownKey = "criticalShown_" + current.latest;
    auto* settings = vesk::settings::properties();
    if (settings->getBoolValue (shownKey, false))
        return false;
    settings->setValue (shownKey, true);
    vesk::settings::save();
    return true;
}

bool autoCheckEnabled()
{
    return vesk::settings::flag ("checkForUpdates", true);
}

void setAutoCheck (bool enabled)
{
    vesk::settings::setFlag ("checkForUpdates", enabled);
}

juce::URL updateUrl()
{
    // A settings file is not trusted to send the check to an unencrypted remote address.
    const auto configured = setting ("updateUrl", "").trim();
    if (configured.isNotEmpty() && isAllowedAddress (configured))
        return juce::URL (configured);
    return juce::URL (kBuiltInUpdateUrl);
}
} // namespace vesk::online
