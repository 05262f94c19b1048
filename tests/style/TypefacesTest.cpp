// The typeface registry: the seven embedded faces by file name and index, the point height and
// tracking arithmetic of uiFont, the symbols the faces borrow, and fonts for faces that are
// missing or unreadable.

#include "style/Typefaces.h"

#include <FontData.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace
{
// The outline the typeface draws for the first glyph of the text.
juce::Path firstGlyphOutline (const juce::Typeface::Ptr& typeface, const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (text, glyphs, offsets);
    juce::Path outline;
    if (!glyphs.isEmpty())
        typeface->getOutlineForGlyph (glyphs.getFirst(), outline);
    return outline;
}
} // namespace

TEST (Typefaces, EachEmbeddedFaceLoadsByItsFileNameAndIndex)
{
    const struct
    {
        const char* file;
        const char* family;
        const char* style;
    } faces[] = {
        { "BarlowCondensed-Regular.ttf", "Barlow Condensed", "Regular" },
        { "BarlowCondensed-SemiBold.ttf", "Barlow Condensed", "SemiBold" },
        { "BarlowCondensed-Bold.ttf", "Barlow Condensed", "Bold" },
        { "BarlowCondensed-Black.ttf", "Barlow Condensed", "Black" },
        { "Barlow-Regular.ttf", "Barlow", "Regular" },
        { "Barlow-SemiBold.ttf", "Barlow", "SemiBold" },
        { "Barlow-Bold.ttf", "Barlow", "Bold" },
    };
    for (int index = 0; index < (int) std::size (faces); ++index)
    {
        const auto& face = faces[index];
        const auto loaded = vesk::loadEmbeddedTypeface (face.file);
        ASSERT_NE (loaded, nullptr) << face.file;
        EXPECT_EQ (loaded->getName(), face.family) << face.file;
        EXPECT_EQ (loaded->getStyle(), face.style) << face.file;

        const auto registered = vesk::uiTypeface (index);
        ASSERT_NE (registered, nullptr) << index;
        EXPECT_EQ (registered->getName(), face.family) << index;
        EXPECT_EQ (registered->getStyle(), face.style) << index;
        EXPECT_EQ (registered.get(), vesk::uiTypeface (index).get()) << index << ": built once, shared";
    }

    for (const auto* name : { "", "barlow-bold.ttf", "Barlow-Bold", "Barlow-Bold.ttf ", "Unknown.ttf" })
        EXPECT_EQ (vesk::loadEmbeddedTypeface (name), nullptr) << "\"" << name << "\"";
}

TEST (Typefaces, SizeIsThePointHeightAndTrackingIsInEms)
{
    const struct
    {
        int face;
        float size;
        float tracking;
    } rows[] = { { 2, 11.5f, 0.12f }, { 4, 13.0f, 0.0f }, { 1, 15.0f, 0.02f }, { 3, 40.0f, -0.01f } };
    for (const auto& row : rows)
    {
        const auto font = vesk::uiFont (row.face, row.size, row.tracking);
        const auto trace = "uiFont(" + std::to_string (row.face) + ", " + std::to_string (row.size) + ", " +
                           std::to_string (row.tracking) + ")";
        EXPECT_EQ (font.getTypefacePtr().get(), vesk::uiTypeface (row.face).get()) << trace;
        EXPECT_NEAR (font.getHeightInPoints(), row.size, 1.0e-4f) << trace;
        // The framework adds kerning factor times height after each glyph: 1.38 px for the first.
        EXPECT_NEAR (font.getExtraKerningFactor() * font.getHeight(), row.size * row.tracking, 1.0e-4f) << trace;
    }
    EXPECT_EQ (vesk::uiFont (4, 13.0f, 0.0f).getExtraKerningFactor(), 0.0f);
}

// A font file whose "name" table has been renamed: the platform opens it but cannot name it.
juce::MemoryBlock fontWithoutNames()
{
    int size = 0;
    const auto* bytes = FontData::getNamedResource ("BarlowBold_ttf", size);
    juce::MemoryBlock font (bytes, (size_t) size);
    auto* data = static_cast<char*> (font.getData());
    const auto tables = juce::ByteOrder::bigEndianShort (data + 4);
    for (int i = 0; i < tables; ++i)
        if (std::memcmp (data + 12 + 16 * i, "name", 4) == 0)
            std::memcpy (data + 12 + 16 * i, "xxxx", 4);
    return font;
}

TEST (Typefaces, AMissingOrUnreadableTypefaceGivesAPlainFontOfTheSameHeight)
{
    const std::string garbage = "this is no font file at all, just some bytes";
    auto truncated = fontWithoutNames();
    truncated.setSize (100);
    const auto unnamed = fontWithoutNames();

    const struct
    {
        const char* name;
        juce::Typeface::Ptr typeface;
    } rows[] = {
        { "null", nullptr },
        { "bytes that are no font", vesk::typefaceFromFontData (garbage.data(), garbage.size()) },
        { "a font cut short", vesk::typefaceFromFontData (truncated.getData(), truncated.getSize()) },
        { "a font the platform cannot name", vesk::typefaceFromFontData (unnamed.getData(), unnamed.getSize()) },
    };
    for (const auto& row : rows)
    {
        if (row.typeface != nullptr)
        {
            EXPECT_TRUE (row.typeface->getName().isEmpty()) << row.name;
        }
        const auto font = vesk::fontFor (row.typeface, 12.0f, 0.1f);
        EXPECT_NE (font.getTypefacePtr().get(), row.typeface.get()) << row.name;
        EXPECT_NEAR (font.getHeightInPoints(), 12.0f, 1.0e-4f) << row.name;
        EXPECT_GT (font.getStringWidthFloat ("OSTREL"), 0.0f) << row.name << ": draws with a real face";
    }
}

// Texts such as "A → B" and the sub-menu's "▸" use characters the Barlow faces lack: they are
// drawn from the system's symbol face, or from our own outlines, never as the face's box.
TEST (Typefaces, CharactersTheFacesLackAreNotDrawnAsTheMissingGlyphBox)
{
    const auto embedded = vesk::loadEmbeddedTypeface ("BarlowCondensed-Bold.ttf");
    ASSERT_NE (embedded, nullptr);
    const auto box = firstGlyphOutline (embedded, juce::String::charToString (0xe000));
    ASSERT_FALSE (box.isEmpty());
    ASSERT_EQ (firstGlyphOutline (embedded, juce::String::charToString (0x2192)), box)
        << "the face itself lacks the arrow (else this test shows nothing)";

    const auto registered = vesk::uiTypeface (2);
    for (const juce::juce_wchar c : { 0x2192, 0x25b8, 0x2026, 0x00b7 })
    {
        const auto outline = firstGlyphOutline (registered, juce::String::charToString (c));
        EXPECT_FALSE (outline.isEmpty()) << std::hex << (int) c;
        EXPECT_NE (outline, box) << std::hex << (int) c;
    }

    // Text around a borrowed symbol keeps its own glyphs and widths.
    const auto font = vesk::uiFont (2, 20.0f, 0.0f);
    const auto plain = juce::Font (embedded).withPointHeight (20.0f);
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("A B"), plain.getStringWidthFloat ("A B"));
    EXPECT_GT (font.getStringWidthFloat (juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B"))),
               font.getStringWidthFloat ("A  B"));
}
