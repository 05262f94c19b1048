#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look-and-feel classes that give the framework's own widgets the product's colours. The
// editor makes a MenuLook its own and the framework's default look (popup menus, alert windows
// and every view without a look of its own use it) and gives a TooltipLook to its tooltip window.
// Message thread only; the colours are fixed at construction.
namespace vesk
{
// The V4 look in the cool slate scheme with amber accents and paper tooltips.
class VeskLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VeskLookAndFeel();
};

// VeskLookAndFeel that draws popup menus as dark glass panels with engraved capitals. Rows are
// measured and drawn in capitals; a row's shortcut text is its right-hand text. When one of its
// menu windows hides or goes, the view the look belongs to draws again what the menu covered of
// it: the framework redraws what a closed window uncovers only as the display reports it, and
// where a row's action opens a dialog window the closed menu stayed drawn over the editor until
// the pointer moved. Nothing else is drawn again, other instances' editors least of all.
class MenuLook : public VeskLookAndFeel
{
public:
    // The view whose menus this look draws, or null for none to draw again.
    explicit MenuLook (juce::Component* ownerView = nullptr);

    void preparePopupMenuWindow (juce::Component&) override;

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item&, const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;

    // Alerts speak in the product's type, like every other text of the editor.
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

private:
    juce::Component* const ownerView;
};

// The framework's V4 look with a light paper tooltip, dark ink and no outline.
class TooltipLook : public juce::LookAndFeel_V4
{
public:
    TooltipLook();
};
} // namespace vesk
