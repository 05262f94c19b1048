#pragma once

#include "online/Manifest.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>

// The daily update check against the maker's signed update manifest (Manifest.h: parsing,
// signature check, version comparison).
namespace vesk::online
{
// An available update, as the manifest describes it. The texts are as they may be shown: without
// control characters, direction marks, overrides and isolates, line and paragraph separators or
// invisible spaces (tabs and line breaks become spaces), and cut to the lengths below.
struct UpdateInfo
{
    juce::String latest;
    juce::String released;
    // This system's download from the manifest, or kProductPage when it has none for this system.
    juce::String download;
    juce::StringArray notes;
    bool critical = false;

    // Only a safe https link (isSafeWebLink) is ever offered.
    bool hasDownloadLink() const;
};

// The most characters of each text an update shows, and the most notes; a longer text is cut and
// ends with an ellipsis, and later notes are left out. The version leaves the preset's name room
// beside the top bar's badge; the date and the notes keep the alert within the editor's size, one
// line per note.
constexpr int kMaxVersionChars = 16;
constexpr int kMaxReleasedChars = 32;
constexpr int kMaxNoteChars = 120;
constexpr int kMaxNotes = 8;

// The member of the manifest's "download" object that holds this system's download.
#if JUCE_WINDOWS
constexpr const char* kDownloadMember = "win";
#elif JUCE_MAC
constexpr const char* kDownloadMember = "mac";
#else
constexpr const char* kDownloadMember = "linux";
#endif

// Offered for download when the manifest has no safe link for this system.
constexpr const char* kProductPage = "https://www.veskdsp.com/ostrel";

// A link the system may be asked to open: https://host/path with a host name (letters, digits and
// hyphens in dot-separated labels, an optional port from 1 to 65535), none of the characters a shell or
// an opener could read as something else (quotes, backquotes, dollar signs, spaces, control
// characters) and no user part.
bool isSafeWebLink (const juce::String& link);

// One per process. Checks run on the update job slot; listeners hear of a finished check through a
// change message on the message thread and then read state, info() and isUpdateAvailable().
class UpdateChecker : public juce::ChangeBroadcaster
{
public:
    enum State
    {
        notChecked = 0,
        upToDate = 1,
        updateAvailable = 2,
        checkFailed = 3
    };

    // The process-wide checker, created on first use.
    static UpdateChecker& instance();

    // The plug-in uses instance() only; tests make their own to start from a clean state.
    UpdateChecker();
    ~UpdateChecker() override;

    // The daily check, requested at most once per process and only when "checkForUpdates" is on.
    void checkIfDue();

    // A check whatever the day and the setting; dropped when a check is already running.
    void checkNow();

    // Runs a check on the calling thread (a job thread in practice); the update flag afterwards.
    // Not forced, it does nothing when the settings file, read at that moment, has the check
    // switched off or a last check less than a day ago (a time more than a day ahead counts as
    // none); every process shares that file, so the day has one check whichever process runs it.
    bool check (bool forced);

    bool isUpdateAvailable() const;
    UpdateInfo info() const;

    // True once per critical version, for the first instance that asks.
    bool takeCriticalNotice();

    // Fetches the manifest (address, body, timeout in ms); httpGet unless a test replaces it.
    std::function<juce::String (const juce::URL&, const juce::String&, int)> fetch;
    juce::RSAKey key;
    juce::String currentVersion { "1.1.1" };

    // A State; written by check() only, read by the editor's link on the message thread.
    std::atomic<int> state { notChecked };

private:
    void requestCheck (bool forced);

    mutable std::mutex lock; // guards latestInfo and available
    UpdateInfo latestInfo;
    bool available = false;
    std::atomic<bool> dueRequested { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};

// The "checkForUpdates" setting (default on), and writing it followed by a save.
bool autoCheckEnabled();
void setAutoCheck (bool enabled);

// The manifest address: "updateUrl" from the settings when it is https, or http to a loopback
// host; the built-in address otherwise.
juce::URL updateUrl();
} // namespace vesk::online
