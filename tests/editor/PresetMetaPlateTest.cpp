// The preset meta plate: tag parsing and chips, the values it saves, its keys and fields, its
// category menu and tag suggestions, how it closes and deletes itself, what it paints, and
// screenshots of it over the editor.

#include "browser/PresetMetaPlate.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

#include "tests/editor/EditorFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Plate = vesk::PresetMetaPlate;
using ostrel::test::pumpMessagesUntil;
using ostrel::test::pumpPostedMessages;
namespace palette = vesk::palette;

using ostrel::test::kReturn;
const juce::KeyPress kEscape { juce::KeyPress::escapeKey };
const juce::KeyPress kTab { juce::KeyPress::tabKey };

// Reads each literal as UTF-8, so a multi-byte sequence such as the one in the non-ASCII parser
// case becomes one character rather than several.
juce::StringArray list (std::initializer_list<const char*> items)
{
    juce::StringArray result;
    for (const auto* item : items)
        result.add (juce::String (juce::CharPointer_UTF8 (item)));
    return result;
}

// The order of the suggestions matters: the plate suggests the first offered tag that completes
// the typed text, so "a" gives "analog" before "airy".
Plate::Options standardOptions()
{
    Plate::Options options;
    options.categories = list ({ "User", "Vocals", "Drums", "Bass" });
    options.tagSuggestions = list ({ "analog", "airy", "bright", "warm" });
    return options;
}

using ostrel::test::mouseAt;

// The component the plate covers, on the display so that focus moves as it does in a host.
struct Host : juce::Component
{
    // 1000 x 500, so with the scale of 10/9 that open passes, the plate's own bounds come out at
    // 900 x 450 and, once transformed, cover the host exactly.
    Host() { setSize (1000, 500); }
    void paint (juce::Graphics& g) override { g.fillAll (palette::slate3); }
};

// A host with a plate over it, opened the way the editor opens it.
struct PlateFixture : ::testing::Test
{
    // Held by unique_ptr so a test can reset it and check that the plate goes with its host; the
    // SafePointer turns null once the plate is deleted, and each save callback appends its Values
    // to saved, so the count of saves can be checked.
    std::unique_ptr<Host> host = std::make_unique<Host>();
    juce::Component::SafePointer<Plate> plate;
    std::vector<Plate::Values> saved;

    // Deleting the host takes any plate with it; pumping afterwards runs any deletion a closing
    // plate has posted, so that nothing is left for the next test.
    void TearDown() override
    {
        host.reset();
        pumpPostedMessages();
    }

    // Needed only by tests that check keyboard focus; elsewhere the plate stays off the display
    // and those checks are guarded by isShowing.
    void putOnDisplay()
    {
        host->addToDesktop (0);
        host->setVisible (true);
        host->toFront (true);
        ASSERT_TRUE (ostrel::test::focusWindow (*host)) << "the display gave the window no focus";
    }

    // Opens a plate the way the editor does: the title follows whether the name is editable, each
    // save is recorded in saved, and the scale is 10/9. Posted messages run before returning, so
    // the plate has settled, focus included, when the test starts.
    Plate& open (bool nameEditable = true, Plate::Values values = { "My preset", "Vocals", { "warm" }, "" },
                 Plate::Options options = standardOptions())
    {
        plate = vesk::showPresetMetaPlate (
            *host, nameEditable ? "Save preset" : "Edit preset", nameEditable, values, std::move (options),
            [this] (const Plate::Values& v) { saved.push_back (v); }, 10.0f / 9.0f);
        EXPECT_NE (plate, nullptr);
        EXPECT_TRUE (pumpPostedMessages());
        return *plate;
    }

    // Types into a field as a user would and lets its messages arrive.
    static void type (juce::TextEditor& field, const juce::String& text)
    {
        // Goes through the field as typing does, so the field's length limit applies and the
        // plate's change handler turns text before a comma into chips; setText with false, used
        // elsewhere, sends no change message and leaves such text pending.
        field.insertTextAtCaret (text);
        EXPECT_TRUE (pumpPostedMessages());
    }

    static void press (juce::Component& target, const juce::KeyPress& key)
    {
        // Calls keyPressed on the given component directly rather than routing the key through
        // focus, then lets a posted close or deletion run.
        target.keyPressed (key);
        EXPECT_TRUE (pumpPostedMessages());
    }

    void clickAt (juce::Point<float> position)
    {
        // Sends only a mouse-down, at a point in the plate's coordinates; pumping afterwards means
        // a click that closes the plate has also finished deleting it.
        plate->mouseDown (mouseAt (*plate, position));
        EXPECT_TRUE (pumpPostedMessages());
    }
};

using PresetMetaPlateTags = PlateFixture;
using PresetMetaPlateSave = PlateFixture;
using PresetMetaPlateLife = PlateFixture;
using PresetMetaPlateKeys = PlateFixture;
using PresetMetaPlateMouse = PlateFixture;
using PresetMetaPlatePaint = PlateFixture;
} // namespace

// Each case pairs raw text with the tags the default parser gives: "###Deep, # spaced" shows that
// hashes are stripped and the rest is trimmed again, and "a,A, a ,b" shows that repeats are
// compared after lower-casing and trimming, with the first occurrence kept.
TEST (PresetMetaPlate, DefaultParserTrimsStripsHashesLowerCasesAndDropsRepeats)
{
    const struct
    {
        const char* text;
        juce::StringArray expected;
    } cases[] = {
        { "Warm", list ({ "warm" }) },
        { "#Bright", list ({ "bright" }) },
        { "  warm  ,  Air ", list ({ "warm", "air" }) },
        { "###Deep, # spaced", list ({ "deep", "spaced" }) },
        { "a,A, a ,b", list ({ "a", "b" }) },
        { ",, ,#,", list ({}) },
        { "x;y", list ({ "x;y" }) },                 // only commas split
        { "\"a,b\"", list ({ "\"a", "b\"" }) },      // quotes group nothing
        { "Gr\xc3\xbcn", list ({ "gr\xc3\xbcn" }) }, // lower case beyond ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ (Plate::defaultParseTags (juce::String (juce::CharPointer_UTF8 (c.text))), c.expected) << c.text;
}

TEST_F (PresetMetaPlateTags, StartsWithTheGivenTagsParsedAndUsesTheOptionsParserWhenSet)
{
    // The given tags are parsed too: "Warm" and "#warm" collapse into one "warm", and " Air " is
    // trimmed to "air".
    auto& shown = open (true, { "Name", "Drums", list ({ "Warm", "#warm", " Air " }), "" });
    EXPECT_EQ (shown.getTags(), list ({ "warm", "air" }));
    // The first plate goes with its host, so the second open starts on a fresh one.
    host.reset();

    host = std::make_unique<Host>();
    auto options = standardOptions();
    options.parseTags = [] (const juce::String& text)
    {
        juce::StringArray parts;
        parts.addTokens (text, ";", "");
        parts.trim();
        parts.removeEmptyStrings();
        return parts;
    };
    // The custom parser splits at ";" only: the joined "a,b" stays one tag.
    auto& custom = open (true, { "Name", "Drums", list ({ "a", "b;c" }), "" }, options);
    // The given tags reach the parser joined by commas, here as "a,b;c", which the ";" parser
    // splits into "a,b" and "c".
    EXPECT_EQ (custom.getTags(), list ({ "a,b", "c" }));
    // parseTags runs whichever parser the plate uses, here the custom one.
    EXPECT_EQ (custom.parseTags ("x; y"), list ({ "x", "y" }));
}

// The steps build on one another: each typed text lands in a field the previous step emptied, and
// "x, y," makes two chips in one step.
TEST_F (PresetMetaPlateTags, ACommaTurnsTypedTextIntoChipsAndEmptiesTheField)
{
    auto& shown = open (true, { "Name", "User", {}, "" });
    auto& field = shown.getTagField();

    const struct
    {
        const char* typed;
        juce::StringArray chips;
    } steps[] = {
        { "Warm,", list ({ "warm" }) },
        { "#Bright,", list ({ "warm", "bright" }) },
        { "  air  ,", list ({ "warm", "bright", "air" }) },
        { "WARM,", list ({ "warm", "bright", "air" }) }, // already a chip
        { "##deep,", list ({ "warm", "bright", "air", "deep" }) },
        { "x, y,", list ({ "warm", "bright", "air", "deep", "x", "y" }) },
    };
    for (const auto& step : steps)
    {
        type (field, step.typed);
        EXPECT_EQ (shown.getTags(), step.chips) << step.typed;
        EXPECT_TRUE (field.isEmpty()) << step.typed;
    }

    // Text without a comma waits in the field.
    type (field, "pending");
    // With no comma the text is neither parsed nor cleared, and the six chips stay as they were.
    EXPECT_EQ (field.getText(), "pending");
    EXPECT_EQ (shown.getTags().size(), 6);
}

TEST_F (PresetMetaPlateTags, TheTagFieldTakesAtMostThirtyTwoCharacters)
{
    auto& shown = open();
    // Forty characters are typed and the first thirty-two, four repeats of "abcdefgh", remain.
    type (shown.getTagField(), juce::String::repeatedString ("abcdefgh", 5));
    EXPECT_EQ (shown.getTagField().getText(), juce::String::repeatedString ("abcdefgh", 4));
}

// The suggestion comes from the field's text whether or not the field is open; the text is trimmed
// and compared without case ("AI" gives "airy"), and a blank field or a tag typed in full gives
// nothing.
TEST_F (PresetMetaPlateTags, SuggestsTheFirstOfferedTagThatCompletesTheTypedText)
{
    auto& shown = open (true, { "Name", "User", {}, "" });
    auto& field = shown.getTagField();

    const struct
    {
        const char* typed;
        const char* expected;
    } cases[] = {
        { "an", "analog" }, { "a", "analog" }, { "AI", "airy" }, { "  b ", "bright" },
        { "", "" },         { "  ", "" },      { "analog", "" }, // typed in full: nothing to add
        { "z", "" },
    };
    for (const auto& c : cases)
    {
        field.setText (c.typed, false);
        EXPECT_EQ (shown.tagSuggestion(), c.expected) << "typed '" << c.typed << "'";
    }

    // Tab in the open field takes the suggestion as a chip; a chip is never suggested again.
    clickAt (shown.tagsWellArea().getCentre());
    // A click in the tags well opens the field; Tab only takes a suggestion while it is open.
    ASSERT_TRUE (shown.isTagEditing());
    field.setText ("an", false);
    press (shown, kTab);
    EXPECT_EQ (shown.getTags(), list ({ "analog" }));
    EXPECT_TRUE (field.isEmpty());
    // "analog" is now a chip, so "an" has no suggestion, and "a" falls through to "airy", the next
    // offered tag that is not yet a chip.
    field.setText ("an", false);
    EXPECT_EQ (shown.tagSuggestion(), "");
    field.setText ("a", false);
    EXPECT_EQ (shown.tagSuggestion(), "airy");
}

// Tab on a closed field, Shift+Tab, and Tab with nothing to suggest all leave the chips empty, and
// the last case also leaves the typed text in place.
TEST_F (PresetMetaPlateTags, TabTakesASuggestionOnlyWhileTheTagFieldIsOpen)
{
    auto& shown = open (true, { "Name", "User", {}, "" });
    shown.getTagField().setText ("an", false);
    press (shown, kTab); // closed field: nothing
    EXPECT_TRUE (shown.getTags().isEmpty());

    clickAt (shown.tagsWellArea().getCentre());
    ASSERT_TRUE (shown.isTagEditing());
    shown.getTagField().setText ("an", false);
    press (shown, juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (shown.getTags().isEmpty());
    shown.getTagField().setText ("zz", false);
    press (shown, kTab); // no suggestion
    EXPECT_TRUE (shown.getTags().isEmpty());
    EXPECT_EQ (shown.getTagField().getText(), "zz");
}

TEST_F (PresetMetaPlateTags, AClickOnTheHintRightOfTheOpenFieldTakesTheSuggestion)
{
    auto& shown = open (true, { "Name", "User", {}, "" });
    clickAt (shown.tagsWellArea().getCentre());
    ASSERT_TRUE (shown.isTagEditing());
    shown.getTagField().setText ("br", false);
    // While the field is open, the last rectangle of the tag row is the field itself, so the hint
    // sits to its right.
    const auto field = shown.tagLayout().rectangles.back();

    // One pixel below the field's bottom is outside the row, whereas a point on the bottom edge at
    // the hint's height is inside it.
    clickAt ({ field.getRight() + 1.0f, field.getBottom() + 1.0f }); // below the row: nothing
    EXPECT_TRUE (shown.getTags().isEmpty());
    shown.getTagField().setText ("br", false);
    clickAt ({ field.getRight() + 30.0f, field.getBottom() }); // bottom edge inclusive
    EXPECT_EQ (shown.getTags(), list ({ "bright" }));
}

// With the row nearly full there is no room for the hint beside the open field: it shows whole on
// the caption's line above the well, and what Tab takes is what shows.
TEST_F (PresetMetaPlateTags, NearAFullRowTheHintShowsWholeAboveTheWell)
{
    juce::StringArray many;
    for (int i = 0; i < 12; ++i)
        many.add ("tag" + juce::String (i));
    auto& shown = open (true, { "Name", "User", many, "" });
    // The last element of a row of twelve tags is "+ ADD TAG"; a click there opens the field.
    clickAt (shown.tagLayout().rectangles.back().getCentre());
    ASSERT_TRUE (shown.isTagEditing());
    const auto field = shown.tagLayout().rectangles.back();
    const auto well = shown.tagsWellArea();
    const auto origin = shown.cardOrigin();
    // The font the chips and the hint are measured in, as in the layout test below.
    const auto font = vesk::uiFont (1, 11.0f, 0.12f);

    shown.getTagField().setText ("br", false);
    ASSERT_EQ (shown.tagSuggestion(), "bright");
    // Precondition: the hint, 8 px right of the field, would run past the point 5 px short of the
    // well's right end, so it has to move.
    ASSERT_GT (field.getRight() + 8.0f + font.getStringWidthFloat (shown.suggestionHint()), well.getRight() - 5.0f)
        << "the hint would not fit beside the field";

    const auto hint = shown.suggestionArea();
    // The card is 480 x 296 from its origin, and the hint must lie within it.
    EXPECT_TRUE (juce::Rectangle<float> (origin.x, origin.y, 480.0f, 296.0f).contains (hint)) << hint.toString();
    EXPECT_LE (hint.getBottom(), well.getY()) << "above the well";
    // The name well runs from 81 to 111 below the card's top (81 + 30), so the hint starts at or
    // below its bottom.
    EXPECT_GE (hint.getY(), origin.y + 111.0f) << "below the name and category wells";
    EXPECT_EQ (hint.getRight(), well.getRight()) << "at the well's right end";

    // Painted whole where it says: every pixel the hint changes lies in its area, and its last
    // letters are there too.
    const auto painted = [&shown]
    {
        juce::Image image (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        shown.paint (g);
        return image;
    };
    const auto withHint = painted();
    // With no suggestion the hint area is empty, so the two images differ only where the hint was
    // drawn.
    shown.getTagField().setText ("bq", false);
    ASSERT_EQ (shown.tagSuggestion(), "");
    EXPECT_TRUE (shown.suggestionArea().isEmpty());
    const auto without = painted();
    int changed = 0, outside = 0, inLastQuarter = 0;
    for (int y = 0; y < withHint.getHeight(); ++y)
        for (int x = 0; x < withHint.getWidth(); ++x)
            if (withHint.getPixelAt (x, y) != without.getPixelAt (x, y))
            {
                const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
                ++changed;
                // The area is grown by one pixel to take in anti-aliased edges of the letters.
                outside += hint.expanded (1.0f).contains (centre) ? 0 : 1;
                // Changed pixels in the last quarter of the area show the text reaches its right
                // end rather than being cut off.
                inLastQuarter += centre.x > hint.getRight() - hint.getWidth() / 4.0f ? 1 : 0;
            }
    EXPECT_GT (changed, 20);
    EXPECT_EQ (outside, 0);
    EXPECT_GT (inLastQuarter, 0);

    // A click on the hint takes the suggestion, as Tab does.
    shown.getTagField().setText ("br", false);
    // The hint's area is also where a click takes the suggestion.
    clickAt (hint.getCentre());
    EXPECT_TRUE (shown.getTags().contains ("bright"));
}

TEST_F (PresetMetaPlateTags, AClickAnywhereOnAChipRemovesItAndTheRestMoveLeft)
{
    auto& shown = open (true, { "Name", "User", list ({ "one", "two", "three" }), "" });
    const auto before = shown.tagLayout();
    ASSERT_EQ (before.chips, 3);
    const auto second = before.rectangles[1];

    shown.mouseMove (mouseAt (shown, second.getCentre()));
    // A hovered chip is reported as kHoverChip plus its index, so the second chip is kHoverChip +
    // 1.
    EXPECT_EQ (shown.getHover(), Plate::kHoverChip + 1);
    // The chip's top-left pixel counts as much as its "×".
    clickAt (second.getTopLeft());
    // The removal also clears the hover, because the chip under the mouse is gone.
    EXPECT_EQ (shown.getTags(), list ({ "one", "three" }));
    EXPECT_EQ (shown.getHover(), Plate::kHoverNone);
    // "three" moves into the place "two" held.
    EXPECT_EQ (shown.tagLayout().rectangles[1].getX(), second.getX());

    // Half a pixel in from the bottom-right corner, since that corner itself lies just outside the
    // chip, as it does for SAVE in the hover test.
    clickAt (shown.tagLayout().rectangles[0].getBottomRight() - juce::Point<float> (0.5f, 0.5f));
    EXPECT_EQ (shown.getTags(), list ({ "three" }));
}

// A chip is ceil(width of its upper-cased text) + 26 wide and "+ ADD TAG" is ceil(its text width)
// + 16; chips start 39 px into the card, 144 px down, 20 high, 6 px apart. With the card origin at
// (210, 77) the first chip begins at (249, 221).
TEST_F (PresetMetaPlateTags, LaysChipsOutInOneRowWithAnOverflowMarkerForThoseThatDoNotFit)
{
    const auto font = vesk::uiFont (1, 11.0f, 0.12f);
    const auto chipWidth = [&font] (const juce::String& tag)
    { return std::ceil (font.getStringWidthFloat (tag.toUpperCase())) + 26.0f; };
    const auto addWidth = std::ceil (font.getStringWidthFloat ("+ ADD TAG")) + 16.0f;

    juce::StringArray many;
    for (int i = 0; i < 12; ++i)
        many.add ("tag" + juce::String (i));
    auto& shown = open (true, { "Name", "User", many, "" });
    const auto origin = shown.cardOrigin();
    // The row may not run past 441 px from the card's left edge.
    const auto xMax = origin.x + 441.0f;

    for (const bool editing : { false, true })
    {
        if (editing)
        {
            clickAt (shown.tagLayout().rectangles.back().getCentre());
            ASSERT_TRUE (shown.isTagEditing());
            ASSERT_EQ (shown.getTags().size(), 12);
        }
        const auto layout = shown.tagLayout();
        ASSERT_GT (layout.chips, 0);
        ASSERT_LT (layout.chips, 12);
        // The rectangles are the shown chips, then the overflow marker, then the last element ("+
        // ADD TAG", or the open field).
        ASSERT_EQ (layout.rectangles.size(), (size_t) layout.chips + 2);

        auto x = origin.x + 39.0f;
        for (int i = 0; i < layout.chips; ++i)
        {
            EXPECT_EQ (layout.rectangles[(size_t) i],
                       juce::Rectangle<float> (x, origin.y + 144.0f, chipWidth (many[i]), 20.0f))
                << "chip " << i;
            x += chipWidth (many[i]) + 6.0f;
        }
        const auto marker = layout.rectangles[(size_t) layout.chips];
        // The marker is 34 wide; the last element starts 40 px after it, which is the marker's
        // width plus a 6 px gap.
        EXPECT_EQ (marker, juce::Rectangle<float> (x, origin.y + 144.0f, 34.0f, 20.0f));
        const auto last = layout.rectangles.back();
        EXPECT_EQ (last, juce::Rectangle<float> (x + 40.0f, origin.y + 144.0f, editing ? 120.0f : addWidth, 20.0f));
        EXPECT_LE (last.getRight(), xMax);
        // The next chip would not have left room for itself, the marker and the last element.
        EXPECT_GT (x + chipWidth (many[layout.chips]) + 6.0f + last.getWidth() + 40.0f, xMax);
        if (editing)
        {
            EXPECT_EQ (shown.getTagField().getBounds(), last.toNearestInt());
        }
    }
}

TEST_F (PresetMetaPlateTags, TheLastChipNeedsNoRoomForAMarker)
{
    // A single chip as wide as the row allows without the marker's reserve.
    const auto font = vesk::uiFont (1, 11.0f, 0.12f);
    const auto addWidth = std::ceil (font.getStringWidthFloat ("+ ADD TAG")) + 16.0f;
    // The widest chip that fits when only the chip, a 6 px gap and "+ ADD TAG" have to fit into
    // the 441 - 39 px of row.
    const auto room = 441.0f - 39.0f - 6.0f - addWidth; // chip width that just fits
    juce::String tag;
    // Grows the tag a "w" at a time while its chip still fits that room.
    while (std::ceil (font.getStringWidthFloat ((tag + "w").toUpperCase())) + 26.0f <= room)
        tag << "w";
    // Checks the chip is too wide to fit if the 40 px marker reserve were also kept, so the single
    // chip shows only because the last chip needs no marker.
    ASSERT_GT (std::ceil (font.getStringWidthFloat (tag.toUpperCase())) + 26.0f, room - 40.0f);

    auto& shown = open (true, { "Name", "User", list ({ tag.toRawUTF8() }), "" });
    const auto layout = shown.tagLayout();
    EXPECT_EQ (layout.chips, 1);
    // One chip and "+ ADD TAG", with no marker between them.
    EXPECT_EQ (layout.rectangles.size(), 2u);
}

TEST_F (PresetMetaPlateSave, HandsOverTrimmedValuesWithPendingTagsOnceAndCloses)
{
    // Pending field text is parsed and merged into the tags: "Warm" repeats the existing chip, so
    // only "room" is added.
    auto& shown = open (true, { "  Old name ", "Drums", list ({ "warm" }), "" });
    shown.getNameField().setText ("  Big drums  ", false);
    shown.getDescriptionField().setText ("  Punchy and wide  ", false);
    // Pending text in the tag field ends up in the saved tags; repeats of chips do not.
    shown.getTagField().setText ("Warm, #Room", false);

    clickAt (shown.saveButtonArea().getCentre());
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].name, "Big drums");
    EXPECT_EQ (saved[0].category, "Drums");
    EXPECT_EQ (saved[0].tags, list ({ "warm", "room" }));
    EXPECT_EQ (saved[0].description, "Punchy and wide");
    // Closed and gone once the posted deletion has run.
    EXPECT_EQ (plate, nullptr);
    EXPECT_EQ (host->getNumChildComponents(), 0);
}

// A category is saved only if it is offered, by exact, case-sensitive comparison; otherwise the
// first offered one is saved, and with none offered the list is "User" alone.
TEST_F (PresetMetaPlateSave, SavesACategoryThatIsOfferedWhateverTheValuesSay)
{
    const struct
    {
        juce::StringArray categories;
        const char* given;
        const char* expected;
    } cases[] = {
        { list ({ "User", "Vocals", "Drums" }), "Drums", "Drums" },
        { list ({ "User", "Vocals", "Drums" }), "drums", "User" }, // exact comparison
        { list ({ "User", "Vocals", "Drums" }), "Lost", "User" },
        { list ({ "Vocals", "Drums" }), "", "Vocals" },
        { list ({}), "Drums", "User" }, // no categories: "User" alone
    };
    for (const auto& c : cases)
    {
        // A new host each round deletes the previous round's plate along with the old host.
        host = std::make_unique<Host>();
        saved.clear();
        auto options = standardOptions();
        options.categories = c.categories;
        auto& shown = open (true, { "Name", c.given, {}, "" }, options);
        press (shown, kReturn);
        ASSERT_EQ (saved.size(), 1u) << c.given;
        EXPECT_EQ (saved[0].category, c.expected) << c.given;
    }
}

// A name that is empty or only spaces blocks Return and SAVE alike: nothing is saved and the plate
// stays open.
TEST_F (PresetMetaPlateSave, AnEmptyNameKeepsASaveAsPlateOpenAndFocusesTheName)
{
    putOnDisplay();
    for (const char* name : { "", "   " })
    {
        auto& shown = open (true, { name, "User", {}, "" });
        // Focus starts in the description, so that moving it to the name is visible.
        shown.getDescriptionField().grabKeyboardFocus();
        press (shown, kReturn);
        clickAt (shown.saveButtonArea().getCentre());
        EXPECT_TRUE (saved.empty()) << "'" << name << "'";
        ASSERT_NE (plate, nullptr);
        EXPECT_TRUE (shown.isVisible());
        EXPECT_FALSE (shown.isClosing());
        if (shown.isShowing())
        {
            EXPECT_TRUE (shown.getNameField().hasKeyboardFocus (true)) << "'" << name << "'";
        }
        // Escape closes this plate, so the next name gets a fresh one on the same host.
        press (shown, kEscape);
        EXPECT_EQ (plate, nullptr);
    }
}

TEST_F (PresetMetaPlateSave, SaveAsEditsTheNameAndEditShowsItReadOnly)
{
    putOnDisplay();
    {
        auto& shown = open (true, { "Current", "User", {}, "A line" });
        auto& name = shown.getNameField();
        EXPECT_FALSE (name.isReadOnly());
        EXPECT_TRUE (name.isCaretVisible());
        EXPECT_EQ (name.findColour (juce::TextEditor::textColourId), palette::warmCream);
        if (shown.isShowing())
        {
            // Focus in the name with its text selected, ready to be typed over.
            EXPECT_TRUE (name.hasKeyboardFocus (true));
            // (0, 7) covers all of "Current", so typing replaces the whole name.
            EXPECT_EQ (name.getHighlightedRegion(), juce::Range<int> (0, 7));
        }
        press (shown, kEscape);
    }
    {
        auto& shown = open (false, { "Factory look", "User", {}, "" });
        auto& name = shown.getNameField();
        EXPECT_TRUE (name.isReadOnly());
        EXPECT_FALSE (name.isCaretVisible());
        // A read-only name is drawn in the same cream at alpha 0x8c.
        EXPECT_EQ (name.findColour (juce::TextEditor::textColourId), palette::warmCream.withAlpha ((juce::uint8) 0x8c));
        if (shown.isShowing())
        {
            EXPECT_TRUE (shown.getDescriptionField().hasKeyboardFocus (true));
        }
        // Typing into the read-only name changes nothing, and its keys reach the plate.
        EXPECT_FALSE (name.keyPressed (juce::KeyPress ('x', {}, 'x')));
        shown.getDescriptionField().setText ("New line", false);
        // The saved name is the read-only original, and the description is the edited one.
        press (shown, kReturn);
        ASSERT_EQ (saved.size(), 1u);
        EXPECT_EQ (saved[0].name, "Factory look");
        EXPECT_EQ (saved[0].description, "New line");
    }
}

// keyPressed returns true for every key tried, yet only a plain Return saves and only a plain
// Escape closes; the same keys with a modifier, and letters, do nothing.
TEST_F (PresetMetaPlateKeys, ReturnSavesEscapeClosesAndEveryKeyIsConsumed)
{
    const struct
    {
        juce::KeyPress key;
        int saves;
        bool closes;
    } cases[] = {
        { kReturn, 1, true },
        { kEscape, 0, true },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0), 0, false },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), 0, false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), 0, false },
        { juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), 0, false },
        { juce::KeyPress ('a', {}, 'a'), 0, false },
    };
    for (const auto& c : cases)
    {
        host = std::make_unique<Host>();
        saved.clear();
        auto& shown = open();
        EXPECT_TRUE (shown.keyPressed (c.key)) << c.key.getTextDescription();
        EXPECT_TRUE (pumpPostedMessages());
        EXPECT_EQ ((int) saved.size(), c.saves) << c.key.getTextDescription();
        EXPECT_EQ (plate == nullptr, c.closes) << c.key.getTextDescription();
    }
}

TEST_F (PresetMetaPlateKeys, ReturnAndEscapeInTheFields)
{
    {
        // Return in the tag field commits its text; in an empty tag field it saves.
        auto& shown = open (true, { "Name", "User", {}, "" });
        auto& tagField = shown.getTagField();
        tagField.setText ("Lush", false);
        // Sent to the field itself, so the field's own Return handling is what is tested.
        press (tagField, kReturn);
        EXPECT_EQ (shown.getTags(), list ({ "lush" }));
        EXPECT_TRUE (tagField.isEmpty());
        EXPECT_TRUE (saved.empty());
        // Text of spaces alone counts as empty, so Return saves and the chips stay as they were.
        tagField.setText ("   ", false);
        press (tagField, kReturn);
        ASSERT_EQ (saved.size(), 1u);
        EXPECT_EQ (saved[0].tags, list ({ "lush" }));
        EXPECT_EQ (plate, nullptr);
    }
    {
        // Escape empties a tag field with text; a second Escape closes the plate.
        saved.clear();
        auto& shown = open (true, { "Name", "User", {}, "" });
        auto& tagField = shown.getTagField();
        tagField.setText ("half typed", false);
        press (tagField, kEscape);
        ASSERT_NE (plate, nullptr);
        EXPECT_TRUE (tagField.isEmpty());
        // The field is emptied without leaving an undo step, so undo has nothing to restore.
        EXPECT_FALSE (tagField.undo()) << "clearing left an undo step";
        press (tagField, kEscape);
        EXPECT_EQ (plate, nullptr);
        EXPECT_TRUE (saved.empty());
    }
    {
        // Return in the name or description field saves; Escape there closes.
        saved.clear();
        auto& shown = open();
        press (shown.getDescriptionField(), kReturn);
        EXPECT_EQ (saved.size(), 1u);
        EXPECT_EQ (plate, nullptr);
        // A second plate on the same host; Escape in its name field closes it and the earlier save
        // count stays at one.
        auto& again = open();
        press (again.getNameField(), kEscape);
        EXPECT_EQ (plate, nullptr);
        EXPECT_EQ (saved.size(), 1u);
    }
}

TEST_F (PresetMetaPlateKeys, LeavingTheTagFieldCommitsItsTextAndClosesIt)
{
    putOnDisplay();
    auto& shown = open (true, { "Name", "User", {}, "" });
    clickAt (shown.tagsWellArea().getCentre());
    ASSERT_TRUE (shown.isTagEditing());
    EXPECT_TRUE (shown.getTagField().isVisible());
    if (shown.isShowing())
    {
        EXPECT_TRUE (shown.getTagField().hasKeyboardFocus (true));
    }

    type (shown.getTagField(), "  #Glue ");
    // Focus moves on, as a click into the description field does.
    if (shown.isShowing())
    {
        shown.getDescriptionField().grabKeyboardFocus();
        EXPECT_TRUE (pumpPostedMessages());
    }
    else
    {
        // Off the display no focus moves, so the handler the plate runs on focus loss is called
        // directly.
        shown.textEditorFocusLost (shown.getTagField());
    }
    EXPECT_EQ (shown.getTags(), list ({ "glue" }));
    EXPECT_FALSE (shown.isTagEditing());
    EXPECT_FALSE (shown.getTagField().isVisible());
    EXPECT_TRUE (shown.getTagField().isEmpty()) << "[" << shown.getTagField().getText() << "]";
    // One chip and "+ ADD TAG": the field has handed its place back.
    EXPECT_EQ (shown.tagLayout().rectangles.size(), 2u);
}

// Each point is checked for the hover it gives; top-left corners are inside an area and
// bottom-right corners are not.
TEST_F (PresetMetaPlateMouse, ButtonsWellsAndHover)
{
    auto& shown = open (true, { "Name", "User", list ({ "warm", "air" }), "" });
    const auto layout = shown.tagLayout();
    const auto addTag = layout.rectangles.back();
    const auto origin = shown.cardOrigin();

    const struct
    {
        juce::Point<float> at;
        int hover;
        const char* where;
    } cases[] = {
        { shown.saveButtonArea().getCentre(), Plate::kHoverSave, "SAVE" },
        { shown.saveButtonArea().getTopLeft(), Plate::kHoverSave, "SAVE's top-left pixel" },
        { shown.saveButtonArea().getBottomRight(), Plate::kHoverNone, "just past SAVE" },
        { shown.cancelButtonArea().getCentre(), Plate::kHoverCancel, "CANCEL" },
        { shown.categoryWellArea().getCentre(), Plate::kHoverCategory, "the category well" },
        { addTag.getCentre(), Plate::kHoverAddTag, "+ ADD TAG" },
        { layout.rectangles[0].getCentre(), Plate::kHoverChip, "the first chip" },
        { layout.rectangles[1].getCentre(), Plate::kHoverChip + 1, "the second chip" },
        { origin + juce::Point<float> (100.0f, 96.0f), Plate::kHoverNone, "the name well" },
        { { 5.0f, 5.0f }, Plate::kHoverNone, "outside the card" },
    };
    for (const auto& c : cases)
    {
        shown.mouseMove (mouseAt (shown, c.at));
        EXPECT_EQ (shown.getHover(), c.hover) << c.where;
    }
    // SAVE ends 446 px into the card, and CANCEL ends 8 px short of SAVE's left edge.
    EXPECT_EQ (shown.saveButtonArea().getRight(), origin.x + 446.0f);
    EXPECT_EQ (shown.cancelButtonArea().getRight(), shown.saveButtonArea().getX() - 8.0f);

    // Clicks outside the card, in the name well's frame and on the title do nothing.
    for (const auto at : { juce::Point<float> (5.0f, 5.0f), origin + juce::Point<float> (40.0f, 30.0f) })
        clickAt (at);
    EXPECT_FALSE (shown.isTagEditing());
    ASSERT_NE (plate, nullptr);
    EXPECT_FALSE (shown.isClosing());

    // "+ ADD TAG" opens the tag field, which then takes its place.
    clickAt (addTag.getCentre());
    EXPECT_TRUE (shown.isTagEditing());
    EXPECT_TRUE (shown.getTagField().isVisible());
    // While the field is open it takes the last rectangle of the tag row, where "+ ADD TAG" was.
    EXPECT_EQ (shown.getTagField().getBounds(), shown.tagLayout().rectangles.back().toNearestInt());
    shown.mouseMove (mouseAt (shown, shown.tagLayout().rectangles.back().getCentre()));
    EXPECT_EQ (shown.getHover(), Plate::kHoverNone) << "no + ADD TAG hover while the field is open";

    clickAt (shown.cancelButtonArea().getCentre());
    EXPECT_EQ (plate, nullptr);
    EXPECT_TRUE (saved.empty());
}

TEST_F (PresetMetaPlateMouse, CategoryMenuListsTheCategoriesAndChoosingOneSelectsIt)
{
    auto& shown = open (true, { "Name", "Drums", {}, "" });
    // The menu is read through its items rather than shown, so each item's action can be called
    // directly.
    auto menu = shown.buildCategoryMenu();

    juce::StringArray texts;
    juce::Array<bool> ticks;
    std::vector<std::function<void()>> actions;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.text);
        ticks.add (item.isTicked);
        EXPECT_TRUE (item.isEnabled) << item.text;
        EXPECT_NE (item.itemID, 0) << item.text;
        actions.push_back (item.action);
    }
    EXPECT_EQ (texts, list ({ "User", "Vocals", "Drums", "Bass" }));
    // Only "Drums", the current category, is ticked.
    EXPECT_EQ (ticks, juce::Array<bool> (false, false, true, false));

    // Index 3 selects "Bass" and index 1 selects "Vocals"; the saved category is the last one
    // chosen.
    actions[3]();
    EXPECT_EQ (shown.getCategoryIndex(), 3);
    actions[1]();
    EXPECT_EQ (shown.getCategoryIndex(), 1);
    press (shown, kReturn);
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].category, "Vocals");

    // A choice that arrives after the plate is gone does nothing.
    EXPECT_TRUE (pumpPostedMessages());
    ASSERT_EQ (plate, nullptr);
    // The action is a copy kept after the plate was deleted, and calling it must not touch the
    // plate.
    EXPECT_NO_FATAL_FAILURE (actions[0]());
}

// 900 x 450 times 10/9 covers the 1000 x 500 host, and the plate is the topmost child.
TEST_F (PresetMetaPlateLife, CoversTheHostScaledAndDeletesItselfWhenClosed)
{
    auto& shown = open();
    EXPECT_EQ (shown.getParentComponent(), host.get());
    EXPECT_EQ (shown.getBounds(), juce::Rectangle<int> (0, 0, 900, 450));
    EXPECT_TRUE (shown.getTransform() == juce::AffineTransform::scale (10.0f / 9.0f));
    const auto covered = shown.getLocalBounds().toFloat().transformedBy (shown.getTransform());
    EXPECT_NEAR (covered.getWidth(), 1000.0f, 0.01f);
    EXPECT_NEAR (covered.getHeight(), 500.0f, 0.01f);
    EXPECT_TRUE (shown.isVisible());
    EXPECT_TRUE (shown.getWantsKeyboardFocus());
    EXPECT_EQ (host->getIndexOfChildComponent (&shown), host->getNumChildComponents() - 1);
    // The 480 x 296 card is centred in the 900 x 450 plate: (900 - 480) / 2 = 210 and (450 - 296)
    // / 2 = 77.
    EXPECT_EQ (shown.cardOrigin(), juce::Point<float> (210.0f, 77.0f));

    // Close hides the plate at once and deletes it in a later message; a second close, or a
    // save after it, does nothing.
    press (shown, kEscape);
    EXPECT_EQ (plate, nullptr);
    EXPECT_EQ (host->getNumChildComponents(), 0);
    EXPECT_TRUE (saved.empty());
}

TEST_F (PresetMetaPlateLife, CloseHidesAtOnceAndIgnoresLaterSaves)
{
    auto& shown = open();
    // Called without pumping, so the state between the close and the posted deletion can be seen.
    shown.keyPressed (kEscape);
    EXPECT_FALSE (shown.isVisible());
    EXPECT_TRUE (shown.isClosing());
    // While closing, Return saves nothing and a second Escape posts no second deletion that
    // matters.
    shown.keyPressed (kReturn);
    shown.keyPressed (kEscape);
    EXPECT_TRUE (pumpPostedMessages());
    EXPECT_TRUE (saved.empty());
    EXPECT_EQ (plate, nullptr);
}

TEST_F (PresetMetaPlateLife, GoesWithTheHostWithoutSaving)
{
    open();
    ASSERT_NE (plate, nullptr);
    // Deleting the host deletes the plate with it, and the save callback never runs.
    host.reset();
    EXPECT_EQ (plate, nullptr);
    EXPECT_TRUE (saved.empty());

    // A plate already closing when its host goes: the posted deletion finds nothing.
    host = std::make_unique<Host>();
    auto& shown = open();
    shown.keyPressed (kEscape);
    // The deletion the Escape posted is still waiting when the host goes; pumping afterwards shows
    // it finds nothing to delete.
    host.reset();
    EXPECT_EQ (plate, nullptr);
    EXPECT_TRUE (pumpPostedMessages());
    EXPECT_TRUE (saved.empty());
}

// The callback deletes the host, and the plate with it, while the save is still running; the
// SafePointer has to be null at once, and the pump must finish without any further save.
TEST_F (PresetMetaPlateLife, ASaveThatDeletesTheHostLeavesNothingBehind)
{
    plate = vesk::showPresetMetaPlate (
        *host, "Save preset", true, { "Name", "User", {}, "" }, standardOptions(),
        [this] (const Plate::Values& v)
        {
            saved.push_back (v);
            host.reset();
        },
        1.0f);
    ASSERT_NE (plate, nullptr);
    plate->keyPressed (kReturn);
    EXPECT_EQ (plate, nullptr);
    EXPECT_TRUE (pumpPostedMessages());
    EXPECT_EQ (saved.size(), 1u);
}

TEST_F (PresetMetaPlateLife, ShowsABlurredSnapshotOfTheHostBehindIt)
{
    // A host of sharp black and white stripes, 20 px each.
    struct Stripes : Host
    {
        // Stripes 20 px wide with 20 px gaps, so the first white stripe ends at host x 20.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colours::white);
            for (int x = 0; x < getWidth(); x += 40)
                g.fillRect (x, 0, 20, getHeight());
        }
    };
    host = std::make_unique<Stripes>();
    auto& shown = open();
    juce::Image image (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        shown.paint (g);
    }
    // Two pixels either side of the first stripe's edge (host x 20), outside the card: sharp,
    // they would differ by the dimmed full contrast (about 0.4); blurred, they nearly match.
    const auto white = image.getPixelAt (16, 30); // host x 17.8
    const auto black = image.getPixelAt (20, 30); // host x 22.2
    EXPECT_GT (white.getBrightness(), black.getBrightness());
    EXPECT_LT (white.getBrightness() - black.getBrightness(), 0.2f) << white.toString() << " " << black.toString();
}

TEST_F (PresetMetaPlatePaint, WithoutBackdropItDimsAndDrawsTheCard)
{
    // Built directly, with no host to snapshot and no save callback, so nothing but the dimming
    // and the card lies behind it.
    Plate shown ({}, "Save preset", true, { "Name", "User", {}, "" }, standardOptions(), {});
    shown.setBounds (0, 0, 1000, 500);
    juce::Image image (juce::Image::ARGB, 1000, 500, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        shown.paintEntireComponent (g, false);
    }
    const auto dim = image.getPixelAt (3, 3);
    // Outside the card, the backdrop is warm0 at 0.6 alpha.
    EXPECT_EQ (dim.getAlpha(), palette::warm0.withAlpha (0.6f).getAlpha());
    EXPECT_NEAR (dim.getRed(), palette::warm0.getRed(), 2);
    EXPECT_NEAR (dim.getBlue(), palette::warm0.getBlue(), 2);
    // The card is nearly opaque glass.
    EXPECT_GT (image.getPixelAt (500, 180).getAlpha(), 0xd0);
}

TEST_F (PresetMetaPlatePaint, TheCategoryWellLightsUnderTheMouseAndAReadOnlyNameNeverGlows)
{
    putOnDisplay();
    // How much redder than blue the middle of a well's top frame edge is: the focus frame is amber.
    const auto amberness = [] (Plate& shown, juce::Rectangle<float> well)
    {
        juce::Image image (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            shown.paint (g);
        }
        // Samples the middle of the well's top edge, where a lit or focused frame draws.
        const auto c = image.getPixelAt ((int) well.getCentreX(), (int) well.getY());
        return c.getRed() - c.getBlue();
    };

    auto& shown = open (false, { "Locked", "User", {}, "" });
    const auto origin = shown.cardOrigin();
    const auto category = shown.categoryWellArea();
    // The name and description wells' positions in the card, from their layout within it.
    const auto nameWell = juce::Rectangle<float> (34.0f, 81.0f, 250.0f, 30.0f) + origin;
    const auto descriptionWell = juce::Rectangle<float> (34.0f, 197.0f, 412.0f, 30.0f) + origin;

    shown.mouseMove (mouseAt (shown, { 5.0f, 5.0f }));
    const auto unlit = amberness (shown, category);
    shown.mouseMove (mouseAt (shown, category.getCentre()));
    EXPECT_GT (amberness (shown, category), unlit + 40);

    shown.getDescriptionField().grabKeyboardFocus();
    const auto nameUnfocused = amberness (shown, nameWell);
    shown.getNameField().grabKeyboardFocus();
    if (shown.getNameField().hasKeyboardFocus (true))
    {
        // The name is read-only, so focus in it leaves its frame as it was without focus.
        EXPECT_NEAR (amberness (shown, nameWell), nameUnfocused, 4);
    }
    const auto descriptionUnfocused = amberness (shown, descriptionWell);
    shown.getDescriptionField().grabKeyboardFocus();
    if (shown.getDescriptionField().hasKeyboardFocus (true))
    {
        EXPECT_GT (amberness (shown, descriptionWell), descriptionUnfocused + 40);
    }
}

namespace
{
using PresetMetaPlateScreenshot = ostrel::test::EditorFixture;
} // namespace

// The plate as the editor shows it over its design surface, at 100 % and 200 %: a save-as plate
// with chips and the mouse over SAVE, an edit plate with the tag field open and a hint, and one
// whose row of tags leaves the hint no room beside the field.
TEST_F (PresetMetaPlateScreenshot, OverTheEditor)
{
    // The plate takes the keyboard focus as it opens, which shows: the window has it first.
    putOnDisplay();
    // The editor's window needs the focus first, or the plate's focus frame would not show in the
    // screenshots.
    ASSERT_TRUE (ostrel::test::focusWindow (*editor)) << "the display gave the editor no focus";
    auto& view = editor->getView();

    Plate::Options options;
    options.categories = list ({ "User", "Vocals", "Drums", "Bass", "Instruments", "Mix Bus", "Mastering", "Colour" });
    options.tagSuggestions = list ({ "air", "analog", "bright", "glue", "warm" });

    // Lets posted messages run so the plate has settled, then saves the whole editor at 1x and 2x.
    const auto shoot = [this] (const juce::String& name)
    {
        ASSERT_TRUE (pumpPostedMessages());
        for (const int scale : { 1, 2 })
        {
            const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, (float) scale);
            ostrel::test::saveScreenshot (shot, name + "_" + juce::String (scale) + "x.png");
        }
    };

    // No save callback: these plates are only shown and then closed.
    juce::Component::SafePointer<Plate> saveAs = vesk::showPresetMetaPlate (
        view, "Save preset", true, { "Vocal silk", "Vocals", list ({ "vocal", "air", "silk" }), "" }, options, {},
        10.0f / 9.0f);
    ASSERT_NE (saveAs, nullptr);
    saveAs->mouseMove (mouseAt (*saveAs, saveAs->saveButtonArea().getCentre()));
    shoot ("metaplate_save");
    saveAs->keyPressed (kEscape);
    // Waits until the posted deletion has run, so the next shot shows only the next plate.
    ASSERT_TRUE (pumpMessagesUntil ([&saveAs] { return saveAs == nullptr; }, 5000));

    juce::Component::SafePointer<Plate> edit =
        vesk::showPresetMetaPlate (view, "Edit preset", false,
                                   { "Kick knock", "Drums", list ({ "kick", "punch", "low end", "vintage", "tight" }),
                                     "Boost and cut together on 60 Hz." },
                                   options, {}, 10.0f / 9.0f);
    ASSERT_NE (edit, nullptr);
    // A click on the last element, "+ ADD TAG", opens the tag field.
    edit->mouseDown (mouseAt (*edit, edit->tagLayout().rectangles.back().getCentre()));
    // "gl" is completed by "glue", which shows as a hint beside the open field.
    edit->getTagField().insertTextAtCaret ("gl");
    edit->mouseMove (mouseAt (*edit, edit->tagLayout().rectangles[1].getCentre()));
    shoot ("metaplate_edit");
    edit->keyPressed (kEscape);
    ASSERT_TRUE (pumpMessagesUntil ([&edit] { return edit == nullptr; }, 5000));

    // A row of tags too full for the hint beside the field: it shows above the well.
    juce::Component::SafePointer<Plate> full = vesk::showPresetMetaPlate (
        view, "Edit preset", false,
        { "Drum bus", "Drums", list ({ "kick", "punch", "low end", "vintage", "tight", "snare", "room" }), "" },
        options, {}, 10.0f / 9.0f);
    ASSERT_NE (full, nullptr);
    full->mouseDown (mouseAt (*full, full->tagLayout().rectangles.back().getCentre()));
    full->getTagField().insertTextAtCaret ("wa");
    // With seven chips the row leaves no room beside the field, so the hint for "warm" has to show
    // above the well.
    ASSERT_EQ (full->tagSuggestion(), "warm");
    shoot ("metaplate_hint_full_row");

    // The editor goes with the plate still open: the plate goes with it.
    editor.reset();
    // Deleting the editor with the plate still open deletes the plate too.
    EXPECT_EQ (full, nullptr);
}
