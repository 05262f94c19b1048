// The layout description and the functions the panel places its controls with.

#include "panel/Resources.h"
#include "tests/panel/PanelParts.h"

#include <gtest/gtest.h>

namespace
{
using ostrel::test::expectedParts;
using ostrel::test::rectOf;

// Wraps each double in a var, giving the array shape that parsed lists have.
juce::Array<juce::var> numbers (std::initializer_list<double> values)
{
    juce::Array<juce::var> list;
    for (const double v : values)
        list.add (v);
    return list;
}

// Property names in stored order; anything that is not an object gives an empty list.
juce::StringArray memberNames (const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            names.add (property.name.toString());
    return names;
}

// A non-array gives an empty vector; elements are cast to double so whole and fractional numbers
// compare alike.
std::vector<double> numbersOf (const juce::var& list)
{
    std::vector<double> values;
    if (const auto* array = list.getArray())
        for (const auto& v : *array)
            values.push_back ((double) v);
    return values;
}

// Puts an expected int box in the same double form as the parsed one.
std::vector<double> numbersOf (const std::array<int, 4>& box)
{
    return { (double) box[0], (double) box[1], (double) box[2], (double) box[3] };
}
} // namespace

TEST (PanelLayout, IsTheTextOfTheTableWithCrlfLineEnds)
{
    int size = 0;
    const char* data = UiData::findByFileName ("ui_layout.json", size);
    ASSERT_NE (data, nullptr);
    const std::string text (data, (size_t) size);
    ASSERT_FALSE (text.empty());
    // The last two bytes must be CR LF.
    EXPECT_EQ (text.substr (text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            // The i > 0 check keeps a line feed at byte 0 from reading before the text.
            ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "a bare line feed at byte " << i;
        }
    }
    // The whole text must also be valid UTF-8.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (data, size));
}

TEST (PanelLayout, HasItsMembersAndEveryPartInOrder)
{
    const auto& layout = kelvra::ui::panelLayout();
    // The same address on a second call shows the layout is parsed once and kept.
    EXPECT_EQ (&layout, &kelvra::ui::panelLayout()) << "parsed again";
    // StringArray comparison is order-sensitive, so the members must appear in this order.
    EXPECT_EQ (memberNames (layout), juce::StringArray ({ "size", "door", "screen", "bands", "parts" }));
    EXPECT_EQ (numbersOf (layout["size"]), (std::vector<double> { 1000, 460 }));
    EXPECT_EQ (numbersOf (layout["door"]), (std::vector<double> { 44, 5, 956, 450 }));
    // A member that is absent reads as void.
    EXPECT_TRUE (layout["screen"].isVoid());
    ASSERT_TRUE (layout["bands"].isArray());
    EXPECT_EQ (layout["bands"].size(), 0);

    const auto& parts = layout["parts"];
    juce::StringArray names;
    for (const auto& part : expectedParts())
        names.add (part.name);
    // Parts must match the expected table's order exactly, with none extra or missing.
    ASSERT_EQ (memberNames (parts), names);

    for (const auto& expected : expectedParts())
    {
        const auto& part = parts[expected.name];
        EXPECT_EQ (part["kind"].toString(), expected.knob ? "knob" : "lamp") << expected.name;
        EXPECT_EQ ((int) part["frames"], expected.frames) << expected.name;
        EXPECT_EQ (numbersOf (part["centre"]), (std::vector<double> { expected.centreX, expected.centreY }))
            << expected.name;
        EXPECT_EQ ((double) part["radius"], expected.radius) << expected.name;
        EXPECT_EQ (numbersOf (part["box"]), numbersOf (expected.box)) << expected.name;
        // Only knobs have a shadowBox; lamps must not carry one.
        if (expected.knob)
            EXPECT_EQ (numbersOf (part["shadowBox"]), numbersOf (expected.shadowBox)) << expected.name;
        else
            EXPECT_FALSE (part.hasProperty ("shadowBox")) << expected.name;
    }
}

TEST (PanelLayout, PartBoxesAndKnobHitBoxes)
{
    const auto& parts = kelvra::ui::panelLayout()["parts"];
    // Fits the rule shown below for output: 57.5 is 2 × 1.15 × 25 around a centre at 129, 162.
    EXPECT_EQ (kelvra::ui::knobHitBox (parts, "low_freq"), juce::Rectangle<float> (100.25f, 133.25f, 57.5f, 57.5f));
    // Boxes are stored as two corners, so this 16 by 16 box starts at 900, 260.
    EXPECT_EQ (kelvra::ui::partBox (parts, "clip"), juce::Rectangle<float> (900.0f, 260.0f, 16.0f, 16.0f));

    // A small knob's square is 1.15 times its 19 units each way, in single precision.
    const float r = 19.0f * 1.15f;
    // r is computed in single precision here too, so exact equality holds; 2 × 21.85 gives the
    // width near 43.7.
    EXPECT_EQ (kelvra::ui::knobHitBox (parts, "output"), juce::Rectangle<float> (884.0f - r, 318.0f - r, 2 * r, 2 * r));
    EXPECT_NEAR (kelvra::ui::knobHitBox (parts, "output").getWidth(), 43.7f, 1e-5f);

    for (const auto& expected : expectedParts())
        EXPECT_EQ (kelvra::ui::partBox (parts, expected.name), rectOf (expected.box).toFloat()) << expected.name;

    // Missing parts read as void, and void reads as nothing.
    EXPECT_TRUE (kelvra::ui::partBox (parts, "nothing").isEmpty());
    // A missing part gives an empty rectangle at the origin.
    EXPECT_EQ (kelvra::ui::knobHitBox (parts, "nothing"), juce::Rectangle<float>());
    // A void parts value reads the same as a missing part.
    EXPECT_EQ (kelvra::ui::partBox (juce::var(), "clip"), juce::Rectangle<float>());
}

TEST (PanelLayout, BoxFromVarReadsAnyNumbers)
{
    const struct
    {
        const char* what;
        juce::var box;
        juce::Rectangle<float> expected;
    } cases[] {
        { "whole numbers", numbers ({ 96, 130, 161, 195 }), { 96.0f, 130.0f, 65.0f, 65.0f } },
        { "fractions", numbers ({ 419.5, 17.25, 581.0, 63.75 }), { 419.5f, 17.25f, 161.5f, 46.5f } },
        { "numbers as the parser reads them",
          juce::JSON::parse ("[44, 5, 956.0, 450.0]"),
          { 44.0f, 5.0f, 912.0f, 445.0f } },
        { "a reversed box", numbers ({ 10, 10, 4, 6 }), { 10.0f, 10.0f, -6.0f, -4.0f } },
        { "too short", numbers ({ 10, 20 }), { 10.0f, 20.0f, -10.0f, -20.0f } },
        { "void", juce::var(), {} },
    };
    // boxFromVar reads left, top, right, bottom, with width = right − left, e.g. 161 − 96 = 65.
    // Reversed corners give negative sizes (4 − 10 = −6), and entries past the list's end read as
    // 0, so the two-number row gives −10 and −20.
    for (const auto& row : cases)
    {
        const auto box = kelvra::ui::boxFromVar (row.box);
        // Checked member by member, so a failure names the field that differs.
        EXPECT_EQ (box.getX(), row.expected.getX()) << row.what;
        EXPECT_EQ (box.getY(), row.expected.getY()) << row.what;
        EXPECT_EQ (box.getWidth(), row.expected.getWidth()) << row.what;
        EXPECT_EQ (box.getHeight(), row.expected.getHeight()) << row.what;
    }
}
