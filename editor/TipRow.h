#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
// A menu row that looks exactly like a plain one but carries a help tooltip ("TOOLTIPS · show or
// hide these help balloons"). A click runs the row's action and closes the menu.
class TipRow : public juce::PopupMenu::CustomComponent, public juce::SettableTooltipClient
{
public:
    TipRow (const juce::PopupMenu::Item& item, const juce::String& help);
    ~TipRow() override;

    // The item with a new TipRow for it as its custom component.
    static juce::PopupMenu::Item attach (juce::PopupMenu::Item item, const juce::String& help);

    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    const juce::PopupMenu::Item& getItem() const noexcept { return item; }

private:
    juce::PopupMenu::Item item;
};
} // namespace vesk
