#pragma once

#include "online/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The plug-in's alerts: small asynchronous windows in the editor's look, each deleted when it is
// dismissed. Message thread only.
namespace vesk
{
// A question with a yes and a no button (Return answers yes, Escape no); onYes runs only on yes.
// look may be null.
void askYesNo (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title, const juce::String& message,
               const juce::String& yesText, const juce::String& noText, std::function<void()> onYes);

// "Update available", with the version, its date and notes; DOWNLOAD (Return) opens the download
// link in the browser and shows only for a safe https link, LATER (Escape) closes.
void showUpdateAlert (juce::Component* parent, juce::LookAndFeel* look, const online::UpdateInfo& info);

// A notice with one "OK" button, reached by Return and by Escape.
void showNotice (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title,
                 const juce::String& message);
} // namespace vesk
