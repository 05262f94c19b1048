// The editor's top bar: which callback each key and click reaches, what it shows of the state
// pushed into it, the "COPIED" flash, its tooltips, its layout and its shaded backdrop; with
// screenshots at 1x and 2x for a person to look at.

#include "editor/TopBar.h"
#include "panel/Resources.h"
#include "style/Palette.h"

#include "tests/support/MessagePump.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/SamePixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace palette = vesk::palette;
using ostrel::test::DrawnOp;
using ostrel::test::RecordingGraphics;
using Key = vesk::parts::ToolKey vesk::TopBar::*;

using ostrel::test::utf8;

// The copy key's label as built and after setSlot (0, ...); kBToA is the label the tests push with
// slot 1, and both are compared character for character with what the key shows.
const juce::String kAToB = utf8 ("A \xe2\x86\x92 B");
const juce::String kBToA = utf8 ("B \xe2\x86\x92 A");
// Separator between a tooltip's title and its sentence; every expected tooltip below is built as
// title + kDot + sentence.
const juce::String kDot = utf8 (" \xc2\xb7 ");
// Derived from the float name box the tests use, {141.9, 6.5, 276, 26}: left 141.9 floors to 141,
// top 6.5 floors to 6, right 417.9 ceils to 418 and bottom 32.5 ceils to 33, giving 418 - 141 =
// 277 wide and 33 - 6 = 27 high.
const juce::Rectangle<int> kNameBoxArea { 141, 6, 277, 27 }; // smallest whole-pixel cover of the box

// A mouse event on the bar at that position; a dragged one was pressed 12 px to the left.
juce::MouseEvent eventAt (vesk::TopBar& bar, juce::Point<float> at, juce::ModifierKeys mods = {}, bool dragged = false)
{
    // One timestamp serves as both the event time and the press time, so the event reads as a
    // press and release at the same instant.
    const auto now = juce::Time::getCurrentTime();
    // Both the event component and the originator are the bar, so positions are in the bar's own
    // coordinates; the press position differs from the release only when dragged, and the last
    // argument sets the was-dragged flag outright rather than leaving it to the 12 px distance.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &bar, &bar, now,
                             dragged ? at.translated (-12.0f, 0.0f) : at, now, 1, dragged);
}

// A bar whose callbacks write down what they were called for.
struct Bar
{
    // Every callback is bound, so a test can compare the whole ordered list of calls; each case
    // builds a fresh Bar so no list carries over.
    Bar()
    {
        // A factory: given a label it yields a no-argument callback that appends that label to
        // calls. The callbacks hold this, so a Bar must stay where it was built; the tests never
        // copy or move one, and a heap Bar is kept behind a unique_ptr.
        const auto record = [this] (const char* what) { return [this, what] { calls.add (what); }; };
        bar.onPrev = record ("prev");
        bar.onNext = record ("next");
        bar.onLoadDefault = record ("default");
        bar.onSave = record ("save");
        bar.onSaveAs = record ("save as");
        bar.onUndo = record ("undo");
        bar.onRedo = record ("redo");
        bar.onCopy = record ("copy");
        bar.onMenu = record ("menu");
        bar.onName = record ("name");
        bar.onBadge = record ("badge");
        // Slot clicks are written as "slot 0" and "slot 1", the strings the key test expects from
        // the A and B keys.
        bar.onSlot = [this] (int slot) { calls.add ("slot " + juce::String (slot)); };
    }

    // A click as the framework delivers it to the bar itself (not over a key). On a release the
    // modifiers name the button that was let go.
    void releaseAt (juce::Point<float> at, bool rightButton = false, bool dragged = false)
    {
        // mouseUp is called directly, with no mouseDown before it, so the bar's click handling has
        // only this one event to decide from; the button is given by the modifier, right or left.
        bar.mouseUp (eventAt (
            bar, at, rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier,
            dragged));
    }

    // A plain move with no buttons held; the hover, cursor and repaint tests depend on the bar
    // updating its state from this call.
    void moveTo (juce::Point<float> at) { bar.mouseMove (eventAt (bar, at)); }

    // Built with the title the logo test expects to see drawn when no wordmark replaces it; the
    // bar starts 1000 x 40, as the layout test checks.
    vesk::TopBar bar { "OSTREL" };
    // Labels in the order the callbacks ran.
    juce::StringArray calls;
};

// What the bar's own painting (not its keys') drew.
struct Drawing
{
    // The canvas matches the bar's size, and paint is called rather than paintEntireComponent so
    // only the bar's own drawing is recorded, without its child keys.
    explicit Drawing (vesk::TopBar& bar)
        : canvas (bar.getWidth(), bar.getHeight())
    {
        bar.paint (canvas.g);
    }

    // The characters drawn in that colour whose origins lie in the area, left to right.
    juce::String textIn (juce::Colour colour, juce::Rectangle<float> area = { 0, 0, 4000, 100 }) const
    {
        // Concatenates the characters of the glyphs found below, in their recorded order.
        juce::String text;
        for (const auto& op : glyphsIn (colour, area))
            text += juce::String::charToString ((juce::juce_wchar) (op.glyph & 0xffffff));
        return text;
    }

    // Filters the ops in that colour down to glyphs whose origin, not whole box, lies in the area;
    // the default area reaches well past a 1000 x 40 bar, so it takes everything.
    std::vector<DrawnOp> glyphsIn (juce::Colour colour, juce::Rectangle<float> area = { 0, 0, 4000, 100 }) const
    {
        std::vector<DrawnOp> found;
        for (const auto& op : canvas.opsIn (colour))
            if (op.kind == DrawnOp::Kind::glyph && area.contains (op.bounds.getPosition()))
                found.push_back (op);
        return found;
    }

    // The badge's fill; empty when none was drawn.
    juce::Rectangle<float> badge() const
    {
        // The first op in amber at that alpha is taken as the badge fill and returned at once; any
        // later ops in the same colour are ignored.
        for (const auto& op : canvas.opsIn (palette::amber.withAlpha ((juce::uint8) 0x29)))
            return op.bounds;
        return {};
    }

    // Filled once in the constructor; every query reads the same recording.
    RecordingGraphics canvas;
};

// The bar with its keys, at a scale.
juce::Image render (vesk::TopBar& bar, float scale)
{
    // The image is the bar's size times the scale, rounded: a 1000 x 40 bar at 1.5 gives 1500 x
    // 60. It starts cleared, so anything not painted stays transparent.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) bar.getWidth() * scale),
                       juce::roundToInt ((float) bar.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The scale goes on the context, so the bar paints in its own unscaled coordinates and every
    // drawn edge lands on scaled pixels.
    g.addTransform (juce::AffineTransform::scale (scale));
    // Unlike Drawing, this paints the children too, so the keys appear in the image.
    bar.paintEntireComponent (g, false);
    return image;
}

// Records what the bar asks to have repainted: the framework hands every repaint of a visible
// component to its cached image first.
struct RepaintRecorder : juce::CachedComponentImage
{
    // Nothing is painted through the recorder; only the invalidation calls matter here.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // A full repaint is recorded as a 65536 px square, so it shows up as larger than any area
        // a test expects, including the name box.
        areas.add ({ 0, 0, 1 << 16, 1 << 16 });
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    // The tests compare the bounds of the union, so several repaints inside the name box still
    // read as the name box.
    juce::RectangleList<int> areas;
};

// A drawable that fills its 10 x 10 square in one colour.
std::unique_ptr<juce::Drawable> square (juce::Colour colour, float width = 10.0f, float height = 10.0f)
{
    // Width and height default to 10; the wordmark cases pass 100 x 20.
    auto drawable = std::make_unique<juce::DrawablePath>();
    juce::Path path;
    path.addRectangle (0.0f, 0.0f, width, height);
    drawable->setPath (path);
    drawable->setFill (colour);
    return drawable;
}

// The smallest rectangle holding every pixel close to that colour.
juce::Rectangle<int> inkOf (const juce::Image& image, juce::Colour colour)
{
    // Starts empty, so an image with no matching pixel gives an empty rectangle, which the logo
    // tests expect when a logo is absent.
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Each of red, green and blue must be within 7 of the colour; alpha is ignored. Edge
            // pixels blended with the backdrop usually fall outside that range, so only nearly
            // fully covered pixels count.
            if (std::abs (p.getRed() - colour.getRed()) < 8 && std::abs (p.getGreen() - colour.getGreen()) < 8 &&
                std::abs (p.getBlue() - colour.getBlue()) < 8)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        }
    return ink;
}
} // namespace

// Each case clicks one key on a fresh bar and expects exactly its own callback, and nothing from
// any other key.
TEST (TopBar, EachKeyCallsItsOwnCallback)
{
    const struct
    {
        Key key;
        const char* expected;
    } cases[] = {
        { &vesk::TopBar::prevKey, "prev" },       { &vesk::TopBar::nextKey, "next" },
        { &vesk::TopBar::defaultKey, "default" }, { &vesk::TopBar::saveKey, "save" },
        { &vesk::TopBar::saveAsKey, "save as" },  { &vesk::TopBar::undoKey, "undo" },
        { &vesk::TopBar::redoKey, "redo" },       { &vesk::TopBar::slotAKey, "slot 0" },
        { &vesk::TopBar::slotBKey, "slot 1" },    { &vesk::TopBar::copyKey, "copy" },
        { &vesk::TopBar::menuKey, "menu" },
    };
    for (const auto& c : cases)
    {
        Bar fixture;
        // A pointer to member picks the key out of the bar, so one table drives every key.
        auto& key = fixture.bar.*c.key;
        // triggerClick does not call back at once: the click is posted and runs when the message
        // loop is pumped.
        key.triggerClick();
        // A click arrives as a message.
        ASSERT_TRUE (ostrel::test::pumpPostedMessages());
        // The key's name is printed on failure so a failing case can be told apart.
        EXPECT_EQ (fixture.calls.joinIntoString (", "), c.expected) << key.getName();
        // The bar shows the slot it is told, not the one clicked.
        EXPECT_TRUE (fixture.bar.slotAKey.getToggleState()) << key.getName();
        EXPECT_FALSE (fixture.bar.slotBKey.getToggleState()) << key.getName();
    }

    // Unbound callbacks leave every key and click harmless.
    vesk::TopBar bare ("OSTREL");
    // A badge is shown so that the mouseUp points below also cover the badge area with no callback
    // bound.
    bare.setBadge ("UPDATE 1.2.0");
    for (const auto& c : cases)
        (bare.*c.key).triggerClick();
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    // Both points lie inside the name box; releases there reach the name or badge handling with
    // nothing bound.
    for (const auto at : { juce::Point<float> (200.0f, 20.0f), juce::Point<float> (400.0f, 20.0f) })
        bare.mouseUp (eventAt (bare, at));
}

// Bounds are checked at the built width of 1000, then after widening, then after a one-pixel
// shrink that makes the right group fall on fractions.
TEST (TopBar, KeysSitWhereTheLayoutPutsThemAndTheRightGroupFollowsTheRightEdge)
{
    const struct
    {
        Key key;
        juce::Rectangle<int> at1000;
        bool followsRightEdge;
    } cases[] = {
        { &vesk::TopBar::prevKey, { 114, 8, 22, 23 }, false },    { &vesk::TopBar::nextKey, { 424, 8, 22, 23 }, false },
        { &vesk::TopBar::defaultKey, { 452, 8, 24, 23 }, false }, { &vesk::TopBar::saveKey, { 482, 8, 40, 23 }, false },
        { &vesk::TopBar::saveAsKey, { 528, 8, 54, 23 }, false },  { &vesk::TopBar::undoKey, { 588, 8, 28, 24 }, false },
        { &vesk::TopBar::redoKey, { 622, 8, 28, 24 }, false },    { &vesk::TopBar::slotAKey, { 839, 8, 24, 23 }, true },
        { &vesk::TopBar::slotBKey, { 869, 8, 24, 23 }, true },    { &vesk::TopBar::copyKey, { 899, 8, 52, 23 }, true },
        { &vesk::TopBar::menuKey, { 959, 7, 29, 25 }, true },
    };

    Bar fixture;
    EXPECT_EQ (fixture.bar.getBounds(), juce::Rectangle<int> (0, 0, 1000, 40));
    // The bar has no children other than these eleven keys.
    EXPECT_EQ (fixture.bar.getNumChildComponents(), (int) std::size (cases));
    for (const auto& c : cases)
        EXPECT_EQ ((fixture.bar.*c.key).getBounds(), c.at1000) << (fixture.bar.*c.key).getName();

    // Widening by 240 moves the right group, slots to menu, by exactly 240 and leaves the left
    // group where it was.
    fixture.bar.setSize (1240, 40);
    for (const auto& c : cases)
        EXPECT_EQ ((fixture.bar.*c.key).getBounds(), c.at1000.translated (c.followsRightEdge ? 240 : 0, 0))
            << (fixture.bar.*c.key).getName() << " on a bar 1240 wide";

    // Positions on the right are rounded from where they fall, not shifted after rounding.
    fixture.bar.setSize (1000 - 1, 40); // 739.4 + 99 = 838.4, 769.3 + 99 = 868.3, 799.2 + 99 = 898.2
    // 838.4 rounds down to 838.
    EXPECT_EQ (fixture.bar.slotAKey.getX(), 838);
    // The menu key goes from 959 to 958, the same one-pixel step as the window's edge.
    EXPECT_EQ (fixture.bar.menuKey.getX(), 958);
}

// For each key: the glyph it shows (or none, when it shows text), the glyph's size, and whether it
// draws a toggle state.
TEST (TopBar, KeysShowTheirGlyphsOrTheirTextAndOnlyTheSlotsTheirToggleState)
{
    const struct
    {
        Key key;
        const char* glyph; // null: the key shows its text
        float glyphSize;
        bool showsToggleState;
    } cases[] = {
        { &vesk::TopBar::prevKey, "\xe2\x80\xb9", 17.0f, false },
        { &vesk::TopBar::nextKey, "\xe2\x80\xba", 17.0f, false },
        { &vesk::TopBar::defaultKey, "\xe2\x9f\xb2", 14.0f, false },
        { &vesk::TopBar::saveKey, nullptr, 15.0f, false },
        { &vesk::TopBar::saveAsKey, nullptr, 15.0f, false },
        { &vesk::TopBar::undoKey, "\xe2\x86\xb6", 15.0f, false },
        { &vesk::TopBar::redoKey, "\xe2\x86\xb7", 15.0f, false },
        { &vesk::TopBar::slotAKey, nullptr, 15.0f, true },
        { &vesk::TopBar::slotBKey, nullptr, 15.0f, true },
        { &vesk::TopBar::copyKey, nullptr, 15.0f, false },
        { &vesk::TopBar::menuKey, "\xe2\x98\xb0", 15.0f, false },
    };
    Bar fixture;
    for (const auto& c : cases)
    {
        const auto& key = fixture.bar.*c.key;
        // A null glyph on either side is turned into an empty string, so a missing glyph compares
        // equal to an expected null.
        EXPECT_EQ (utf8 (key.glyph != nullptr ? key.glyph : ""), utf8 (c.glyph != nullptr ? c.glyph : ""))
            << key.getName();
        if (c.glyph != nullptr)
        {
            // The size is only checked for keys that have a glyph; text keys' size is not
            // compared.
            EXPECT_EQ (key.glyphSize, c.glyphSize) << key.getName();
        }
        EXPECT_EQ (key.showsToggleState, c.showsToggleState) << key.getName();
        // No key toggles itself on a click, slots included.
        EXPECT_FALSE (key.getClickingTogglesState()) << key.getName() << ": only the owner's setSlot lights a slot";
    }
    EXPECT_EQ (fixture.bar.saveKey.getButtonText(), "SAVE");
    EXPECT_EQ (fixture.bar.saveAsKey.getButtonText(), "SAVE AS");
    EXPECT_EQ (fixture.bar.slotAKey.getButtonText(), "A");
    EXPECT_EQ (fixture.bar.slotBKey.getButtonText(), "B");
    // The copy key's component name stays fixed while its text follows the slot; the name is what
    // failure messages print.
    EXPECT_EQ (fixture.bar.copyKey.getName(), "A > B");
}

TEST (TopBar, SlotKeysAndTheCopyLabelShowTheSlotPushedIn)
{
    const struct
    {
        int slot;
        juce::String label;
        bool aLit, bLit;
    } cases[] = {
        { 1, kBToA, false, true },
        { 0, kAToB, true, false },
        { 1, "", false, true }, // an empty label is shown as it is
    };

    Bar fixture;
    // Before any setSlot the bar shows slot A lit and the A-to-B label.
    EXPECT_TRUE (fixture.bar.slotAKey.getToggleState()) << "as built";
    EXPECT_FALSE (fixture.bar.slotBKey.getToggleState()) << "as built";
    EXPECT_EQ (fixture.bar.copyKey.getButtonText(), kAToB) << "as built";

    for (const auto& c : cases)
    {
        // setSlot sets both slot lights and the copy key's text together; the empty label in the
        // last case is shown unchanged.
        fixture.bar.setSlot (c.slot, c.label);
        EXPECT_EQ (fixture.bar.slotAKey.getToggleState(), c.aLit) << "slot " << c.slot;
        EXPECT_EQ (fixture.bar.slotBKey.getToggleState(), c.bLit) << "slot " << c.slot;
        EXPECT_EQ (fixture.bar.copyKey.getButtonText(), c.label) << "slot " << c.slot;
    }
    // A click would have arrived as a message, and every message posted so far has run.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    EXPECT_TRUE (fixture.calls.isEmpty())
        << "setting the slot reports no click: " << fixture.calls.joinIntoString (", ");

    // What the copy key draws is its label, arrow included.
    fixture.bar.setSlot (1, kBToA);
    // The copy key is painted alone, at its own size, so only its text is recorded.
    RecordingGraphics canvas (fixture.bar.copyKey.getWidth(), fixture.bar.copyKey.getHeight());
    fixture.bar.copyKey.paintEntireComponent (canvas.g, false);
    // The literal is split after the escape because a hex escape in C++ takes every following hex
    // digit, and "A" is one. The expected text carries no spaces, matching how the other tests
    // strip blanks before comparing with drawn glyphs.
    EXPECT_EQ (canvas.textIn (palette::warm7), utf8 ("B\xe2\x86\x92"
                                                     "A"));
}

// All four combinations of undo and redo, each on a fresh bar.
TEST (TopBar, UndoAndRedoKeysAreEnabledAsPushedInAndDimmedWhenNot)
{
    const struct
    {
        bool canUndo, canRedo;
    } cases[] = { { true, true }, { false, true }, { true, false }, { false, false } };

    const auto glyphColour = [] (vesk::parts::ToolKey& key)
    {
        RecordingGraphics canvas (key.getWidth(), key.getHeight());
        key.paintEntireComponent (canvas.g, false);
        // The colour of the last op the key drew is taken as its glyph colour; a key that drew
        // nothing gives a default colour, which matches neither expectation.
        return canvas.ops().empty() ? juce::Colour() : canvas.ops().back().colour;
    };
    // 0.35 * 255 = 89.25, truncated to 89.
    const auto dimmed = palette::warm7.withAlpha ((juce::uint8) 89); // 35 % of 255

    for (const auto& c : cases)
    {
        Bar fixture;
        fixture.bar.setUndoRedo (c.canUndo, c.canRedo);
        EXPECT_EQ (fixture.bar.undoKey.isEnabled(), c.canUndo);
        EXPECT_EQ (fixture.bar.redoKey.isEnabled(), c.canRedo);
        EXPECT_EQ (glyphColour (fixture.bar.undoKey), c.canUndo ? palette::warm7 : dimmed);
        EXPECT_EQ (glyphColour (fixture.bar.redoKey), c.canRedo ? palette::warm7 : dimmed);

        // A disabled key does not click.
        fixture.bar.undoKey.triggerClick();
        fixture.bar.redoKey.triggerClick();
        // The clicks arrive as messages.
        ASSERT_TRUE (ostrel::test::pumpPostedMessages());
        juce::StringArray expected;
        if (c.canUndo)
            expected.add ("undo");
        if (c.canRedo)
            expected.add ("redo");
        // Undo comes before redo because their clicks were posted in that order.
        EXPECT_EQ (fixture.calls, expected) << "undo " << (int) c.canUndo << ", redo " << (int) c.canRedo;
    }
}

TEST (TopBar, TheNameBoxShowsThePresetItsSourceAndTheBadge)
{
    // The name box in bar coordinates: it runs from 141.9 to 417.9 across and from 6.5 to 32.5
    // down.
    const juce::Rectangle<float> nameBox { 141.9f, 6.5f, 276.0f, 26.0f };
    const juce::String longName = "Mastering bus with gentle air lift and tape-like low end for dense mixes";
    const struct
    {
        juce::String name, source, badge;
        bool shortened; // the name ends in an ellipsis
        const char* what;
    } cases[] = {
        { "Default", "FACTORY", "", false, "as built" },
        { "Warm Vocal", "USER", "", false, "a user preset" },
        { "Warm Vocal", "FILE", "UPDATE 1.2.0", false, "with a badge" },
        { "Warm Vocal", "", "", false, "no source label" },
        { longName, "FACTORY", "", true, "a long name" },
        { longName, "FACTORY", "UPDATE 1.2.0", true, "a long name beside a badge" },
    };

    for (const auto& c : cases)
    {
        Bar fixture;
        fixture.bar.setPreset (c.name, c.source);
        fixture.bar.setBadge (c.badge);
        const Drawing drawn (fixture.bar);

        // The three texts are told apart by colour: cream for the name, read only inside the box,
        // warm5 for the source label and gold for the badge text.
        const auto name = drawn.textIn (palette::warmCream, nameBox);
        const auto source = drawn.textIn (palette::warm5);
        const auto badge = drawn.textIn (palette::gold);
        // Blanks are stripped from the expected strings because the glyphs read back contain none.
        const auto withoutBlanks = [] (const juce::String& text) { return text.removeCharacters (" "); };
        if (c.shortened)
        {
            // The framework's ellipsis: one character where the face has it, else three dots.
            const auto kept = name.endsWith ("...") ? name.dropLastCharacters (3)
                                                    : name.upToLastOccurrenceOf (utf8 ("\xe2\x80\xa6"), false, false);
            EXPECT_LT (kept.length(), name.length()) << c.what << ": no ellipsis in " << name;
            // More than 8 characters must survive, so a name shortened to almost nothing fails.
            EXPECT_GT (kept.length(), 8) << c.what << ": " << name;
            // The kept part must be the name's own beginning.
            EXPECT_TRUE (withoutBlanks (c.name).startsWith (kept)) << c.what << ": " << name;
        }
        else
        {
            EXPECT_EQ (name, withoutBlanks (c.name)) << c.what;
        }
        EXPECT_EQ (source, withoutBlanks (c.source)) << c.what;
        EXPECT_EQ (badge, withoutBlanks (c.badge)) << c.what;
        // A badge fill is drawn exactly when the badge text is not empty.
        EXPECT_EQ (drawn.badge().isEmpty(), c.badge.isEmpty()) << c.what;

        // The texts end where the badge (or the box's padding) begins, in order: name, label, badge.
        const auto textRight = c.badge.isEmpty() ? 407.9f : drawn.badge().getX() - 8.0f;
        const auto nameGlyphs = drawn.glyphsIn (palette::warmCream, nameBox);
        const auto sourceGlyphs = drawn.glyphsIn (palette::warm5);
        ASSERT_FALSE (nameGlyphs.empty()) << c.what;
        // The name starts 13 px inside the box: 141.9 + 13 = 154.9.
        EXPECT_FLOAT_EQ (nameGlyphs.front().bounds.getX(), 154.9f) << c.what;
        if (!sourceGlyphs.empty())
        {
            const auto labelLeft = sourceGlyphs.front().bounds.getX();
            // The name's last glyph starts more than 4 px before the label's first, so the two do
            // not run into each other.
            EXPECT_LT (nameGlyphs.back().bounds.getX(), labelLeft - 4.0f) << c.what;
            // Right-aligned: the last letter starts within a letter's width of the edge.
            EXPECT_LT (sourceGlyphs.back().bounds.getX(), textRight) << c.what;
            EXPECT_GT (sourceGlyphs.back().bounds.getX(), textRight - 10.0f) << c.what;
        }
        if (!c.badge.isEmpty())
        {
            // The badge sits 5 px in from the box's right (417.9 - 5 = 412.9), and from y 11.5 to
            // 27.5, which centres it in the box's 6.5 to 32.5.
            EXPECT_FLOAT_EQ (drawn.badge().getRight(), 412.9f) << c.what;
            EXPECT_FLOAT_EQ (drawn.badge().getY(), 11.5f) << c.what;
            EXPECT_FLOAT_EQ (drawn.badge().getHeight(), 16.0f) << c.what;
            // The badge text is centred in the badge.
            const auto badgeGlyphs = drawn.glyphsIn (palette::gold);
            const auto left = badgeGlyphs.front().bounds.getX() - drawn.badge().getX();
            // About 8 px from the badge's left edge to its first glyph, within half a pixel.
            EXPECT_NEAR (left, 8.0f, 0.5f) << c.what;
        }
    }

    // Without a source label the name has the label's room as well.
    Bar labelled, unlabelled;
    labelled.bar.setPreset (longName, "FACTORY");
    unlabelled.bar.setPreset (longName, "");
    EXPECT_GT (Drawing (unlabelled.bar).textIn (palette::warmCream, nameBox).length(),
               Drawing (labelled.bar).textIn (palette::warmCream, nameBox).length() + 3);
}

TEST (TopBar, AClickOnTheBadgeOrTheNameBoxCallsItsCallback)
{
    // A separate bar only to find where the badge is drawn; each case then builds its own.
    Bar probe;
    probe.bar.setBadge ("UPDATE 1.2.0");
    const auto badge = Drawing (probe.bar).badge();
    ASSERT_FALSE (badge.isEmpty());

    const struct
    {
        bool withBadge;
        juce::Point<float> at;
        bool rightButton, dragged;
        const char* expected;
        const char* what;
    } cases[] = {
        { true, badge.getCentre(), false, false, "badge", "the badge's middle" },
        { true, badge.getTopLeft(), false, false, "badge", "the badge's top left corner" },
        { true,
          { badge.getRight() - 0.01f, badge.getBottom() - 0.01f },
          false,
          false,
          "badge",
          "inside its far corner" },
        { true, { badge.getRight(), badge.getCentreY() }, false, false, "name", "just right of the badge" },
        { true, { badge.getX(), badge.getBottom() }, false, false, "name", "just below the badge" },
        { true, { badge.getX() - 0.01f, badge.getCentreY() }, false, false, "name", "just left of the badge" },
        { true, { 200.0f, 20.0f }, false, false, "name", "the name" },
        { false, badge.getCentre(), false, false, "name", "where the badge would be" },
        { false, { 141.9f, 6.5f }, false, false, "name", "the box's top left corner" },
        { false, { 417.89f, 32.49f }, false, false, "name", "inside the box's far corner" },
        { false, { 141.8f, 20.0f }, false, false, "", "just left of the box" },
        { false, { 417.9f, 20.0f }, false, false, "", "just right of the box" },
        { false, { 200.0f, 6.4f }, false, false, "", "just above the box" },
        { false, { 200.0f, 32.5f }, false, false, "", "just below the box" },
        { false, { 60.0f, 20.0f }, false, false, "", "the title" },
        { false, { 700.0f, 20.0f }, false, false, "", "between the keys" },
        { true, badge.getCentre(), true, false, "", "a right click on the badge" },
        { true, { 200.0f, 20.0f }, true, false, "", "a right click on the name" },
        { true, badge.getCentre(), false, true, "", "a drag ending on the badge" },
        { true, { 200.0f, 20.0f }, false, true, "", "a drag ending on the name" },
    };
    for (const auto& c : cases)
    {
        Bar fixture;
        // The empty string clears the badge, so the cases without one click where it would be and
        // reach the name.
        fixture.bar.setBadge (c.withBadge ? "UPDATE 1.2.0" : "");
        fixture.releaseAt (c.at, c.rightButton, c.dragged);
        EXPECT_EQ (fixture.calls.joinIntoString (", "), c.expected) << c.what;
    }
}

TEST (TopBar, TheNameBoxLightsItsOutlineUnderThePointer)
{
    const auto outline = [] (vesk::TopBar& bar)
    {
        const Drawing drawn (bar);
        const auto lit = drawn.canvas.opsIn (palette::warm3).size();
        const auto plain = drawn.canvas.opsIn (palette::warm2).size();
        // Exactly one outline in warm3 and none in warm2 reads as lit, the reverse as plain;
        // anything else is "unclear", which fails every expectation.
        return lit == 1 && plain == 0 ? "lit" : plain == 1 && lit == 0 ? "plain" : "unclear";
    };
    const struct
    {
        juce::Point<float> at;
        const char* expected;
        juce::MouseCursor::StandardCursorType cursor;
    } moves[] = {
        { { 200.0f, 20.0f }, "lit", juce::MouseCursor::PointingHandCursor },
        { { 141.8f, 20.0f }, "plain", juce::MouseCursor::NormalCursor },
        { { 141.9f, 6.5f }, "lit", juce::MouseCursor::PointingHandCursor },
        { { 417.9f, 20.0f }, "plain", juce::MouseCursor::NormalCursor },
        { { 417.8f, 32.4f }, "lit", juce::MouseCursor::PointingHandCursor },
    };
    Bar fixture;
    EXPECT_STREQ (outline (fixture.bar), "plain");
    for (const auto& m : moves)
    {
        fixture.moveTo (m.at);
        EXPECT_STREQ (outline (fixture.bar), m.expected) << m.at.toString();
        // The pointing hand shows exactly where the outline is lit.
        EXPECT_EQ (fixture.bar.getMouseCursor(), juce::MouseCursor (m.cursor)) << m.at.toString();
    }

    // After the pointer leaves, the outline and cursor go back to plain even though the last move
    // was inside the box.
    fixture.bar.mouseExit (eventAt (fixture.bar, { -1.0f, -1.0f }));
    EXPECT_STREQ (outline (fixture.bar), "plain") << "after the pointer left";
    EXPECT_EQ (fixture.bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (TopBar, RepaintsTheNameBoxOnlyWhenWhatItShowsChanges)
{
    Bar fixture;
    // A hidden component would not pass its repaints on, so the bar is made visible before
    // recording.
    fixture.bar.setVisible (true);
    // The raw pointer stays usable for the whole test because the bar, which owns the recorder,
    // lives until the end.
    auto* recorder = new RepaintRecorder();
    fixture.bar.setCachedComponentImage (recorder); // the bar owns it from here

    // An empty list has empty bounds, so "none" means no repaint at all.
    const juce::Rectangle<int> none;
    const auto nameBox = kNameBoxArea;
    const struct
    {
        std::function<void (Bar&)> step;
        juce::Rectangle<int> expected;
        const char* what;
    } steps[] = {
        { [] (Bar& f) { f.bar.setPreset ("Default", "FACTORY"); }, none, "the preset it already shows" },
        { [] (Bar& f) { f.bar.setPreset ("Default", "USER"); }, nameBox, "only the source changes" },
        { [] (Bar& f) { f.bar.setPreset ("Warm Vocal", "USER"); }, nameBox, "only the name changes" },
        { [] (Bar& f) { f.bar.setPreset ("Warm Vocal", "USER"); }, none, "the same again" },
        { [] (Bar& f) { f.bar.setBadge ("UPDATE 1.2.0"); }, nameBox, "a badge appears" },
        { [] (Bar& f) { f.bar.setBadge ("UPDATE 1.2.0"); }, none, "the same badge" },
        { [] (Bar& f) { f.bar.setBadge (""); }, nameBox, "the badge goes" },
        { [] (Bar& f) {
             f.moveTo ({ 200.0f, 20.0f });
         },
          nameBox, "the pointer enters the box" },
        { [] (Bar& f) {
             f.moveTo ({ 300.0f, 12.0f });
         },
          none, "the pointer moves within the box" },
        { [] (Bar& f) {
             f.moveTo ({ 700.0f, 12.0f });
         },
          nameBox, "the pointer leaves the box" },
        { [] (Bar& f) {
             f.moveTo ({ 60.0f, 12.0f });
         },
          none, "the pointer moves outside the box" },
        { [] (Bar& f) { f.bar.setUndoRedo (true, true); }, none, "undo and redo already enabled" },
    };
    for (const auto& s : steps)
    {
        // Cleared before each step, so each expectation sees only that step's repaints.
        recorder->areas.clear();
        s.step (fixture);
        // The union's bounds must equal the name box exactly: nothing at all, or a wider repaint,
        // fails.
        EXPECT_EQ (recorder->areas.getBounds(), s.expected) << s.what;
    }

    recorder->areas.clear();
    fixture.bar.setLogos (nullptr, nullptr);
    // A full repaint is recorded as the 65536 px square, which contains the bar's bounds, as would
    // an invalidation of the bar's own bounds.
    EXPECT_TRUE (recorder->areas.containsRectangle (fixture.bar.getLocalBounds())) << "new logos repaint the whole bar";
}

TEST (TopBar, ShowCopiedFlashesOnTheCopyKeyAndThenShowsTheCurrentLabel)
{
    // The flash lasts 900 ms; a busy machine only makes it longer. The framework's timer thread
    // may count up to a turn of its own idle wait (100 ms) from before a timer started, and a
    // starved thread more, so the test asks only that the flash lasts half of that. The three
    // cases flash at the same time.
    constexpr double kShortestFlashMs = 450.0;
    const auto copied = [] (Bar& f) { return f.bar.copyKey.getButtonText() == "COPIED"; };
    // Taken before the first flash starts, so each measured length includes any time spent before
    // its own flash began and can only read longer than the flash itself.
    const auto start = juce::Time::getMillisecondCounterHiRes();

    Bar plain;
    plain.bar.showCopied();
    // The label changes at once, with no message pumped.
    EXPECT_TRUE (copied (plain)) << "at once";

    // The slot changes while the flash shows: the flash stays, then the new label appears.
    Bar switched;
    switched.bar.showCopied();
    // Messages are pumped before the slot change, so the flash is already under way when the new
    // label arrives.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    switched.bar.setSlot (1, kBToA);
    // The new slot's light shows at once while the copy key keeps the flash text.
    EXPECT_TRUE (copied (switched)) << "the slot changed mid-flash";
    EXPECT_TRUE (switched.bar.slotBKey.getToggleState());

    // A flash outlived by its bar does nothing when it ends. A flash of the same length started
    // after it ends no sooner: by then the first would have had its turn.
    auto outlived = std::make_unique<Bar>();
    outlived->bar.showCopied();
    // The bar is destroyed while its flash is still pending; the loop below runs past the moment
    // it would end, so a flash that touched the dead bar would show up here.
    outlived.reset();
    Bar later;
    later.bar.showCopied();

    // -1 marks a flash whose end has not been seen yet.
    double plainMs = -1.0, switchedMs = -1.0;
    const auto over = [&]
    {
        // Milliseconds since start; the first reading at which a flash has ended is kept as its
        // length.
        const auto now = juce::Time::getMillisecondCounterHiRes() - start;
        if (plainMs < 0.0 && !copied (plain))
            plainMs = now;
        if (switchedMs < 0.0 && !copied (switched))
            switchedMs = now;
        // The wait also needs the later flash to end, which by the reasoning above comes after the
        // outlived one's end.
        return plainMs >= 0.0 && switchedMs >= 0.0 && !copied (later);
    };
    // Pumps for up to 10 s; a flash that never ends fails here rather than hanging the test.
    ASSERT_TRUE (ostrel::test::pumpMessagesUntil (over, 10000)) << "a flash did not end";
    EXPECT_GE (plainMs, kShortestFlashMs);
    // After the flash the copy key shows the label current at that moment: the A-to-B label as
    // built here, and below the B-to-A label pushed in mid-flash.
    EXPECT_EQ (plain.bar.copyKey.getButtonText(), kAToB) << "after the flash";
    EXPECT_GE (switchedMs, kShortestFlashMs) << "the slot change cut the flash short";
    EXPECT_EQ (switched.bar.copyKey.getButtonText(), kBToA) << "after the flash";
}

TEST (TopBar, TooltipsNameEachKeyAndTheRegionsOfTheBarItself)
{
    const struct
    {
        Key key;
        const char* title;
        const char* sentence;
    } keys[] = {
        { &vesk::TopBar::prevKey, "PRESETS", "Click the name for the list; the arrows step through." },
        { &vesk::TopBar::nextKey, "PRESETS", "Click the name for the list; the arrows step through." },
        { &vesk::TopBar::defaultKey, "LOAD DEFAULT", "Back to the default preset." },
        { &vesk::TopBar::saveKey, "SAVE", "Save over your user preset, or as a new one." },
        { &vesk::TopBar::saveAsKey, "SAVE AS", "Save the current settings as a new user preset." },
        { &vesk::TopBar::undoKey, "UNDO", "Undo the last change (Ctrl/Cmd+Z)." },
        { &vesk::TopBar::redoKey, "REDO", "Redo the last undone change (Ctrl/Cmd+Y)." },
        { &vesk::TopBar::slotAKey, "A", "Settings slot A. Click to switch." },
        { &vesk::TopBar::slotBKey, "B", "Settings slot B. Click to switch." },
        { &vesk::TopBar::copyKey, "COPY", "Copy the current settings to the other slot." },
        { &vesk::TopBar::menuKey, "MENU", "Window size, presets, MIDI, tooltips and more." },
    };
    Bar fixture;
    for (const auto& k : keys)
    {
        auto& key = fixture.bar.*k.key;
        // Every tooltip is its title, the separator and one sentence; prev and next share the
        // presets tip.
        EXPECT_EQ (key.getTooltip(), juce::String (k.title) + kDot + k.sentence) << key.getName();
    }
    // The copy key's tip stays its own while its text changes.
    fixture.bar.setSlot (1, kBToA);
    // After the slot changes the copy key's text changes, but its tooltip stays the same.
    EXPECT_EQ (fixture.bar.copyKey.getTooltip(), "COPY" + kDot + "Copy the current settings to the other slot.");

    // The bar reads the pointer's position itself: the real pointer on the virtual display is
    // moved over it (the bar lies at the screen's origin).
    fixture.bar.setBadge ("UPDATE 1.2.0");
    // Painted again to find where the badge now sits.
    const auto badge = Drawing (fixture.bar).badge();
    ASSERT_FALSE (badge.isEmpty());
    const auto presets = "PRESETS" + kDot + "Click the name for the list; the arrows step through.";
    const auto update = "UPDATE" + kDot + "A newer version is available: what is new, and the download link.";
    const struct
    {
        juce::Point<int> at;
        juce::String expected;
        const char* what;
    } regions[] = {
        { { 200, 20 }, presets, "the name" },
        { { 142, 7 }, presets, "the box's first whole pixel" },
        { { 141, 20 }, {}, "left of the box" },
        { { 418, 20 }, {}, "right of the box" },
        { { 200, 33 }, {}, "below the box" },
        { badge.getCentre().roundToInt(), update, "the badge" },
        { { (int) std::ceil (badge.getX()), (int) std::ceil (badge.getY()) }, update, "the badge's first whole pixel" },
        { { (int) std::floor (badge.getX()), 20 }, presets, "just left of the badge" },
        { { 125, 20 }, {}, "over the prev key" },
        { { 60, 20 }, {}, "the title" },
        { { 900, 20 }, {}, "over the copy key" },
    };
    auto& desktop = juce::Desktop::getInstance();
    const auto before = desktop.getMousePosition();
    for (const auto& r : regions)
    {
        desktop.setMousePosition (r.at);
        // If the display did not move the pointer, the tooltip checks would read the wrong place,
        // so the test stops here.
        ASSERT_EQ (desktop.getMousePosition(), r.at) << "the display did not move the pointer";
        EXPECT_EQ (fixture.bar.getTooltip(), r.expected) << r.what;
    }
    fixture.bar.setBadge ("");
    desktop.setMousePosition (badge.getCentre().roundToInt());
    // Once the badge is gone its area belongs to the name box again.
    EXPECT_EQ (fixture.bar.getTooltip(), presets) << "where the badge was, once it is gone";
    // The pointer is put back where it was, for any test that reads it later.
    desktop.setMousePosition (before);
}

TEST (TopBar, LogosReplaceTheBuiltInMarkAndAnyWordmarkTheTitle)
{
    // inkOf finds the logos by colour, so this relies on nothing else drawn in the bar coming
    // within 8 per channel of these two.
    const juce::Colour markInk { 0xff00ff00 };
    const juce::Colour wordInk { 0xffff00ff };
    // The title's slot runs from x 44 to 108, the same 64 px the wordmark is fitted into.
    const juce::Rectangle<float> titleSlot { 44.0f, 0.0f, 64.0f, 40.0f };
    const struct
    {
        bool monogram;
        int wordmark; // 0 none, 1 an empty one, 2 one that draws
        bool titleShown;
        bool markShown;
        const char* what;
    } cases[] = {
        { false, 0, true, true, "no logos" },
        { true, 1, false, false, "the editor's choice: a monogram and an empty wordmark" },
        { true, 2, false, false, "both logos" },
        { false, 2, false, true, "a wordmark alone" },
        { true, 0, true, false, "a monogram alone" },
    };
    // The title shows only when there is no wordmark at all, even an empty one; the built-in mark
    // shows only when there is no monogram.
    for (const auto& c : cases)
    {
        Bar fixture;
        std::unique_ptr<juce::Drawable> wordmark;
        if (c.wordmark == 1)
            wordmark = std::make_unique<juce::DrawableComposite>();
        else if (c.wordmark == 2)
            wordmark = square (wordInk, 100.0f, 20.0f);
        // Ownership of both drawables passes to the bar; a null pointer means no logo of that
        // kind.
        fixture.bar.setLogos (c.monogram ? square (markInk) : nullptr, std::move (wordmark));

        const Drawing drawn (fixture.bar);
        EXPECT_EQ (drawn.textIn (palette::warmCream, titleSlot), c.titleShown ? "OSTREL" : "") << c.what;
        const auto mark = drawn.canvas.opsIn (palette::warmCream);
        // The built-in mark counts as drawn when the first cream op is a path lying within a 20 px
        // square from (14, 9.5) and wider than 15 px, which cream glyphs of the title cannot pass.
        const bool markDrawn = !mark.empty() && mark.front().kind == DrawnOp::Kind::path &&
                               juce::Rectangle<float> (14.0f, 9.5f, 20.0f, 20.0f).contains (mark.front().bounds) &&
                               mark.front().bounds.getWidth() > 15.0f;
        EXPECT_EQ (markDrawn, c.markShown) << c.what;

        // Rendered with the keys so the logos' pixels can be found in the image.
        const auto image = render (fixture.bar, 1.0f);
        // The square fills (12, 7.5, 24, 24): whole pixels from row 8 to row 30.
        EXPECT_EQ (inkOf (image, markInk), c.monogram ? juce::Rectangle<int> (12, 8, 24, 23) : juce::Rectangle<int>())
            << c.what << ": the monogram fills its square";
        // 100 x 20 fitted into 64 x 17 in proportion, at the left and centred in height: 64 x 12.8
        // from y 13.1, whole pixels from row 14 to row 24.
        EXPECT_EQ (inkOf (image, wordInk),
                   c.wordmark == 2 ? juce::Rectangle<int> (44, 14, 64, 11) : juce::Rectangle<int>())
            << c.what << ": the wordmark";
    }

    // Replacing the logos drops the old ones.
    Bar fixture;
    // Both logos are set, then both replaced with none.
    fixture.bar.setLogos (square (markInk), square (wordInk, 100.0f, 20.0f));
    fixture.bar.setLogos (nullptr, nullptr);
    const auto image = render (fixture.bar, 1.0f);
    // Neither colour remains anywhere, so the first logos are no longer drawn.
    EXPECT_TRUE (inkOf (image, markInk).isEmpty());
    EXPECT_TRUE (inkOf (image, wordInk).isEmpty());
}

TEST (TopBar, TheBackdropIsRebuiltForANewScaleOrWidth)
{
    // A bar that painted at one scale or width paints at the next as a new bar would.
    const struct
    {
        float firstScale, scale;
        int firstWidth, width;
    } cases[] = {
        { 1.0f, 2.0f, 1000, 1000 }, { 2.0f, 1.0f, 1000, 1000 }, { 1.0f, 1.5f, 1000, 1000 },
        { 1.0f, 1.0f, 1000, 1240 }, { 2.0f, 2.0f, 1240, 1000 },
    };
    for (const auto& c : cases)
    {
        Bar used, fresh;
        used.bar.setSize (c.firstWidth, 40);
        // The image is thrown away; this paint only leaves the bar at the first scale and width
        // before it changes.
        render (used.bar, c.firstScale);
        used.bar.setSize (c.width, 40);
        fresh.bar.setSize (c.width, 40);
        // The used bar at its new scale and width must match a bar painted only there, pixel for
        // pixel.
        EXPECT_TRUE (ostrel::test::samePixels (render (used.bar, c.scale), render (fresh.bar, c.scale)))
            << c.firstWidth << " wide at " << c.firstScale << "x, then " << c.width << " at " << c.scale << "x";
    }
}

TEST (TopBar, ShadeBackdropLightsTwoBandsDarkensTheLeftAndFadesDownward)
{
    constexpr int kWidth = 1000;
    constexpr int kHeight = 20;
    const juce::Colour grey { 0xff808080 };
    const auto shaded = [&] (int rows)
    {
        juce::Image image (juce::Image::ARGB, kWidth, kHeight, true, juce::SoftwareImageType());
        // Every pixel starts at opaque 128 grey, so any change in level comes from shading alone.
        image.clear (image.getBounds(), grey);
        // The second argument is how many rows from the top get shaded: -1 shades them all, as the
        // bottom-row cases rely on, 5 shades rows 0 to 4, and 0 none.
        vesk::shadeBackdrop (image, rows);
        return image;
    };
    // Only the red channel is read; on the 128 grey it stays 128 wherever nothing was shaded.
    const auto level = [] (const juce::Image& image, int x, int y) { return (int) image.getPixelAt (x, y).getRed(); };

    // Levels worked out by hand from the lighting's definition for a 128 grey 1000 x 20: f is the
    // light at that pixel, a screen blend above zero and a darkening below.
    const struct
    {
        int x, y;
        int red, blue;
        const char* what;
    } cases[] = {
        { 0, 0, 125, 125, "the left end, darkened by the ramp alone (f -0.025)" },
        { 0, 19, 125, 125, "the left end at the bottom: the ramp does not fade" },
        { 730, 0, 140, 139, "inside the first band (f 0.092)" },
        { 818, 0, 135, 134, "between the bands (f 0.054)" },
        { 910, 0, 145, 144, "inside the brighter second band (f 0.133)" },
        { 910, 19, 142, 141, "the second band at the bottom, faded (f 0.107)" },
        { 999, 0, 135, 135, "past the second band (f 0.059)" },
    };
    const auto all = shaded (-1);
    for (const auto& c : cases)
    {
        const auto pixel = all.getPixelAt (c.x, c.y);
        // Within one level of the hand-worked values, to allow for rounding; red and blue are
        // checked separately since they can differ by one.
        EXPECT_NEAR (pixel.getRed(), c.red, 1) << c.what;
        EXPECT_NEAR (pixel.getBlue(), c.blue, 1) << c.what;
        // Shading leaves the opaque pixels opaque.
        EXPECT_EQ (pixel.getAlpha(), 255) << c.what;
    }

    const auto some = shaded (5);
    // Row 4 is shaded and row 5 left at 128, so the count is exact.
    EXPECT_NE (level (some, 910, 4), 128) << "the last shaded row";
    EXPECT_EQ (level (some, 910, 5), 128) << "the first row left alone";
    EXPECT_EQ (level (shaded (0), 910, 0), 128) << "no rows";

    // Transparent pixels stay transparent.
    juce::Image clear (juce::Image::ARGB, kWidth, kHeight, true, juce::SoftwareImageType());
    vesk::shadeBackdrop (clear, -1);
    // Shading an image cleared to transparent leaves it fully transparent.
    EXPECT_EQ (clear.getPixelAt (910, 0), juce::Colour (0x00000000));

    juce::Image empty;
    // A null image has no pixels; the call must return without shading or failing.
    vesk::shadeBackdrop (empty, -1); // nothing to shade, nothing to fail
}

TEST (TopBar, Screenshots)
{
    const juce::String longName = "Mastering Bus with Gentle Air Lift and Tape-Like Low End";
    const struct
    {
        const char* name;
        bool editorLogos;
        std::function<void (Bar&)> set;
    } scenes[] = {
        { "topbar_default", true, [] (Bar&) {} },
        { "topbar_busy", true,
          [&] (Bar& f)
          {
              f.bar.setPreset (longName, "USER");
              f.bar.setBadge ("UPDATE 1.2.0");
              f.bar.setSlot (1, kBToA);
              f.bar.setUndoRedo (true, false);
              f.moveTo ({ 200.0f, 20.0f });
              // The save-as key is put in its hover state so that look appears in the screenshot.
              f.bar.saveAsKey.setState (juce::Button::buttonOver);
          } },
        { "topbar_built_in_mark", false,
          [] (Bar& f)
          {
              f.bar.setPreset ("Warm Vocal", "FACTORY");
              f.bar.setUndoRedo (false, false);
          } },
    };
    for (const auto& scene : scenes)
    {
        Bar fixture;
        if (scene.editorLogos)
        {
            auto monogram = kelvra::ui::svgResource ("monogram-cream.svg");
            // Without the resource there is nothing to put in the monogram's place, so the scene
            // stops here.
            ASSERT_NE (monogram, nullptr);
            // An empty wordmark hides the title, as the logo test shows, which is how the editor
            // sets its logos.
            fixture.bar.setLogos (std::move (monogram), std::make_unique<juce::DrawableComposite>());
        }
        scene.set (fixture);
        // Each scene is saved at 1x and 2x, named scene, scale and "x.png", for example
        // "topbar_busy_2x.png".
        for (const int scale : { 1, 2 })
        {
            const auto image = render (fixture.bar, (float) scale);
            ostrel::test::saveScreenshot (image, juce::String (scene.name) + "_" + juce::String (scale) + "x.png");
        }
    }
}
