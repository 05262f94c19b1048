/*
 * Wraps a popup-menu item in a custom row that keeps its own copy of the item, draws it through
 * the look-and-feel's standard menu-item painter and sizes it the same way, so it matches a plain
 * row while showing a tooltip.
 */
#include "editor/TipRow.h"

namespace vesk
{
TipRow::TipRow (const juce::PopupMenu::Item& source, const juce::String& help)
    : juce::PopupMenu::CustomComponent (true)
    , item (source)
{
    // Clears the custom-component reference inside the row's own copy, so the stored item points
    // at no custom component.
    item.customComponent = nullptr;
    setTooltip (help);
}

TipRow::~TipRow() = default;

juce::PopupMenu::Item TipRow::attach (juce::PopupMenu::Item item, const juce::String& help)
{
    item.customComponent = new TipRow (item, help);
    return item;
}

void TipRow::paint (juce::Graphics& g)
{
    // The row shows as highlighted only when the item is also enabled.
    getLookAndFeel().drawPopupMenuItemWithOptions (g, getLocalBounds(), isItemHighlighted() && item.isEnabled, item,
                                                   juce::PopupMenu::Options());
}

void TipRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSizeWithOptions (item.text, false, -1, idealWidth, idealHeight,
                                                           juce::PopupMenu::Options());
}
} // namespace vesk
