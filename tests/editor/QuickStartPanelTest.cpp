// The quick start view: where its tiles and controls lie, how the mouse and the arrow keys move
// the selection, what starts a preset, the start-up check box, and screenshots of the view in its
// glass overlay over the editor.

#include "editor/QuickStartPanel.h"
#include "editor/GlassOverlay.h"
#include "panel/Resources.h"
#include "state/FactoryPresetTable.h"
#include "style/Palette.h"

#include "tests/editor/EditorFixture.h"
#include "tests/panel/PanelAnimation.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

namespace
{
using Panel = kelvra::ui::QuickStartPanel;

// Each tile gets index-numbered title and description, a fixed summary and the id "preset-i", so a
// test can tell which tile was loaded from the id alone: tile 3 loads "preset-3".
std::vector<Panel::Tile> makeTiles (int count)
{
    std::vector<Panel::Tile> tiles;
    for (int i = 0; i < count; ++i)
        tiles.push_back (
            { "TILE " + juce::String (i), "Description " + juce::String (i), "Summary", "preset-" + juce::String (i) });
    return tiles;
}

// Records what the view asked for.
struct Heard
{
    juce::StringArray loads;
    int browses = 0;
    int closes = 0;
    juce::Array<bool> startupWrites;
    // The value handed to the panel when it reads the start-up setting; it is false unless a test
    // sets it.
    bool startup = false;

    Panel::Callbacks callbacks()
    {
        Panel::Callbacks c;
        c.load = [this] (const juce::String& id) { loads.add (id); };
        c.browseAll = [this] { ++browses; };
        c.close = [this] { ++closes; };
        c.showAtStartup = [this] { return startup; };
        // Each toggle click is appended, so the order of writes can be compared as well as their
        // count.
        c.setShowAtStartup = [this] (bool on) { startupWrites.add (on); };
        return c;
    }
};

using ostrel::test::mouseAt;

// Searches only the direct children and matches on button text. A miss is a non-fatal failure that
// returns nullptr, so the caller's ASSERT ends the test.
template <typename Child>
Child* findChild (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<Child*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    ADD_FAILURE() << "no child " << text;
    return nullptr;
}

using ostrel::test::click;

using ostrel::test::kReturn;
const juce::KeyPress kLeft { juce::KeyPress::leftKey };
const juce::KeyPress kRight { juce::KeyPress::rightKey };
const juce::KeyPress kUp { juce::KeyPress::upKey };
const juce::KeyPress kDown { juce::KeyPress::downKey };
} // namespace

TEST (QuickStartPanel, LaysOutTwoRowsOfThreeTilesAndItsControls)
{
    Heard heard;
    Panel panel (makeTiles (6), 0, heard.callbacks(), nullptr);
    // The panel sizes itself at construction to 1100 by 470, the same size the overlay test passes
    // as content size.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1100, 470));
    EXPECT_TRUE (panel.getWantsKeyboardFocus());

    // Tiles are 334 by 128. Columns step by 352, so the gap between columns is 18 pixels. Rows
    // step by 146, so the gap between rows is 18 pixels. Index i sits in row i / 3 and column i %
    // 3.
    const juce::Rectangle<int> expected[] = { { 30, 112, 334, 128 }, { 382, 112, 334, 128 }, { 734, 112, 334, 128 },
                                              { 30, 258, 334, 128 }, { 382, 258, 334, 128 }, { 734, 258, 334, 128 } };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (Panel::tileBounds (i), expected[i]) << "tile " << i;

    auto* start = findChild<vesk::GlassButton> (panel, "START");
    auto* browse = findChild<vesk::GlassButton> (panel, "BROWSE ALL");
    auto* toggle = findChild<juce::ToggleButton> (panel, "Show at start-up");
    // findChild may return null, so this stops the test before any dereference below.
    ASSERT_TRUE (start != nullptr && browse != nullptr && toggle != nullptr);
    EXPECT_EQ (start->getBounds(), juce::Rectangle<int> (960, 412, 110, 38));
    EXPECT_EQ (browse->getBounds(), juce::Rectangle<int> (796, 412, 152, 38));
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (26, 418, 200, 26));
    EXPECT_TRUE (start->accent);
    EXPECT_FALSE (browse->accent);
    EXPECT_TRUE (start->isVisible() && browse->isVisible() && toggle->isVisible());
    // The check box draws through the panel's own Check look-and-feel rather than the default one.
    EXPECT_NE (dynamic_cast<Panel::Check*> (&toggle->getLookAndFeel()), nullptr);
    EXPECT_EQ (toggle->findColour (juce::ToggleButton::textColourId), vesk::palette::warmCream);
}

TEST (QuickStartPanel, HitTestFindsTheTileUnderThePointWithExclusiveRightAndBottomEdges)
{
    // tileAt returns -1 when the point is on no tile or the index is not below the tile count.
    const struct
    {
        int tiles;
        juce::Point<int> at;
        int expected;
    } cases[] = {
        { 6, { 30, 112 }, 0 },  { 6, { 363, 239 }, 0 },  { 6, { 364, 112 }, -1 }, // right edge exclusive
        { 6, { 30, 240 }, -1 },                                                   // bottom edge exclusive
        { 6, { 29, 112 }, -1 }, { 6, { 370, 150 }, -1 },                          // the gap between columns
        { 6, { 382, 258 }, 4 }, { 6, { 1067, 385 }, 5 }, { 4, { 382, 258 }, -1 }, // no fifth tile of four
        { 4, { 30, 258 }, 3 },  { 0, { 30, 112 }, -1 },
    };
    for (const auto& c : cases)
    {
        // No callbacks are needed, because tileAt is const and only reads the layout.
        const Panel panel (makeTiles (c.tiles), 0, {}, nullptr);
        EXPECT_EQ (panel.tileAt (c.at), c.expected) << c.tiles << " tiles at " << c.at.toString();
    }
}

TEST (QuickStartPanel, ClampsTheGivenSelectionToTheTiles)
{
    const struct
    {
        int tiles, given, expected;
    } cases[] = { { 6, 9, 5 }, { 6, -1, 0 }, { 6, 3, 3 }, { 0, 4, 0 }, { 1, 1, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (Panel (makeTiles (c.tiles), c.given, {}, nullptr).getSelected(), c.expected)
            << c.tiles << " tiles, given " << c.given;
}

TEST (QuickStartPanel, ArrowKeysMoveTheSelectionAndBothVerticalKeysJumpARowForward)
{
    const struct
    {
        int tiles, from;
        juce::KeyPress key;
        int expected;
    } cases[] = {
        { 6, 5, kRight, 0 }, { 6, 5, kLeft, 4 }, { 6, 5, kUp, 2 }, { 6, 5, kDown, 2 },  { 6, 0, kLeft, 5 },
        { 6, 1, kDown, 4 },  { 4, 2, kDown, 1 }, { 4, 2, kUp, 1 }, { 1, 0, kRight, 0 }, { 1, 0, kDown, 0 },
    };
    for (const auto& c : cases)
    {
        Panel panel (makeTiles (c.tiles), c.from, {}, nullptr);
        // A handled arrow returns true even when the selection stays put, as with a single tile.
        EXPECT_TRUE (panel.keyPressed (c.key)) << c.key.getTextDescription();
        EXPECT_EQ (panel.getSelected(), c.expected)
            << c.tiles << " tiles from " << c.from << " with " << c.key.getTextDescription();
    }
}

TEST (QuickStartPanel, RefusesKeysWithModifiersOtherKeysAndEveryKeyWithoutTiles)
{
    Heard heard;
    Panel panel (makeTiles (6), 2, heard.callbacks(), nullptr);
    // A modifier blocks a key that would otherwise act, such as Return or an arrow. Space, a
    // letter and Escape are not handled at all.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0),
                             juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0),
                             juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::altModifier, 0),
                             juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('a'),
                             juce::KeyPress (juce::KeyPress::escapeKey) })
    {
        EXPECT_FALSE (panel.keyPressed (key)) << key.getTextDescription();
        // A refused key must leave the selection where it was.
        EXPECT_EQ (panel.getSelected(), 2) << key.getTextDescription();
    }
    EXPECT_TRUE (heard.loads.isEmpty());
    EXPECT_EQ (heard.closes, 0);

    // With no tiles, even Return and the arrows are refused, and nothing closes.
    Panel empty ({}, 0, heard.callbacks(), nullptr);
    for (const auto& key : { kReturn, kLeft, kRight, kUp, kDown })
        EXPECT_FALSE (empty.keyPressed (key)) << key.getTextDescription();
    EXPECT_EQ (heard.closes, 0);
}

TEST (QuickStartPanel, TheMouseSelectsByHoverAndByPress)
{
    Heard heard;
    Panel panel (makeTiles (6), 0, heard.callbacks(), nullptr);

    // The point 400,130 falls inside tile 1, which spans x 382 to 715.
    panel.mouseMove (mouseAt (panel, { 400, 130 }));
    EXPECT_EQ (panel.getSelected(), 1);
    // Between tiles and over the headings the selection stays where it was.
    panel.mouseMove (mouseAt (panel, { 370, 130 }));
    panel.mouseMove (mouseAt (panel, { 500, 40 }));
    EXPECT_EQ (panel.getSelected(), 1);
    // The point 740,300 is in column 2 of the second row, so the selection becomes 5.
    panel.mouseDown (mouseAt (panel, { 740, 300 }));
    EXPECT_EQ (panel.getSelected(), 5);
    panel.mouseDown (mouseAt (panel, { 10, 10 }));
    EXPECT_EQ (panel.getSelected(), 5);

    // Return starts from the tile under the mouse.
    panel.mouseMove (mouseAt (panel, { 40, 300 }));
    // Return loads the selected tile and then closes, but it neither writes the start-up setting
    // nor opens the browser.
    EXPECT_TRUE (panel.keyPressed (kReturn));
    EXPECT_EQ (heard.loads, juce::StringArray ("preset-3"));
    EXPECT_EQ (heard.closes, 1);
    EXPECT_TRUE (heard.startupWrites.isEmpty());
    EXPECT_EQ (heard.browses, 0);
}

TEST (QuickStartPanel, DoubleClickReturnAndStartLoadTheSelectedTileThenClose)
{
    {
        Heard heard;
        Panel panel (makeTiles (6), 0, heard.callbacks(), nullptr);
        // The double click's first press has already selected the tile.
        panel.mouseDown (mouseAt (panel, { 400, 300 }));
        // The third argument of mouseAt is passed as 2 for double clicks, matching the number of
        // clicks.
        panel.mouseDoubleClick (mouseAt (panel, { 400, 300 }, 2));
        EXPECT_EQ (heard.loads, juce::StringArray ("preset-4"));
        EXPECT_EQ (heard.closes, 1);

        // Not on a tile: nothing.
        panel.mouseDoubleClick (mouseAt (panel, { 500, 40 }, 2));
        // A double click over the headings maps to tile -1, so no further load or close is heard.
        EXPECT_EQ (heard.loads.size(), 1);
        EXPECT_EQ (heard.closes, 1);
    }
    {
        Heard heard;
        Panel panel (makeTiles (6), 2, heard.callbacks(), nullptr);
        // START loads the current selection, here the 2 given to the constructor, with no mouse or
        // key input.
        click (findChild<vesk::GlassButton> (panel, "START"));
        EXPECT_EQ (heard.loads, juce::StringArray ("preset-2"));
        EXPECT_EQ (heard.closes, 1);
    }
    {
        // Without tiles START loads nothing but still closes.
        Heard heard;
        Panel panel ({}, 0, heard.callbacks(), nullptr);
        click (findChild<vesk::GlassButton> (panel, "START"));
        EXPECT_TRUE (heard.loads.isEmpty());
        EXPECT_EQ (heard.closes, 1);
    }
}

TEST (QuickStartPanel, BrowseAllAsksForTheBrowserOnly)
{
    Heard heard;
    Panel panel (makeTiles (6), 1, heard.callbacks(), nullptr);
    // Browsing keeps the panel open: the close count stays at 0.
    click (findChild<vesk::GlassButton> (panel, "BROWSE ALL"));
    EXPECT_EQ (heard.browses, 1);
    EXPECT_TRUE (heard.loads.isEmpty());
    EXPECT_EQ (heard.closes, 0);
}

TEST (QuickStartPanel, TheCheckBoxReadsAndWritesTheStartUpSetting)
{
    // Both stored values are tried, so the box cannot pass by always showing one state.
    for (const bool stored : { false, true })
    {
        Heard heard;
        heard.startup = stored;
        Panel panel (makeTiles (6), 0, heard.callbacks(), nullptr);
        auto* toggle = findChild<juce::ToggleButton> (panel, "Show at start-up");
        ASSERT_NE (toggle, nullptr);
        EXPECT_EQ (toggle->getToggleState(), stored);
        // Building the panel only reads the setting through showAtStartup; it must not write it
        // back.
        EXPECT_TRUE (heard.startupWrites.isEmpty()) << "reading the setting wrote it";

        click (toggle);
        click (toggle);
        // The first click writes the opposite of the stored value and the second restores it,
        // giving the two writes in that order.
        EXPECT_EQ (heard.startupWrites, juce::Array<bool> (!stored, stored));
        EXPECT_TRUE (heard.loads.isEmpty());
        EXPECT_EQ (heard.closes, 0);
    }

    // No reader: the box starts ticked.
    Panel panel (makeTiles (6), 0, {}, nullptr);
    auto* toggle = findChild<juce::ToggleButton> (panel, "Show at start-up");
    ASSERT_NE (toggle, nullptr);
    EXPECT_TRUE (toggle->getToggleState());
}

TEST (QuickStartPanel, EmptyCallbacksAreNeverCalled)
{
    // An empty std::function throws when called; every action must skip it.
    Panel panel (makeTiles (6), 0, {}, nullptr);
    // The double click at 40,120 lands on tile 0, so it does reach the load path.
    EXPECT_NO_THROW ({
        panel.keyPressed (kReturn);
        panel.mouseDoubleClick (mouseAt (panel, { 40, 120 }, 2));
        click (findChild<vesk::GlassButton> (panel, "START"));
        click (findChild<vesk::GlassButton> (panel, "BROWSE ALL"));
        click (findChild<juce::ToggleButton> (panel, "Show at start-up"));
    });
}

TEST (QuickStartPanel, PaintsTheSelectedTileLighterWithAnAccentEdge)
{
    Panel panel (makeTiles (6), 4, {}, nullptr);
    // The image has the panel's own size and starts cleared. Its pixels therefore come only from
    // the panel's painting.
    juce::Image image (juce::Image::ARGB, Panel::kWidth, Panel::kHeight, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }
    // Inside the body below the summary line, and on the top edge away from the corners.
    const auto body = [&image] (int tile)
    {
        const auto r = Panel::tileBounds (tile);
        return image.getPixelAt (r.getRight() - 10, r.getBottom() - 8);
    };
    const auto edge = [&image] (int tile)
    {
        const auto r = Panel::tileBounds (tile);
        return image.getPixelAt (r.getCentreX(), r.getY());
    };
    // This allows up to 2 per channel for rounding in blending, so exact colour values are not
    // required.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 &&
               std::abs (a.getBlue() - b.getBlue()) <= 2 && std::abs (a.getAlpha() - b.getAlpha()) <= 2;
    };
    EXPECT_TRUE (near (body (4), juce::Colour (0xe0263049))) << body (4).toString();
    EXPECT_TRUE (near (body (1), juce::Colour (0xd00c1120))) << body (1).toString();
    // Only the relation between red and blue is checked on the edges. The selected tile's edge
    // leans red, and an unselected one leans blue.
    EXPECT_GT (edge (4).getRed(), edge (4).getBlue()) << "the selected edge is not the accent: " << edge (4).toString();
    EXPECT_LT (edge (1).getRed(), edge (1).getBlue()) << edge (1).toString();
}

namespace
{
// The tiles as the editor builds them from the quick-start list, with a summary line made of the
// factory preset's category and tags.
std::vector<Panel::Tile> quickStartTiles()
{
    std::vector<Panel::Tile> tiles;
    for (const auto& preset : kelvra::presets::quickStartPresets())
    {
        juce::String summary;
        // A negative index means the preset is not in the factory table, and the summary stays
        // empty.
        const auto index = kelvra::presets::factoryIndexOf (preset.name);
        if (index >= 0)
        {
            const auto& factory = kelvra::presets::factoryPresets()[(size_t) index];
            // The category and the comma-joined tags are joined by the separator held in the UTF-8
            // literal.
            summary = factory.category + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) +
                      factory.tags.joinIntoString (", ");
        }
        tiles.push_back ({ preset.title, preset.description, summary, preset.name });
    }
    return tiles;
}

using QuickStartScreenshot = ostrel::test::EditorFixture;
} // namespace

// The view as the editor shows it: in a glass overlay over the editor's design surface, scaled to
// fit, at 100 % and 200 %.
TEST_F (QuickStartScreenshot, InItsOverlayOverTheEditor)
{
    // The editor's own greeting has come and the panel's tube glows before the glass takes
    // its backdrop.
    putOnDisplay();
    ostrel::test::runAnimationToRest (editor->getPanel());

    auto tiles = quickStartTiles();
    // The layout holds two rows of three, so the screenshot expects exactly six quick-start
    // presets.
    ASSERT_EQ (tiles.size(), 6u);
    auto content = std::make_unique<Panel> (std::move (tiles), 1, Panel::Callbacks(),
                                            kelvra::ui::svgResource ("wordmark-cream.svg"));
    auto& view = editor->getView();
    auto overlay =
        std::make_unique<vesk::GlassOverlay> (view, std::move (content), juce::Point<int> (1100, 470), [] {});
    // 976 / 1100 is about 0.887 and 488 / 470 is about 1.038, so the third value, 0.8228571, is
    // the smallest and becomes the scale.
    const auto e = juce::jmin (976.0f / 1100.0f, 488.0f / 470.0f, 0.8228571f);
    // Dividing by the scale gives bounds of 1215 by 608. After the scale transform below, these
    // cover about 1000 by 500 of the view.
    overlay->setBounds (0, 0, juce::roundToInt (1000.0f / e), juce::roundToInt (500.0f / e));
    overlay->setTransform (juce::AffineTransform::scale (e));
    view.addAndMakeVisible (*overlay);
    // The pump must process what was posted before the snapshot, or the overlay may not yet show
    // its final state.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());

    for (const int scale : { 1, 2 })
    {
        // The same editor area is drawn at scale factors 1 and 2, so the two files differ only in
        // pixel density.
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, (float) scale);
        ostrel::test::saveScreenshot (shot, "quickstart_" + juce::String (scale) + "x.png");
    }
    // The overlay is detached from the view before it is destroyed, and then the editor leaves the
    // desktop it was put on.
    view.removeChildComponent (overlay.get());
    overlay.reset();
    editor->removeFromDesktop();
}
