/*
 * Connects each editor to the process-wide update checker and turns its change messages into the
 * editor's callbacks, alongside the texts the editor shows. The constructor first flushes any
 * message the checker still has pending to editors already listening, then listens itself. opened
 * starts the daily check when due, and checkNow marks the next result as asked for.
 */
#include "online/EditorLink.h"

namespace vesk::online
{
EditorLink::EditorLink()
{
    auto& checker = UpdateChecker::instance();
    checker.dispatchPendingMessages();
    checker.addChangeListener (this);
}

EditorLink::~EditorLink()
{
    UpdateChecker::instance().removeChangeListener (this);
}

void EditorLink::opened()
{
    UpdateChecker::instance().checkIfDue();
}

void EditorLink::checkNow()
{
    manualCheck = true;
    UpdateChecker::instance().checkNow();
}

void EditorLink::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto& checker = UpdateChecker::instance();
    if (source != &checker)
        return;
    if (onStateChanged)
        onStateChanged();

    // Reads and clears the mark on every change from the checker, so one request is answered by
    // one result only.
    const bool asked = std::exchange (manualCheck, false);
    // A critical update is announced once per user even when nobody asked; otherwise a daily
    // check stays silent and only a check the user asked for answers.
    if (!checker.takeCriticalNotice())
    {
        if (!asked)
            return;
        // For example, an up-to-date state after a requested check sends the "You're up to date"
        // text to onMessage.
        if (const int state = checker.state.load(); state != UpdateChecker::updateAvailable)
        {
            if (onMessage)
                onMessage (updateStatusText (state));
            return;
        }
    }
    if (onUpdateAvailable)
        onUpdateAvailable (checker.info());
}

juce::String updateStatusText (int state)
{
    if (state == UpdateChecker::upToDate)
        return "You're up to date: OSTREL " + juce::String (JucePlugin_VersionString) + " is the latest version.";
    if (state == UpdateChecker::updateAvailable)
        return {};
    return "Could not check for updates. Check the connection and try again later.";
}

juce::String updateBadgeText (bool updateAvailable, const juce::String& latest)
{
    return updateAvailable && latest.isNotEmpty() ? "UPDATE " + latest : juce::String();
}

juce::String currentBadgeText()
{
    auto& checker = UpdateChecker::instance();
    return updateBadgeText (checker.isUpdateAvailable(), checker.info().latest);
}

juce::String updateAlertText (const UpdateInfo& info)
{
    // For example, latest "1.2.0" with no release date gives "OSTREL 1.2.0 is available."
    auto text = "OSTREL " + info.latest + (info.released.isNotEmpty() ? " (" + info.released + ")" : juce::String()) +
                " is available.";
    for (const auto& note : info.notes)
        text << "\n" << juce::String (juce::CharPointer_UTF8 ("\xc2\xb7 ")) << note;
    return text;
}

} // namespace vesk::online
