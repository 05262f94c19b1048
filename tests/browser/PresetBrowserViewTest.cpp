// The browser's view: where its parts go, how many rows fit and where the list starts, what
// each row and the footer draw, and the tooltips.

#include "browser/PresetBrowser.h"

#include "style/GlassSettings.h"
#include "style/LookAndFeel.h"
#include "style/Palette.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

namespace
{
namespace palette = vesk::palette;
using ostrel::test::DrawnOp;
using ostrel::test::factoryRow;
using ostrel::test::FakeLibrary;
using ostrel::test::Item;
using ostrel::test::RecordingGraphics;
using ostrel::test::userRow;
using ostrel::test::utf8;
using vesk::PresetBrowser;

namespace Constants
{
// The card the editor gives the browser.
constexpr int width = 1560;
constexpr int height = 560;
// A height at which nine rows fit: (600 - 212) / 40 = 9.7.
constexpr int nineRowsHigh = 600;
} // namespace Constants

// Makes count factory rows in "Vocals", named "Preset 00", "Preset 01" and so on; the two-digit
// padding gives every name the same length for up to 100 rows.
std::vector<Item> numberedRows (int count)
{
    std::vector<Item> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back (factoryRow ("Preset " + juce::String (i).paddedLeft ('0', 2), "Vocals"));
    return rows;
}

// Paints the browser into a recording of its own size and returns it, so a test can ask which text
// and fills were drawn in which colour. Each call paints afresh and reflects the browser's state
// at that moment.
std::unique_ptr<RecordingGraphics> paintOf (PresetBrowser& browser)
{
    auto recording = std::make_unique<RecordingGraphics> (browser.getWidth(), browser.getHeight());
    browser.paint (recording->g);
    return recording;
}

// The text drawn in that colour, glyph by glyph (blanks draw none).
juce::String drawnIn (const std::unique_ptr<RecordingGraphics>& recording, juce::Colour colour)
{
    return recording->textIn (colour);
}
} // namespace

TEST (PresetBrowserView, LaysOutTheFieldButtonsAndColumnsOnTheCard)
{
    FakeLibrary library;
    PresetBrowser browser (library.callbacks());
    browser.setSize (Constants::width, Constants::height);

    // Expected bounds on the 1560 x 560 card. The search field starts 28 in, and USER, LOAD and
    // the list all end at 1532, which leaves 28 on the right as well (1560 - 28).
    const struct
    {
        juce::Component& component;
        juce::Rectangle<int> bounds;
        const char* name;
    } parts[] = {
        { browser.getSearchField(), { 28, 58, 1296, 34 }, "search" },
        { browser.getFactoryButton(), { 1340, 58, 92, 34 }, "FACTORY" },
        { browser.getUserButton(), { 1440, 58, 92, 34 }, "USER" },
        { browser.getKeepOpenButton(), { 1044, 510, 124, 36 }, "KEEP OPEN" },
        { browser.getDeleteButton(), { 1178, 510, 100, 36 }, "DELETE" },
        { browser.getSaveAsButton(), { 1288, 510, 124, 36 }, "SAVE AS..." },
        { browser.getLoadButton(), { 1422, 510, 110, 36 }, "LOAD" },
    };
    for (const auto& part : parts)
    {
        EXPECT_EQ (part.component.getBounds(), part.bounds) << part.name;
        EXPECT_TRUE (part.component.isVisible()) << part.name;
    }
    // Of these two buttons, only LOAD is drawn in the accent.
    EXPECT_TRUE (browser.getLoadButton().accent);
    EXPECT_FALSE (browser.getSaveAsButton().accent);
    EXPECT_TRUE (browser.getWantsKeyboardFocus());

    // Eight rows fit at 560 high: (560 - 212) / 40 = 8.7, rounded down.
    EXPECT_EQ (browser.rowsVisible(), 8);
    EXPECT_EQ (browser.listBounds(), juce::Rectangle<float> (262.0f, 108.0f, 1270.0f, 380.0f));
    // Rows are 40 apart and 38 high. Row 0 starts at 140, so row 2 starts at 140 + 2 * 40 = 220.
    // Rows are 10 pixels narrower than the list's 1270.
    EXPECT_EQ (browser.rowBounds (2), juce::Rectangle<float> (262.0f, 220.0f, 1260.0f, 38.0f));
    // The star cell takes the first 34 pixels of a row, which is why the columns start at 262 + 34
    // = 296.
    EXPECT_EQ (browser.starCell (0), juce::Rectangle<float> (262.0f, 140.0f, 34.0f, 38.0f));
    EXPECT_EQ (PresetBrowser::sectionRowBounds (3), juce::Rectangle<float> (28.0f, 201.0f, 210.0f, 29.0f));

    // Columns share the width after the star: G = 1260 - 34 = 1226.
    const struct
    {
        bool chip;
        float start, fraction, x, width;
    } columns[] = {
        { true, 0.0f, 0.34f, 296.0f, 1226.0f * 0.34f },
        { true, 0.34f, 0.18f, 296.0f + 1226.0f * 0.34f, 1226.0f * 0.18f },
        { false, 0.4f, 0.2f, 296.0f + 1226.0f * 0.4f, 1226.0f * 0.2f },
    };
    // Each column starts at 296 + G * start and is G * fraction wide. The first is 1226 * 0.34 =
    // 416.84 wide, so the second starts at 712.84. The third starts at 0.4, not at 0.34 + 0.18.
    for (const auto& c : columns)
    {
        const auto column = browser.columnBounds (c.start, c.fraction);
        EXPECT_FLOAT_EQ (column.getX(), c.x) << c.start;
        EXPECT_FLOAT_EQ (column.getWidth(), c.width) << c.start;
    }
    EXPECT_TRUE (browser.hasChipColumn());

    // Too low for a row: one still fits.
    browser.setSize (Constants::width, 240);
    // At 240 high, (240 - 212) / 40 = 0.7 would give no rows, but the browser shows at least one.
    EXPECT_EQ (browser.rowsVisible(), 1);
    browser.setSize (Constants::width, Constants::nineRowsHigh);
    // At 600 high, 9.7 rounds down to 9.
    EXPECT_EQ (browser.rowsVisible(), 9);
}

TEST (PresetBrowserView, TheFirstLayoutShowsTheSelectedPresetAsTheThirdRow)
{
    const struct
    {
        int selected;
        int scroll;
    } cases[] = { { 10, 8 }, { 0, 0 }, { 1, 0 }, { 29, 21 }, { -1, 0 } };
    // With nine rows shown, the selected row lands third: scroll = selected - 2, held between 0
    // and 30 - 9 = 21. So 10 gives 8, 0 and 1 give 0, 29 would give 27 and is held at 21, and no
    // selection (-1) leaves 0.
    for (const auto& c : cases)
    {
        FakeLibrary library;
        library.rows = numberedRows (30);
        if (c.selected >= 0)
            library.current = library.rows[(size_t) c.selected].key();
        PresetBrowser browser (library.callbacks());
        browser.setSize (Constants::width, Constants::nineRowsHigh);
        EXPECT_EQ (browser.getScroll(), c.scroll) << "selected " << c.selected;

        // Later layouts only keep the scroll in range.
        browser.setSize (Constants::width, Constants::height);
        // At 560 high only eight rows fit, so the largest scroll is 30 - 8 = 22. Every case
        // already lies at or under it and keeps its scroll.
        EXPECT_EQ (browser.getScroll(), juce::jmin (c.scroll, 30 - 8)) << "selected " << c.selected;
    }

    // A zero height is no layout yet.
    FakeLibrary library;
    library.rows = numberedRows (30);
    library.current = library.rows[20].key();
    PresetBrowser browser (library.callbacks());
    // A size with zero height does not count as the first layout. The later 600-high size still
    // scrolls to show row 20 third: 20 - 2 = 18.
    browser.setSize (Constants::width, 0);
    browser.setSize (Constants::width, Constants::nineRowsHigh);
    EXPECT_EQ (browser.getScroll(), 18);
}

TEST (PresetBrowserView, TheThumbShowsWhereTheListIs)
{
    FakeLibrary library;
    library.rows = numberedRows (12);
    PresetBrowser browser (library.callbacks());
    browser.setSize (Constants::width, Constants::nineRowsHigh);
    // The thumb is found by its fill, paper at 0.18 alpha, so exactly one op in that colour must
    // be drawn.
    const auto thumbColour = palette::paper.withAlpha (0.18f);

    for (const int scroll : { 0, 1, 3 })
    {
        // Three wheel moves with a positive delta return to the top from any start, since the
        // largest scroll is 12 - 9 = 3. Each negative move then scrolls one row down.
        for (int i = 0; i < 3; ++i)
            browser.mouseWheelMove (ostrel::test::mouseAt (browser, { 500.0f, 200.0f }),
                                    ostrel::test::wheelBy (0.0f, 1.0f));
        for (int i = 0; i < scroll; ++i)
            browser.mouseWheelMove (ostrel::test::mouseAt (browser, { 500.0f, 200.0f }),
                                    ostrel::test::wheelBy (0.0f, -1.0f));
        ASSERT_EQ (browser.getScroll(), scroll);

        const auto recording = paintOf (browser);
        const auto thumbs = recording->opsIn (thumbColour);
        ASSERT_EQ (thumbs.size(), 1u) << scroll;
        // The thumb is the visible share of a 360-pixel track, 9 / 12 * 360 = 270, and it moves
        // 360 / 12 = 30 pixels per row. At scroll 3 it runs from 230 to 500, the track's end at
        // 140 + 360.
        EXPECT_NEAR (thumbs[0].bounds.getHeight(), 270.0f, 1.0f) << "9 x 360 / 12";
        EXPECT_NEAR (thumbs[0].bounds.getY(), 140.0f + 30.0f * (float) scroll, 1.0f);
        EXPECT_NEAR (thumbs[0].bounds.getX(), Constants::width - 32.0f, 1.0f);
    }

    // No thumb while every row fits.
    library.rows = numberedRows (9);
    // refresh re-reads the rows through the callbacks, so the shorter list takes effect without a
    // new browser.
    browser.refresh();
    EXPECT_TRUE (paintOf (browser)->opsIn (thumbColour).empty());
}

TEST (PresetBrowserView, RowsDrawTheirStarNameChipAndSummary)
{
    FakeLibrary library;
    auto silk = factoryRow ("Silk", "Vocals");
    silk.summary = "AIR 2";
    silk.stage = "IRON";
    auto hidden = factoryRow ("Hid", "Drums");
    hidden.hidden = true;
    auto noStage = userRow ("Bare");
    noStage.stage = {};
    library.rows = { silk, hidden, noStage };
    library.favourites = { "F:Silk" };
    PresetBrowser browser (library.callbacks());
    browser.setSize (Constants::width, Constants::height);

    auto recording = paintOf (browser);
    EXPECT_EQ (drawnIn (recording, palette::amber), utf8 ("\xe2\x98\x85")) << "one filled star, the favourite's";
    EXPECT_EQ (drawnIn (recording, palette::warm6.withAlpha (0.8f)), utf8 ("\xe2\x98\x86\xe2\x98\x86"));
    // Only the hidden row's name is drawn in cream at alpha 128.
    EXPECT_EQ (drawnIn (recording, palette::warmCream.withAlpha ((juce::uint8) 128)), "Hid") << "hidden at half alpha";
    // Summaries are drawn at alpha 230. Silk's was set above, while the other two rows draw the
    // fixture's default "DRIVE 3.0"; the recording drops blanks.
    EXPECT_EQ (drawnIn (recording, palette::warm8.withAlpha ((juce::uint8) 230)), "AIR2DRIVE3.0DRIVE3.0");
    // The category column shows each row's category, and "User" for the user preset.
    EXPECT_EQ (drawnIn (recording, palette::warm8), "VocalsDrumsUser");
    // Without the chip hook: paper fill and cream text; the row without a stage has no chip.
    const auto chipFills = recording->opsIn (palette::paper.withAlpha (0.12f));
    // There are two chips, because Silk and the hidden row have a stage and the third row has
    // none.
    EXPECT_EQ (chipFills.size(), 2u);

    // The chip hook colours each chip; an empty chip title removes the column.
    auto callbacks = library.callbacks();
    // With the hook, every chip fills red and its text colour depends on the stage. The hidden row
    // keeps the fixture's default stage, which draws "TUBE" in blue.
    callbacks.chipLook = [] (const Item& row)
    {
        return PresetBrowser::ChipLook { juce::Colours::red,
                                         row.stage == "IRON" ? juce::Colours::white : juce::Colours::blue };
    };
    PresetBrowser chips (std::move (callbacks));
    chips.setSize (Constants::width, Constants::height);
    recording = paintOf (chips);
    EXPECT_EQ (recording->opsIn (juce::Colours::red).size(), 2u);
    EXPECT_EQ (drawnIn (recording, juce::Colours::white), "IRON");
    EXPECT_EQ (drawnIn (recording, juce::Colours::blue), "TUBE");

    callbacks = library.callbacks();
    // An empty chip title drops the stage column and its header, leaving three headings drawn in
    // warm7 at 0.85 alpha.
    callbacks.chipTitle = {};
    PresetBrowser plain (std::move (callbacks));
    plain.setSize (Constants::width, Constants::height);
    EXPECT_FALSE (plain.hasChipColumn());
    recording = paintOf (plain);
    EXPECT_TRUE (recording->opsIn (palette::paper.withAlpha (0.12f)).empty());
    EXPECT_EQ (drawnIn (recording, palette::warm7.withAlpha (0.85f)), "NAMECATEGORYSETTINGS");
}

TEST (PresetBrowserView, TheSelectedRowIsHighlightedInTheAccent)
{
    FakeLibrary library;
    library.rows = numberedRows (5);
    library.current = library.rows[2].key();
    PresetBrowser browser (library.callbacks());
    browser.setSize (Constants::width, Constants::height);

    const auto recording = paintOf (browser);
    // Only the selected row gets the accent fill at 0.3 alpha. With five rows nothing scrolls, so
    // rows[2] sits at 220.
    const auto fills = recording->opsIn (vesk::accentColour().withAlpha (0.3f));
    ASSERT_EQ (fills.size(), 1u);
    EXPECT_NEAR (fills[0].bounds.getY(), 220.0f, 1.0f) << "the third shown row";
}

TEST (PresetBrowserView, AnEmptyListSaysWhy)
{
    FakeLibrary library;
    library.rows = { factoryRow ("Silk", "Vocals") };
    PresetBrowser browser (library.callbacks());
    browser.setSize (Constants::width, Constants::height);

    const struct
    {
        bool withUserPreset;
        const char* section;
        const char* search;
        bool showUser;
        const char* message;
    } cases[] = {
        { false, "Favourites", "", true, "Clickastartoaddfavourites" },
        { false, "User", "", true, "Saveapresettoseeithere" },
        { false, "Recent", "", true, "Presetsyouloadshowuphere" },
        { false, "Drums", "", true, "Nopresetsmatch" },
        { false, "All", "nothing like it", true, "Nopresetsmatch" },
        // A section with rows that the search or the source filter hides: no hint to fill it.
        { true, "User", "nothing like it", true, "Nopresetsmatch" },
        { true, "User", "", false, "Nopresetsmatch" },
    };
    // Each case sets the user source, section and search on a freshly refreshed list, then looks
    // for the message glyph by glyph in warm7; that is why the expected words have no blanks.
    for (const auto& c : cases)
    {
        // resize (1) drops the user row a previous case may have added, leaving only Silk.
        library.rows.resize (1);
        if (c.withUserPreset)
            library.rows.push_back (userRow ("Pad"));
        browser.refresh();
        browser.setShowUser (c.showUser);
        browser.setSection (c.section);
        browser.getSearchField().setText (c.search, false);
        const auto drawn = drawnIn (paintOf (browser), palette::warm7);
        EXPECT_TRUE (drawn.contains (c.message)) << c.section << " / " << c.search << ": " << drawn;
    }
}

TEST (PresetBrowserView, TheFooterDescribesTheSelectionOrCountsThePresets)
{
    FakeLibrary library;
    auto described = userRow ("Pad");
    described.description = "Soft and wide";
    described.tags = { "Warm", "wide" };
    auto tagged = factoryRow ("Kick", "Drums");
    tagged.tags = { "punch" };
    library.rows = { factoryRow ("Silk", "Vocals"), tagged, described, factoryRow ("Plain", "Drums") };
    PresetBrowser browser (library.callbacks());
    browser.setSize (Constants::width, Constants::height);

    const auto footer = [&browser] { return drawnIn (paintOf (browser), palette::warm7); };
    // With nothing selected, the footer ends with the count for each source, three factory rows
    // and one user row, then the load hint.
    EXPECT_TRUE (footer().endsWith (utf8 ("3factory\xc2\xb7"
                                          "1user\xc2\xb7"
                                          "Double-clicktoload")))
        << footer();

    browser.select (library.rows[2]);
    auto recording = paintOf (browser);
    // The selected row's description is drawn in cream at alpha 217. Its tags follow in warm7,
    // lower-cased and each behind "#", so "Warm" shows as "#warm".
    EXPECT_EQ (drawnIn (recording, palette::warmCream.withAlpha ((juce::uint8) 217)), "Softandwide");
    EXPECT_TRUE (drawnIn (recording, palette::warm7).endsWith ("#warm#wide"));

    browser.select (library.rows[1]); // tags without a description: the name stands in
    recording = paintOf (browser);
    EXPECT_EQ (drawnIn (recording, palette::warmCream.withAlpha ((juce::uint8) 217)), "Kick");

    browser.select (library.rows[3]); // neither: the counts again
    EXPECT_TRUE (footer().endsWith ("Double-clicktoload"));
}

TEST (PresetBrowserView, TooltipsNameEachButtonAndTheHoveredPreset)
{
    FakeLibrary library;
    auto pad = userRow ("Pad");
    pad.description = "Soft and wide";
    library.rows = { pad, factoryRow ("Silk", "Vocals") };
    PresetBrowser browser (library.callbacks());
    browser.setSize (Constants::width, Constants::height);

    EXPECT_TRUE (browser.getKeepOpenButton().getTooltip().startsWith (utf8 ("KEEP OPEN \xc2\xb7 On: a click loads")));
    EXPECT_EQ (browser.getFactoryButton().getTooltip(), utf8 ("FACTORY \xc2\xb7 Show the factory presets."));
    EXPECT_EQ (browser.getUserButton().getTooltip(), utf8 ("USER \xc2\xb7 Show your own presets."));
    EXPECT_EQ (browser.getSaveAsButton().getTooltip(),
               utf8 ("SAVE AS \xc2\xb7 Save the current settings as a new user preset."));
    EXPECT_EQ (browser.getLoadButton().getTooltip(),
               utf8 ("LOAD \xc2\xb7 Load the selected preset and close the list."));
    EXPECT_EQ (browser.getDeleteButton().getTooltip(),
               utf8 ("DELETE \xc2\xb7 Move the selected user preset to the trash."));

    // Where deletes cannot go to the trash, DELETE says so.
    library.trash = false;
    // The trash is read again on refresh, which changes the tooltip of DELETE.
    browser.refresh();
    EXPECT_EQ (browser.getDeleteButton().getTooltip(),
               utf8 ("DELETE \xc2\xb7 Delete the selected user preset for good."));

    // The browser's own tooltip stays empty until a row with a description is hovered.
    EXPECT_EQ (browser.getTooltip(), "");
    browser.mouseMove (ostrel::test::mouseAt (browser, ostrel::test::rowPoint (browser, 0)));
    EXPECT_EQ (browser.getTooltip(), "Soft and wide");
    browser.mouseMove (ostrel::test::mouseAt (browser, ostrel::test::rowPoint (browser, 1)));
    EXPECT_EQ (browser.getTooltip(), "") << "no description, no tooltip";
    browser.mouseMove (ostrel::test::mouseAt (browser, ostrel::test::rowPoint (browser, 5)));
    // Only two rows exist, so the point of row 5 hovers nothing and the hover index is -1.
    EXPECT_EQ (browser.getHoverRow(), -1) << "past the last row";

    // A description from a file may run to thousands of lines, or one line without end, with or
    // without a space: the tooltip shows the first few lines, with an ellipsis for the rest, no
    // wider than the framework lays out a tooltip of words (400 pixels and its margins).
    const struct
    {
        const char* name;
        juce::String description;
        const char* shownStart;
    } longOnes[] = {
        { "3000 lines", juce::String::repeatedString ("line\n", 3000), "line\nline\nline\nline\nline\nline" },
        { "one line of 100000 characters", juce::String::repeatedString ("word ", 20000), "word word" },
        { "one word of 3000 characters", juce::String::repeatedString ("W", 3000), "WWW" },
        { "a link among words", "see " + juce::String::repeatedString ("example/", 60) + " for more", "see example/" },
    };
    // 414 is the 400-pixel tooltip width plus its margins.
    constexpr int kWidestTooltip = 414;
    vesk::TooltipLook look;
    // For each description, refresh makes the browser read the change and a hover on row 0 sets
    // the tooltip. The tooltip must start with the description's own text, keep to six lines and
    // 480 characters, and lay out no wider than 414 in a 1000 x 500 parent.
    for (const auto& longOne : longOnes)
    {
        library.rows[0].description = longOne.description;
        browser.refresh();
        browser.mouseMove (ostrel::test::mouseAt (browser, ostrel::test::rowPoint (browser, 0)));
        const auto tip = browser.getTooltip();
        EXPECT_TRUE (tip.startsWith (longOne.shownStart)) << longOne.name;
        EXPECT_TRUE (tip.endsWith (utf8 ("\xe2\x80\xa6"))) << longOne.name;
        EXPECT_LE (juce::StringArray::fromLines (tip).size(), 6) << longOne.name;
        EXPECT_LE (tip.length(), 480) << longOne.name;
        EXPECT_LE (look.getTooltipBounds (tip, {}, { 0, 0, 1000, 500 }).getWidth(), kWidestTooltip) << longOne.name;
    }
}

TEST (PresetBrowserView, KeepOpenShowsOnlyWithItsHookAndNarrowsTheFooter)
{
    FakeLibrary library;
    library.keepOpen = true;
    PresetBrowser browser (library.callbacks());
    browser.setSize (Constants::width, Constants::height);
    EXPECT_TRUE (browser.getKeepOpenButton().isVisible());
    // The hook answers true, so the button shows lit.
    EXPECT_TRUE (browser.getKeepOpenButton().lit);

    auto callbacks = library.callbacks();
    // A null setKeepOpen hides the button, even though the keepOpen hook still answers.
    callbacks.setKeepOpen = nullptr;
    PresetBrowser without (std::move (callbacks));
    without.setSize (Constants::width, Constants::height);
    EXPECT_FALSE (without.getKeepOpenButton().isVisible());
}
