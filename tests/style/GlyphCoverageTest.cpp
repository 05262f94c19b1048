// No text the product draws shows a missing-glyph box: every character of the help texts, the
// menu rows and the slot keys in every embedded face, and the top bar's symbols as their keys
// draw them, is compared with the box its face draws for a character no face has.

#include "processor/ParameterIds.h"
#include "style/HelpTexts.h"
#include "style/ToolGlyphs.h"
#include "style/ToolKey.h"
#include "style/Typefaces.h"
#include "tests/support/SamePixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
using ostrel::test::samePixels;

constexpr juce::juce_wchar kNoFaceHasThis = 0xe000; // private use

using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float>, const juce::String&)>;

juce::Image render (const Painter& paint, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 64, 48, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    paint (g, image.getBounds().toFloat(), text);
    return image;
}

bool blank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Every character of the texts, drawn alone, must differ from the painter's missing-glyph box
// and, unless it is a blank, show something.
void expectNoBoxes (const Painter& paint, const juce::StringArray& texts, const std::string& what)
{
    const auto box = render (paint, juce::String::charToString (kNoFaceHasThis));
    ASSERT_FALSE (blank (box)) << what << ": the face draws no box to compare with";

    std::set<juce::juce_wchar> seen;
    for (const auto& text : texts)
        for (auto t = text.getCharPointer(); !t.isEmpty();)
        {
            const auto c = t.getAndAdvance();
            if (juce::CharacterFunctions::isWhitespace (c) || !seen.insert (c).second)
                continue;
            const auto glyph = render (paint, juce::String::charToString (c));
            const auto name = what + ": U+" + juce::String::toHexString ((int) c).toStdString() + " of \"" +
                              text.toStdString() + "\"";
            EXPECT_FALSE (blank (glyph)) << name << " draws nothing";
            EXPECT_FALSE (samePixels (glyph, box)) << name << " draws the missing-glyph box";
        }
}

juce::StringArray productTexts()
{
    juce::StringArray texts;
    for (const auto* id : kelvra::paramIds)
        texts.add (kelvra::ui::helpText (id));
    texts.add (kelvra::ui::helpText ("clip"));
    for (const auto* utf8 : {
             "A \xe2\x86\x92 B", // slot copies
             "B \xe2\x86\x92 A",
             "Copy L \xe2\x86\x92 R", // side copies
             "Copy M \xe2\x86\x92 S",
             "\xe2\x96\xb8",                 // sub-menu mark
             "Load preset file\xe2\x80\xa6", // rows that open a dialog
             "SAVE AS...",
             "0123456789 +-.,:;/%&()'?! dB Hz kHz",
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz",
         })
        texts.add (juce::String (juce::CharPointer_UTF8 (utf8)));
    return texts;
}
} // namespace

TEST (GlyphCoverage, NoProductTextShowsABoxInAnyFace)
{
    const auto texts = productTexts();
    for (int face = 0; face < 7; ++face)
    {
        const auto font = vesk::uiFont (face, 24.0f, 0.0f);
        expectNoBoxes (
            [&] (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
            {
                g.setFont (font);
                g.setColour (juce::Colours::white);
                g.drawText (text, area, juce::Justification::centred, false);
            },
            texts, "face " + std::to_string (face));
    }
}

TEST (GlyphCoverage, TheTopBarSymbolsShowAsTheirKeysDrawThem)
{
    juce::StringArray symbols;
    for (const auto* utf8 :
         { "\xe2\x80\xb9", "\xe2\x80\xba", "\xe2\x9f\xb2", "\xe2\x86\xb6", "\xe2\x86\xb7", "\xe2\x98\xb0" })
        symbols.add (juce::String (juce::CharPointer_UTF8 (utf8)));

    expectNoBoxes (
        [] (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& glyph)
        {
            const auto utf8 = glyph.toUTF8();
            vesk::parts::ToolKey::drawGlyph (g, area, juce::Colours::white, utf8.getAddress(), 17.0f);
        },
        symbols, "tool key");
}

TEST (GlyphCoverage, FacesThatLackASymbolAreToldApart)
{
    // The plain embedded face has letters but no trigram; that is what sends a key to its own
    // outline.
    const auto barlow = vesk::loadEmbeddedTypeface ("Barlow-Regular.ttf");
    ASSERT_NE (barlow, nullptr);
    EXPECT_TRUE (vesk::typefaceCovers (*barlow, "SAVE AS"));
    EXPECT_FALSE (vesk::typefaceCovers (*barlow, juce::String (juce::CharPointer_UTF8 ("\xe2\x98\xb0"))));
    EXPECT_FALSE (vesk::typefaceCovers (*barlow, juce::String (juce::CharPointer_UTF8 ("A\xe2\x98\xb0"))));
}

TEST (GlyphCoverage, OurOwnSymbolOutlinesFitTheirSizeAndMirrorInPairs)
{
    const auto symbol = [] (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); };
    constexpr float kSize = 20.0f;
    const struct
    {
        const char* glyph;
        const char* mirror; // drawn as this one flipped left to right, or null
    } symbols[] = {
        { "\xe2\x80\xb9", "\xe2\x80\xba" }, // ‹ and ›
        { "\xe2\x86\xb6", "\xe2\x86\xb7" }, // ↶ and ↷
        { "\xe2\x9f\xb2", nullptr },        // ⟲
        { "\xe2\x98\xb0", nullptr },        // ☰
    };

    std::vector<juce::Rectangle<float>> seen;
    for (const auto& s : symbols)
    {
        const auto outline = vesk::parts::drawnGlyph (symbol (s.glyph), kSize);
        ASSERT_FALSE (outline.isEmpty()) << s.glyph;
        const auto bounds = outline.getBounds();
        EXPECT_TRUE (juce::Rectangle<float> (-kSize / 2, -kSize / 2, kSize, kSize).contains (bounds)) << s.glyph;
        EXPECT_LT (bounds.getCentre().getDistanceFromOrigin(), 0.15f * kSize) << s.glyph << " is off centre";
        EXPECT_GT (bounds.getWidth(), 0.2f * kSize) << s.glyph;
        if (s.mirror != nullptr)
        {
            const auto mirrored = vesk::parts::drawnGlyph (symbol (s.mirror), kSize).getBounds();
            EXPECT_NEAR (mirrored.getX(), -bounds.getRight(), 1e-3f) << s.mirror;
            EXPECT_NEAR (mirrored.getY(), bounds.getY(), 1e-3f) << s.mirror;
            EXPECT_NEAR (mirrored.getWidth(), bounds.getWidth(), 1e-3f) << s.mirror;
        }
    }
    for (const auto* other : { "A", "\xe2\x80\xb9\xe2\x80\xb9", "", "\xe2\x86\x92" })
        EXPECT_TRUE (vesk::parts::drawnGlyph (symbol (other), kSize).isEmpty()) << other;
}
