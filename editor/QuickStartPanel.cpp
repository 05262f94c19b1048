/*
 * Shows a fixed-size chooser of preset tiles laid out from the design constants below, three to a
 * row. The mouse hover, a click and the arrow keys all move the one shared selection through
 * select(), which repaints. A double click, Return and START all reach activate(), which hands the
 * selected tile's presetId to load and then calls close. The buttons and the start-up toggle are
 * child components placed in resized(); everything else, from the glow and logo to the tiles and
 * footer, is drawn in paint().
 */
#include "editor/QuickStartPanel.h"

#include "style/PaintHelpers.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

namespace kelvra::ui
{
namespace
{
namespace palette = vesk::palette;

// Used both to place tiles in tileBounds and as the step the up and down keys take through the
// indices.
constexpr int kColumns = 3;
constexpr int kTileLeft = 30;
constexpr int kTileTop = 112;
constexpr int kTileWidth = 334;
constexpr int kTileHeight = 128;
constexpr int kColumnPitch = 352; // tile width plus an 18 px gap
// Tile height 128 plus the same 18 px gap the columns use.
constexpr int kRowPitch = 146;
constexpr float kTileCorner = 6.0f;
constexpr int kTileTextLeft = 22;   // from the tile's left edge
constexpr int kTileTextWidth = 294; // leaves the same 18 px on the right
constexpr float kFitScale = 0.9f;   // a long line squeezes this far before it is cut

// Tile bodies are darker than the glass behind them and fixed, whatever the accent.
const juce::Colour kSelectedBody { 0xe0263049 };
const juce::Colour kBody { 0xd00c1120 };

const juce::Rectangle<int> kToggleBounds { 26, 418, 200, 26 };
const juce::Rectangle<int> kStartBounds { 960, 412, 110, 38 };
constexpr int kBrowseFromStart = 164; // BROWSE ALL's left edge this far left of START's
constexpr int kBrowseWidth = 152;

const juce::String kProductName { "OSTREL" };
const juce::Rectangle<float> kLogoArea { 30.0f, 16.0f, 122.0f, 49.0f };
constexpr float kFooterCentre = 490.0f;

// True when none of Shift, Ctrl or Alt is held, so keyPressed passes modified arrows and Return on
// unhandled.
bool plain (const juce::KeyPress& key)
{
    const auto modifiers =
        juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;
    return !key.getModifiers().testFlags (modifiers);
}

// Texts sit left-aligned and vertically centred in a box as wide as the text plus a little slack.
void label (juce::Graphics& g, const juce::String& text, float x, float y, float height, const juce::Font& font,
            juce::Colour colour)
{
    vesk::drawLabel (g, text, x, y, height, 0, font, colour);
}

// One line only; text too wide is squeezed down to kFitScale of its width and then cut, never
// wrapped.
void fitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
             juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawFittedText (text, area, juce::Justification::centredLeft, 1, kFitScale);
}
} // namespace

// Only the box is drawn here; the enabled and down flags are ignored.
void QuickStartPanel::Check::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                          bool ticked, bool, bool highlighted, bool)
{
    // Inset a pixel on each side so the 1 px outline is not clipped; the size is clamped at zero
    // for very small boxes.
    const juce::Rectangle<float> box (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));
    constexpr float kCorner = 3.0f;

    // The unticked fill is faint white, a little stronger while the mouse is over the toggle.
    g.setColour (ticked ? palette::oxblood : juce::Colours::white.withAlpha (highlighted ? 0.18f : 0.10f));
    g.fillRoundedRectangle (box, kCorner);

    // An unticked box gets an outline and no tick.
    if (!ticked)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (box, kCorner, 1.0f);
        return;
    }

    // A two-stroke tick given as fractions of the box, so it scales with whatever size the
    // look-and-feel passes.
    juce::Path tick;
    tick.startNewSubPath (box.getX() + 0.24f * box.getWidth(), box.getY() + 0.5f * box.getHeight());
    tick.lineTo (box.getX() + 0.43f * box.getWidth(), box.getBottom() - 0.27f * box.getHeight());
    tick.lineTo (box.getRight() - 0.2f * box.getWidth(), box.getY() + 0.27f * box.getHeight());
    g.setColour (juce::Colours::white);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The selection is clamped into the tile range: with six tiles an index of 9 becomes 5, and with
// no tiles any index becomes 0, which activate() then skips.
QuickStartPanel::QuickStartPanel (std::vector<Tile> tileList, int selectedIndex, Callbacks actions,
                                  std::unique_ptr<juce::Drawable> logoDrawable)
    : tiles (std::move (tileList))
    , selected (juce::jlimit (0, juce::jmax (0, (int) tiles.size() - 1), selectedIndex))
    , callbacks (std::move (actions))
    , logo (std::move (logoDrawable))
{
    startButton.accent = true;

    setWantsKeyboardFocus (true);
    startupToggle.setLookAndFeel (&checkLook);
    startupToggle.setColour (juce::ToggleButton::textColourId, palette::warmCream);
    // An empty showAtStartup reads as ticked; no notification is sent, so setShowAtStartup is not
    // called while building.
    startupToggle.setToggleState (callbacks.showAtStartup ? callbacks.showAtStartup() : true,
                                  juce::dontSendNotification);

    // Stores the toggle's new state through the owner each time it is clicked.
    startupToggle.onClick = [this]
    {
        if (callbacks.setShowAtStartup)
            callbacks.setShowAtStartup (startupToggle.getToggleState());
    };
    browseAllButton.onClick = [this]
    {
        if (callbacks.browseAll)
            callbacks.browseAll();
    };
    // START goes through the same path as Return and a double click.
    startButton.onClick = [this] { activate(); };

    addAndMakeVisible (browseAllButton);
    addAndMakeVisible (startButton);
    addAndMakeVisible (startupToggle);
    // The layout is fixed, so the size is set once here and resized() only places the children.
    setSize (kWidth, kHeight);
}

QuickStartPanel::~QuickStartPanel()
{
    // The toggle must drop its pointer to checkLook before the members are destroyed, since
    // checkLook is destroyed before the toggle.
    startupToggle.setLookAndFeel (nullptr);
}

void QuickStartPanel::activate()
{
    // With no tiles, or no load callback, nothing is loaded, but close is still called below.
    if (selected >= 0 && selected < (int) tiles.size() && callbacks.load)
        callbacks.load (tiles[(size_t) selected].presetId);
    if (callbacks.close)
        callbacks.close();
}

juce::Rectangle<int> QuickStartPanel::tileBounds (int index)
{
    // Column is index mod 3 and row is index div 3: tile 4 lands at column 1, row 1, so at (382,
    // 258), size 334 x 128.
    return { kTileLeft + kColumnPitch * (index % kColumns), kTileTop + kRowPitch * (index / kColumns), kTileWidth,
             kTileHeight };
}

int QuickStartPanel::tileAt (juce::Point<int> position) const
{
    // A linear scan over the tiles; points in the 18 px gaps or outside the grid give -1.
    for (int i = 0; i < (int) tiles.size(); ++i)
        if (tileBounds (i).contains (position))
            return i;
    return -1;
}

void QuickStartPanel::select (int index)
{
    // No bounds check: every caller passes a tileAt hit or an index already wrapped into the tile
    // count.
    selected = index;
    repaint();
}

void QuickStartPanel::mouseMove (const juce::MouseEvent& event)
{
    // Hovering alone selects, and only a change of tile triggers a repaint.
    const auto hit = tileAt (event.getPosition());
    if (hit >= 0 && hit != selected)
        select (hit);
}

void QuickStartPanel::mouseDown (const juce::MouseEvent& event)
{
    // Clicks outside the tiles leave the selection as it is.
    if (const auto hit = tileAt (event.getPosition()); hit >= 0)
        select (hit);
}

void QuickStartPanel::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The first click of the pair has already selected this tile in mouseDown, so activate()
    // starts from the tile under the mouse.
    if (tileAt (event.getPosition()) >= 0)
        activate();
}

bool QuickStartPanel::keyPressed (const juce::KeyPress& key)
{
    const auto count = (int) tiles.size();
    // An empty list is rejected first, which also keeps the modulo arithmetic below from dividing
    // by zero.
    if (count == 0 || !plain (key))
        return false;

    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        activate();
        return true;
    }
    // The horizontal keys wrap through all tiles: with six, Left from 0 gives (0 + 5) % 6 = 5. Up
    // and Down add three: from 1 they give 4, and from 4 they give 7 % 6 = 1.
    if (code == juce::KeyPress::leftKey)
        select ((selected + count - 1) % count);
    else if (code == juce::KeyPress::rightKey)
        select ((selected + 1) % count);
    // Both vertical keys jump a row forward: with two rows that is always the other row.
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        select ((selected + kColumns) % count);
    else
        return false;
    // Only keys handled above are consumed; the others return false and can reach other listeners.
    return true;
}

void QuickStartPanel::resized()
{
    startupToggle.setBounds (kToggleBounds);
    startButton.setBounds (kStartBounds);
    // BROWSE ALL starts at 960 - 164 = 796 and is 152 wide, ending at 948, 12 px left of START and
    // at the same height.
    browseAllButton.setBounds (kStartBounds.getX() - kBrowseFromStart, kStartBounds.getY(), kBrowseWidth,
                               kStartBounds.getHeight());
}

void QuickStartPanel::paint (juce::Graphics& g)
{
    constexpr float kGlowHeight = 60.0f;
    constexpr float kMiddle = kWidth / 2.0f;
    // A 60 px glow fading down from translucent accent to nothing, centred horizontally.
    g.setGradientFill (juce::ColourGradient (palette::oxblood.withAlpha ((juce::uint8) 0x29), kMiddle, 0.0f,
                                             palette::oxblood.withAlpha ((juce::uint8) 0x00), kMiddle, kGlowHeight,
                                             false));
    g.fillRect (0.0f, 0.0f, (float) kWidth, kGlowHeight);

    // Without a logo drawable, the product name is drawn as text at about the same place.
    if (logo != nullptr)
        logo->drawWithin (g, kLogoArea, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
    else
        label (g, kProductName, 30.0f, 22.0f, 40.0f, vesk::uiFont (2, 34.0f, 0.04f), palette::linen);

    label (g, "QUICK START", 176.0f, 26.0f, 32.0f, vesk::uiFont (1, 22.0f, 0.18f), palette::warmCream);
    label (g, "Pick a starting point. Every tile is a factory preset you can tweak and save.", 30.0f, 72.0f, 24.0f,
           vesk::uiFont (5, 14.0f, 0.0f), palette::warm8);

    for (int i = 0; i < (int) tiles.size(); ++i)
        paintTile (g, i);

    // Centred on kFooterCentre rather than left-aligned, since this call passes 1 where label()
    // passes 0.
    vesk::drawLabel (g, "Click the " + kProductName + " logo to open this again", kFooterCentre, 419.0f, 24.0f, 1,
                     vesk::uiFont (5, 12.0f, 0.02f), palette::warm6);
}

void QuickStartPanel::paintTile (juce::Graphics& g, int index)
{
    const auto& tile = tiles[(size_t) index];
    const auto area = tileBounds (index);
    // Only the selected tile gets the lighter body, the accent border and the brighter summary.
    const auto isSelected = index == selected;
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();

    g.setColour (isSelected ? kSelectedBody : kBody);
    g.fillRoundedRectangle (area.toFloat(), kTileCorner);

    // Inset half a pixel so the stroke lands inside the filled body rather than straddling its
    // edge.
    const juce::Rectangle<float> edge (x + 0.5f, y + 0.5f, (float) kTileWidth - 1.0f, (float) kTileHeight - 1.0f);
    if (isSelected)
    {
        g.setColour (palette::oxblood);
        g.drawRoundedRectangle (edge, kTileCorner, 1.5f);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        g.drawRoundedRectangle (edge, kTileCorner, 1.0f);
    }

    label (g, tile.title, x + kTileTextLeft, y + 18.0f, 30.0f, vesk::uiFont (1, 21.0f, 0.1f), palette::warmCream);
    const auto textLeft = area.getX() + kTileTextLeft;
    // The description and summary share the title's left edge and a width leaving 18 px on the
    // right; each is fitted to one line.
    fitted (g, tile.description, { textLeft, area.getY() + 52, kTileTextWidth, 22 }, vesk::uiFont (5, 14.0f, 0.0f),
            palette::warmCream.withAlpha ((juce::uint8) 0xd9));
    fitted (g, tile.summary, { textLeft, area.getY() + 86, kTileTextWidth, 20 }, vesk::uiFont (5, 12.0f, 0.02f),
            isSelected ? palette::ivory : palette::warm6);
}
} // namespace kelvra::ui
