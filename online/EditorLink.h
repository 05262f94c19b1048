#pragma once

#include "online/UpdateChecker.h"

#include <juce_events/juce_events.h>

#include <functional>

// Each editor's connection to the process-wide update checker: it starts the daily check when the
// editor opens, remembers a check the user asked for, and turns the checker's change messages
// into three callbacks the editor fills. Message thread only.
namespace vesk::online
{
class EditorLink : private juce::ChangeListener
{
public:
    // Delivers a change message the checker still has pending to the editors already listening,
    // then starts listening.
    EditorLink();
    ~EditorLink() override;

    // The checker's state may have changed.
    std::function<void()> onStateChanged;
    // An update to show: a critical one not yet announced, or the answer to a check the user asked for.
    std::function<void (const UpdateInfo&)> onUpdateAvailable;
    // The answer to a check the user asked for when there is no update to show.
    std::function<void (const juce::String&)> onMessage;
    // The next result answers a check the user asked for.
    bool manualCheck = false;

    // Once, when the editor has set its hooks: the daily check, when due.
    void opened();
    // A check the user asked for.
    void checkNow();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE (EditorLink)
};

// The answer to a check the user asked for, by the checker's state: empty for an update (the
// alert answers), the failure text for every state but up to date.
juce::String updateStatusText (int state);
// "UPDATE 1.2.0" while an update is available and has a version, else empty.
juce::String updateBadgeText (bool updateAvailable, const juce::String& latest);
juce::String currentBadgeText();
// The update alert's message: the version line and one line per note.
juce::String updateAlertText (const UpdateInfo&);
} // namespace vesk::online
