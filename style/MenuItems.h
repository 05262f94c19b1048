#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Builders of the rows the editor's menus are assembled from. The right-hand text (a state word
// such as "ON", or a shortcut hint) travels as the row's shortcut key description, which
// MenuLook draws right-aligned.
namespace vesk
{
// A row that runs the action when chosen; it has no id, no sub-menu and no image.
juce::PopupMenu::Item menuItem (const juce::String& text, const juce::String& rightText, std::function<void()> action,
                                bool enabled = true, bool ticked = false);

// A row that opens its own copy of the sub-menu.
juce::PopupMenu::Item subMenuItem (const juce::String& text, const juce::PopupMenu& subMenu,
                                   const juce::String& rightText = {});
} // namespace vesk
