/*
 * Builds popup menu rows, carrying the right-hand text in the shortcut key description.
 */
#include "style/MenuItems.h"

namespace vesk
{
juce::PopupMenu::Item menuItem (const juce::String& text, const juce::String& rightText, std::function<void()> action,
                                bool enabled, bool ticked)
{
    juce::PopupMenu::Item item (text);
    item.shortcutKeyDescription = rightText;
    item.action = std::move (action);
    item.isEnabled = enabled;
    item.isTicked = ticked;
    return item;
}

juce::PopupMenu::Item subMenuItem (const juce::String& text, const juce::PopupMenu& subMenu,
                                   const juce::String& rightText)
{
    juce::PopupMenu::Item item (text);
    // The item owns its own copy of the sub-menu, so the caller's menu may change or go away
    // afterwards.
    item.subMenu = std::make_unique<juce::PopupMenu> (subMenu);
    item.shortcutKeyDescription = rightText;
    return item;
}
} // namespace vesk
