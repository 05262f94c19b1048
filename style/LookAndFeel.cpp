/*
 * Sets up the framework looks the editor uses: a slate base look, a menu look that draws popup
 * menus and alerts in warm glass, and a tooltip look. MenuLook sizes rows with the same font
 * drawEngravedText paints with and draws background, rows and headers through the shared menu
 * drawing. For each menu window it prepares, it attaches a self-deleting listener that repaints
 * the part of the owner view the window covered once it hides or is deleted.
 */
#include "style/LookAndFeel.h"

#include "style/MenuDrawing.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

namespace vesk
{
namespace
{
constexpr int kMenuBorder = 10;     // px between the glass edge and the rows
constexpr int kRowHeight = 21;      // px, whatever the framework proposes
constexpr int kRowExtraWidth = 90;  // px beside the text: margins, right-hand text, sub-menu mark
constexpr int kSeparatorWidth = 50; // px
constexpr int kSeparatorHeight = 9; // px
constexpr float kTextInset = 9.0f;  // px from each side of the row
constexpr float kRowTextSize = 11.5f;
constexpr float kRightTextSize = 10.0f;
constexpr float kHeaderTextSize = 9.0f;

juce::Font menuFont()
{
    // Same face and tracking as drawEngravedText at row size, so measured widths match what is
    // drawn.
    return uiFont (2, kRowTextSize, 0.12f);
}

// Shared by VeskLookAndFeel and TooltipLook, which does not derive from it.
void setTooltipColours (juce::LookAndFeel& look)
{
    look.setColour (juce::TooltipWindow::backgroundColourId, palette::tipPaper);
    look.setColour (juce::TooltipWindow::textColourId, palette::tipInk);
    look.setColour (juce::TooltipWindow::outlineColourId, juce::Colours::transparentBlack);
}

juce::Rectangle<float> textArea (const juce::Rectangle<int>& row)
{
    // Insets the row by 9 px on each side, never below zero width: a row at x 0 and 200 wide gives
    // x 9 and width 182; a row 10 wide gives width 0.
    return { (float) row.getX() + kTextInset, (float) row.getY(),
             juce::jmax ((float) row.getWidth() - 2.0f * kTextInset, 0.0f), (float) juce::jmax (row.getHeight(), 0) };
}
} // namespace

VeskLookAndFeel::VeskLookAndFeel()
{
    // In the scheme's order: window, widget and menu backgrounds, outline, default text, default fill,
    // highlighted text and fill, menu text.
    setColourScheme (ColourScheme (palette::slate1, palette::slate2, palette::slate0, palette::slate3, palette::cream,
                                   palette::slate3, palette::slate0, palette::amber, palette::cream));

    setColour (juce::Slider::thumbColourId, palette::amber);
    setColour (juce::Slider::trackColourId, palette::amber.withAlpha ((juce::uint8) 0x99));
    setColour (juce::Slider::rotarySliderFillColourId, palette::amber);
    setColour (juce::ToggleButton::tickColourId, palette::amber);
    setTooltipColours (*this);
}

namespace
{
// Watches one menu window and, when it hides or goes, has the view it was opened over draw again
// what it covered. Deletes itself with the window.
class RedrawWhenMenuGoes final : private juce::ComponentListener
{
public:
    // The listener is heap-allocated and lives as long as the window: it deletes itself in
    // componentBeingDeleted, so the caller keeps no pointer to it.
    static void watch (juce::Component& menuWindow, juce::Component& owner)
    {
        menuWindow.addComponentListener (new RedrawWhenMenuGoes (owner));
    }

private:
    explicit RedrawWhenMenuGoes (juce::Component& ownerToRedraw)
        : owner (&ownerToRedraw)
    {
    }

    void componentVisibilityChanged (juce::Component& menuWindow) override
    {
        // Only a hide triggers the repaint; showing again does nothing.
        if (!menuWindow.isVisible())
            redrawCovered (menuWindow);
    }

    void componentBeingDeleted (juce::Component& menuWindow) override
    {
        // Repaints before deregistering; delete this must come last, since no member may be
        // touched afterwards.
        redrawCovered (menuWindow);
        menuWindow.removeComponentListener (this);
        delete this;
    }

    void redrawCovered (const juce::Component& menuWindow) const
    {
        auto* view = owner.getComponent();
        // The SafePointer turns null once the owner view is deleted, so a menu outliving its
        // editor repaints nothing.
        if (view == nullptr || !view->isShowing())
            return;
        // Converts the window's screen bounds into the view's own coordinates and clips them to
        // the view, so only the covered part is redrawn.
        const auto covered =
            view->getLocalArea (nullptr, menuWindow.getScreenBounds()).getIntersection (view->getLocalBounds());
        if (!covered.isEmpty())
            view->repaint (covered);
    }

    juce::Component::SafePointer<juce::Component> owner;
};
} // namespace

MenuLook::MenuLook (juce::Component* ownerToRedraw)
    : ownerView (ownerToRedraw)
{
    setColour (juce::PopupMenu::backgroundColourId, palette::warm2.withAlpha ((juce::uint8) 0xe6));
    setColour (juce::PopupMenu::textColourId, palette::warmCream);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::gold);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::paper.withAlpha ((juce::uint8) 0x0d));
    // Alerts: the menus' warm glass, cream text and quiet keys.
    setColour (juce::AlertWindow::backgroundColourId, palette::warm2);
    setColour (juce::AlertWindow::textColourId, palette::warmCream);
    setColour (juce::AlertWindow::outlineColourId, palette::paper.withAlpha ((juce::uint8) 0x1a));
    setColour (juce::TextButton::buttonColourId, palette::warm3);
    setColour (juce::TextButton::textColourOffId, palette::warmCream);
}

juce::Font MenuLook::getAlertWindowTitleFont()
{
    return uiFont (2, 19.0f, 0.08f);
}

juce::Font MenuLook::getAlertWindowMessageFont()
{
    return uiFont (4, 14.5f, 0.0f);
}

juce::Font MenuLook::getAlertWindowFont()
{
    return getAlertWindowMessageFont();
}

juce::Font MenuLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button height, at most 14: a 20 px button gets 10, a 40 px one 14.
    return uiFont (2, juce::jmin (14.0f, (float) buttonHeight * 0.5f), 0.1f);
}

void MenuLook::preparePopupMenuWindow (juce::Component& window)
{
    // The base preparation runs first; each window gets its own watcher, and none when the look
    // was made without an owner.
    VeskLookAndFeel::preparePopupMenuWindow (window);
    if (ownerView != nullptr)
        RedrawWhenMenuGoes::watch (window, *ownerView);
}

void MenuLook::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                   const juce::PopupMenu::Options&)
{
    // Clears to transparent first so that the area outside the panel's rounded corners stays
    // empty.
    g.fillAll (juce::Colours::transparentBlack);
    drawGlassPanel (g, { 0.0f, 0.0f, (float) width, (float) height });
}

void MenuLook::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                             const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
{
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();

    if (item.isSeparator)
    {
        // A dark groove over a light edge.
        const auto middle = std::floor (y + h / 2.0f);
        // The groove sits on whole pixels: with y 0 and height 9 the middle is floor (4.5) = 4,
        // dark at row 4 and light at row 5, inset 6 px from each end.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x87));
        g.fillRect (x + 6.0f, middle, w - 12.0f, 1.0f);
        g.setColour (palette::paper.withAlpha ((juce::uint8) 0x12));
        g.fillRect (x + 6.0f, middle + 1.0f, w - 12.0f, 1.0f);
        return;
    }

    // A ticked row gets a dark wash and a 2 px amber bar on its left edge instead of the hover
    // highlight; a disabled row gets no highlight either.
    if (item.isTicked)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x38));
        g.fillRect (area.toFloat());
        g.setColour (palette::amber);
        g.fillRect (x, y, 2.0f, h);
    }
    else if (isHighlighted && item.isEnabled)
    {
        g.setColour (palette::paper.withAlpha ((juce::uint8) 0x0d));
        g.fillRect (area.toFloat());
    }

    // Disabled wins over ticked for the text colour.
    const auto textColour = !item.isEnabled ? palette::warm7.withAlpha ((juce::uint8) 0x66)
                            : item.isTicked ? palette::gold
                                            : palette::warmCream;
    const auto text = textArea (area);
    drawEngravedText (g, item.text, text, juce::Justification::centredLeft, textColour, kRowTextSize);

    // The right-hand text shares the label's text area, right-justified; a row with a sub-menu
    // gets a mark after it, or the mark alone.
    auto rightText = item.shortcutKeyDescription;
    if (item.subMenu != nullptr)
        rightText = rightText.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb8"))
                                        : rightText + juce::String (juce::CharPointer_UTF8 (" \xe2\x96\xb8"));
    // A right-hand "ON" is drawn in gold, any other text in a dim tone.
    if (rightText.isNotEmpty())
        drawEngravedText (g, rightText, text, juce::Justification::centredRight,
                          rightText == "ON" ? palette::gold : palette::warm7.withAlpha ((juce::uint8) 0x8c),
                          kRightTextSize);
}

void MenuLook::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName, const juce::PopupMenu::Options&)
{
    drawEngravedText (g, sectionName, textArea (area), juce::Justification::centredLeft, palette::warm7,
                      kHeaderTextSize);
}

juce::Font MenuLook::getPopupMenuFont()
{
    return menuFont();
}

void MenuLook::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                     int& idealHeight, const juce::PopupMenu::Options&)
{
    // Separators get a fixed 50 × 9 px; the framework's standard item height is ignored for every
    // row.
    if (isSeparator)
    {
        idealWidth = kSeparatorWidth;
        idealHeight = kSeparatorHeight;
        return;
    }
    idealHeight = kRowHeight;
    // Measured in capitals, as drawEngravedText draws them; a label 100 px wide gives an ideal
    // width of 190.
    idealWidth = juce::roundToInt (menuFont().getStringWidthFloat (text.toUpperCase())) + kRowExtraWidth;
}

int MenuLook::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    return kMenuBorder;
}

TooltipLook::TooltipLook()
{
    setTooltipColours (*this);
}

} // namespace vesk
