#include "style/Typefaces.h"

#include <FontData.h>

#include <array>
#include <mutex>
#include <unordered_map>

namespace vesk
{
namespace
{
constexpr int kNumFaces = 7;

// In face index order.
const std::array<const char*, kNumFaces> kFaceFiles {
    "BarlowCondensed-Regular.ttf",
    "BarlowCondensed-SemiBold.ttf",
    "BarlowCondensed-Bold.ttf",
    "BarlowCondensed-Black.ttf",
    "Barlow-Regular.ttf",
    "Barlow-SemiBold.ttf",
    "Barlow-Bold.ttf",
};

// Families that carry the arrows, triangles and other symbols of our texts and keys, best first:
// the one the product was drawn with where it exists, else what Linux systems have.
const std::array<const char*, 4> kSymbolFamilies { "Segoe UI Symbol", "DejaVu Sans", "Noto Sans Symbols2", "FreeSans" };

// A private-use character no text face maps: what the platform draws for it is the face's
// missing-glyph box.
constexpr juce::juce_wchar kSurelyMissing = 0xe000;

// A framework typeface that is there and has a name: the platform makes an empty-named one from
// bytes it cannot read, and a null one crashes the framework's Font constructor.
bool isUsable (const juce::Typeface::Ptr& typeface)
{
    return typeface != nullptr && typeface->getName().isNotEmpty();
}

// The outline the typeface draws for the character, through its own glyph numbering.
juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    juce::Path outline;
    if (!glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), outline);
    return outline;
}

// Whether the typeface draws characters as something other than its missing-glyph box (a blank,
// which has no outline at all, is no missing glyph either); remembered per character.
class Coverage
{
public:
    explicit Coverage (juce::Typeface& face)
        : typeface (face)
        , missingGlyph (outlineOf (face, kSurelyMissing))
    {
    }

    bool has (juce::juce_wchar c)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        if (const auto found = known.find (c); found != known.end())
            return found->second;
        const bool covered = outlineOf (typeface, c) != missingGlyph;
        known.emplace (c, covered);
        return covered;
    }

private:
    juce::Typeface& typeface;
    const juce::Path missingGlyph;
    std::mutex mutex;
    std::unordered_map<juce::juce_wchar, bool> known;
};

// Our own outlines for the two symbols every menu and slot key needs, in units of the font's
// point size (the baseline at y = 0, up negative): the last resort on a system without a symbol
// face.
struct DrawnGlyph
{
    juce::Path outline;
    float advance = 0.0f;
};

bool drawGlyph (juce::juce_wchar c, DrawnGlyph& glyph)
{
    constexpr juce::juce_wchar kRightArrow = 0x2192;
    constexpr juce::juce_wchar kSmallRightTriangle = 0x25b8;
    if (c == kRightArrow)
    {
        constexpr float kStroke = 0.075f;
        constexpr float kAxis = -0.32f;
        juce::Path line;
        line.startNewSubPath (0.1f, kAxis);
        line.lineTo (0.82f, kAxis);
        line.startNewSubPath (0.58f, kAxis - 0.22f);
        line.lineTo (0.84f, kAxis);
        line.lineTo (0.58f, kAxis + 0.22f);
        juce::PathStrokeType (kStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (glyph.outline, line);
        glyph.advance = 0.94f;
        return true;
    }
    if (c == kSmallRightTriangle)
    {
        glyph.outline.addTriangle (0.12f, -0.56f, 0.12f, -0.1f, 0.52f, -0.33f);
        glyph.advance = 0.64f;
        return true;
    }
    return false;
}

// An embedded face with a second face for the characters it lacks. Glyphs of the embedded face
// keep their numbers and are drawn by it unchanged; borrowed and drawn ones are numbered above
// every character.
class FallbackTypeface final : public juce::Typeface
{
public:
    FallbackTypeface (juce::Typeface::Ptr primaryFace, juce::Typeface::Ptr symbolFace)
        : juce::Typeface (primaryFace->getName(), primaryFace->getStyle())
        , primary (std::move (primaryFace))
        , symbols (std::move (symbolFace))
        , primaryCoverage (*primary)
    {
        if (symbols != nullptr)
        {
            symbolCoverage = std::make_unique<Coverage> (*symbols);
            // Both faces are measured in units of their own height: the symbols are scaled to
            // stand as tall above the baseline as the text does at the same point size.
            symbolScale = primary->getHeightToPointsFactor() / symbols->getHeightToPointsFactor();
        }
    }

    float getAscent() const override { return primary->getAscent(); }
    float getDescent() const override { return primary->getDescent(); }
    float getHeightToPointsFactor() const override { return primary->getHeightToPointsFactor(); }
    bool isHinted() const override { return primary->isHinted(); }

    float getStringWidth (const juce::String& text) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        getGlyphPositions (text, glyphs, offsets);
        return offsets.getLast();
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
    {
        offsets.add (0.0f);
        juce::String run;
        const auto flushRun = [&]
        {
            if (run.isEmpty())
                return;
            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            primary->getGlyphPositions (run, runGlyphs, runOffsets);
            const auto start = offsets.getLast();
            glyphs.addArray (runGlyphs);
            for (int i = 1; i < runOffsets.size(); ++i)
                offsets.add (start + runOffsets[i]);
            run.clear();
        };

        for (auto t = text.getCharPointer(); !t.isEmpty();)
        {
            const auto c = t.getAndAdvance();
            const auto borrowed = borrowedGlyph (c);
            if (borrowed < 0)
            {
                run += c;
                continue;
            }
            flushRun();
            glyphs.add (borrowed);
            offsets.add (offsets.getLast() + advanceOf (borrowed));
        }
        flushRun();
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override
    {
        if (glyph < kSymbolBase)
            return primary->getOutlineForGlyph (glyph, path);

        if (glyph >= kDrawnBase)
        {
            DrawnGlyph drawn;
            if (!drawGlyph ((juce::juce_wchar) (glyph - kDrawnBase), drawn))
                return false;
            // Point-size units to height units.
            path = drawn.outline;
            path.applyTransform (juce::AffineTransform::scale (primary->getHeightToPointsFactor()));
            return true;
        }

        if (symbols == nullptr || !symbols->getOutlineForGlyph (glyph - kSymbolBase, path))
            return false;
        path.applyTransform (juce::AffineTransform::scale (symbolScale));
        return true;
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float height) override
    {
        if (glyph < kSymbolBase)
            return primary->getEdgeTableForGlyph (glyph, transform, height);
        return juce::Typeface::getEdgeTableForGlyph (glyph, transform, height);
    }

private:
    // Above every character code.
    static constexpr int kSymbolBase = 0x01000000;
    static constexpr int kDrawnBase = 0x02000000;

    // The glyph number a character the embedded face lacks is drawn with, or -1 when the
    // embedded face has it (or nothing has it: then the embedded face's box it is).
    int borrowedGlyph (juce::juce_wchar c)
    {
        if (primaryCoverage.has (c))
            return -1;
        if (symbolCoverage != nullptr && symbolCoverage->has (c))
            return kSymbolBase + (int) c;
        DrawnGlyph drawn;
        if (drawGlyph (c, drawn))
            return kDrawnBase + (int) c;
        return -1;
    }

    float advanceOf (int glyph)
    {
        if (glyph >= kDrawnBase)
        {
            DrawnGlyph drawn;
            drawGlyph ((juce::juce_wchar) (glyph - kDrawnBase), drawn);
            return drawn.advance * primary->getHeightToPointsFactor();
        }
        return symbols->getStringWidth (juce::String::charToString ((juce::juce_wchar) (glyph - kSymbolBase))) *
               symbolScale;
    }

    juce::Typeface::Ptr primary;
    juce::Typeface::Ptr symbols;
    Coverage primaryCoverage;
    std::unique_ptr<Coverage> symbolCoverage;
    float symbolScale = 1.0f;
};

bool looksLikeFontFile (const void* data, size_t size)
{
    // The sfnt header: a version tag, the table count, then sixteen bytes per table.
    constexpr size_t kHeaderBytes = 12;
    constexpr size_t kTableRecordBytes = 16;
    if (data == nullptr || size < kHeaderBytes)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto tag = juce::ByteOrder::bigEndianInt (bytes);
    const bool knownTag = tag == 0x00010000 || tag == juce::ByteOrder::bigEndianInt ("true") ||
                          tag == juce::ByteOrder::bigEndianInt ("OTTO");
    const auto tables = (size_t) juce::ByteOrder::bigEndianShort (bytes + 4);
    if (!knownTag || tables == 0 || kHeaderBytes + tables * kTableRecordBytes > size)
        return false;

    for (size_t i = 0; i < tables; ++i)
    {
        const auto* record = bytes + kHeaderBytes + i * kTableRecordBytes;
        const auto offset = (size_t) juce::ByteOrder::bigEndianInt (record + 8);
        const auto length = (size_t) juce::ByteOrder::bigEndianInt (record + 12);
        if (offset > size || length > size - offset)
            return false;
    }
    return true;
}

using Registry = std::array<juce::Typeface::Ptr, kNumFaces>;

const Registry& registry()
{
    static const Registry faces = []
    {
        Registry built;
        for (size_t i = 0; i < built.size(); ++i)
            if (auto face = loadEmbeddedTypeface (kFaceFiles[i]); isUsable (face))
                built[i] = new FallbackTypeface (face, symbolTypeface());
        return built;
    }();
    return faces;
}
} // namespace

juce::Typeface::Ptr typefaceFromFontData (const void* data, size_t size)
{
    // The platform's reader (JUCE 7.0.5 on FreeType) crashes on bytes FreeType cannot open.
    if (!looksLikeFontFile (data, size))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, size);
}

juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName)
{
    for (int i = 0; i < FontData::namedResourceListSize; ++i)
    {
        const auto* resource = FontData::namedResourceList[i];
        const auto* original = FontData::getNamedResourceOriginalFilename (resource);
        if (original == nullptr || fileName != original)
            continue;

        int size = 0;
        const auto* bytes = FontData::getNamedResource (resource, size);
        return size > 0 ? typefaceFromFontData (bytes, (size_t) size) : nullptr;
    }
    return nullptr;
}

bool typefaceCovers (juce::Typeface& typeface, const juce::String& text)
{
    const auto missingGlyph = outlineOf (typeface, kSurelyMissing);
    if (missingGlyph.isEmpty())
        return false;
    for (auto t = text.getCharPointer(); !t.isEmpty();)
        if (const auto c = t.getAndAdvance();
            !juce::CharacterFunctions::isWhitespace (c) && outlineOf (typeface, c) == missingGlyph)
            return false;
    return true;
}

juce::Typeface::Ptr symbolTypeface()
{
    static const juce::Typeface::Ptr face = []() -> juce::Typeface::Ptr
    {
        for (const auto* family : kSymbolFamilies)
        {
            auto candidate = juce::Typeface::createSystemTypefaceFor (juce::Font (family, 10.0f, juce::Font::plain));
            // The platform hands out some other family, or an empty face, for one it lacks.
            if (isUsable (candidate) && candidate->getName() == family)
                return candidate;
        }
        return nullptr;
    }();
    return face;
}

juce::Typeface::Ptr uiTypeface (FontFace face)
{
    return registry()[(size_t) face];
}

juce::Font uiFont (FontFace face, float size, float tracking)
{
    return fontFor (uiTypeface (face), size, tracking);
}

juce::Font fontFor (const juce::Typeface::Ptr& typeface, float size, float tracking)
{
    if (!isUsable (typeface))
        return juce::Font().withPointHeight (size);

    auto font = juce::Font (typeface).withPointHeight (size);
    // The framework adds the kerning factor times the font height after each glyph; tracking is
    // in ems of the point size.
    if (tracking != 0.0f)
        font.setExtraKerningFactor (size * tracking / font.getHeight());
    return font;
}
} // namespace vesk
