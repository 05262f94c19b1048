/*
 * Lays out and paints the about card and runs its three keys. refresh rebuilds the fact rows from
 * the info record, the update state and any reply to a check started here, then calls resized and
 * repaint. resized places the keys below the rows, and paint draws the left panel, the rows and
 * the foot. rowsTop serves both resized and paintRows, so the keys always sit directly under the
 * last row. startCheck raises the checking flag before calling out, and the reply callback lowers
 * it again.
 */
#include "editor/AboutCard.h"

#include "style/GlassDrawing.h"
#include "style/GlassSettings.h"
#include "style/SystemOpen.h"
#include "style/Typefaces.h"

#include <cmath>

namespace vesk
{
namespace
{
// The left panel is as wide as the left column; the right column starts 40 px after it and ends
// 36 px before the card's right edge.
constexpr float kPanelWidth = 340.0f;
// 340 px of panel plus the 40 px gap; 416 below is this plus the 36 px right margin.
constexpr float kColumnLeft = 380.0f;
constexpr int kColumnInset = 416; // the card's width minus this is the right column's width
constexpr float kCorner = 16.0f;  // the glass card's own corner

constexpr int kRowHeight = 36;
constexpr int kRowsTopMin = 52;
// The rows, keys and foot are centred as one block: 52 px above the rows and 166 below them for
// the keys and the foot.
constexpr int kBlockExtra = 218;
constexpr float kLabelShare = 0.34f; // of the right column
constexpr float kValueMinScale = 0.9f;

constexpr int kKeysGap = 28; // from the last row to the keys
constexpr int kKeyHeight = 36;
constexpr int kKeyPadding = 40; // added to the caption's width
constexpr int kKeySpacing = 10;
constexpr float kKeyTextHeight = 14.0f;

constexpr int kFootHeight = 84; // the credit lines start this far above the bottom
constexpr float kFootRuleGap = 12.0f;
constexpr float kCreditLineHeight = 18.0f;
constexpr float kLogoHeight = 22.0f;
constexpr float kLogoTop = 16.0f; // below the first credit line's top
constexpr float kLogoOpacity = 0.85f;
constexpr float kLogoGap = 20.0f; // between the credit lines and the logo

// Appended to the version, behind the separator, in the first row.
const juce::String kVersionSuffix { "64-bit" };

juce::String separator()
{
    return juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
}

juce::Font keyFont()
{
    return uiFont (2, kKeyTextHeight, 0.08f);
}

// The address a site URL shows to people: no scheme and no trailing slash.
juce::String webAddress (const juce::String& url)
{
    auto address = url.contains ("://") ? url.fromFirstOccurrenceOf ("://", false, false) : url;
    while (address.endsWithChar ('/'))
        address = address.dropLastCharacters (1);
    return address;
}

} // namespace

AboutCard::Key::Key (const juce::String& caption, const juce::Colour* accentColour)
    : juce::Button (caption)
    , accent (accentColour)
{
}

void AboutCard::Key::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // One pixel inside the bounds, so that the outline's antialiasing stays within them.
    const juce::Rectangle<float> area (1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2),
                                       (float) juce::jmax (0, getHeight() - 2));
    // A key with no accent uses the plain glass overload. A key with an accent reads the colour
    // through its pointer at each paint, so a later change to info.accent shows on the next
    // repaint.
    if (accent == nullptr)
    {
        drawGlassButton (g, area, getButtonText(), highlighted, down, isEnabled(), false, false, kKeyTextHeight);
        return;
    }
    drawGlassButton (g, area, getButtonText(), highlighted, down, isEnabled(), *accent, kKeyTextHeight);
}

// The keys are declared after info, so info is already moved in when checkKey takes the address of
// its accent and siteKey reads its site URL.
AboutCard::AboutCard (AboutInfo record)
    : info (std::move (record))
    , checkKey ("CHECK FOR UPDATES", &info.accent)
    , manualKey ("MANUAL", nullptr)
    , siteKey (webAddress (info.siteUrl).toUpperCase(), nullptr)
{
    checkKey.setTooltip ("Look for a newer version now");
    manualKey.setTooltip ("Open the user manual");
    siteKey.setTooltip ("Open " + webAddress (info.siteUrl) + " in your browser");

    // The lambdas capture this, which holds because the keys are members and are destroyed with
    // the card.
    checkKey.onClick = [this] { startCheck(); };
    manualKey.onClick = [this] { openManual(); };
    siteKey.onClick = [this] { openInSystem (info.siteUrl); };

    addAndMakeVisible (checkKey);
    addAndMakeVisible (manualKey);
    addAndMakeVisible (siteKey);
    // Builds the first rows and places the keys, so the card is complete before it is first shown.
    refresh();
}

void AboutCard::refresh()
{
    // An empty updateInfo function gives state 0, and the row then falls back to the last reply or
    // "Not checked".
    update = info.updateInfo ? info.updateInfo() : AboutUpdate {};
    rows.clear();

    auto version = info.version;
    // The build number is added only when it is above 0.
    if (info.build > 0)
        version << " (build " << info.build << ")";
    rows.push_back ({ "Version", version + separator() + kVersionSuffix, false });

    // A running check overrides the stored state. The reply text is shown only when the state is
    // 0, so a checker state from elsewhere takes precedence over it.
    if (checking)
        rows.push_back ({ "Updates", "Checking...", false });
    else if (update.state == 2)
        rows.push_back ({ "Updates", "Version " + update.latest + " available", true });
    else if (update.state == 1)
        rows.push_back ({ "Updates", "Up to date", false });
    else if (update.state == 3)
        rows.push_back ({ "Updates", "Could not check", false });
    else
        rows.push_back ({ "Updates", reply.isNotEmpty() ? reply : juce::String ("Not checked"), false });

    checkKey.setEnabled (!checking);
    resized();
    repaint();
}

void AboutCard::startCheck()
{
    // Nothing happens without a check function or while a check is running, so repeated clicks
    // cannot start overlapping checks.
    if (!info.checkForUpdates || checking)
        return;
    // The flag is raised and the reply cleared before the call. A callback that answers
    // synchronously then lowers the flag after it was raised, instead of being overwritten by it.
    checking = true;
    reply.clear();
    refresh();
    // The reply may come after the overlay has closed and taken the card with it.
    info.checkForUpdates (
        [card = juce::Component::SafePointer<AboutCard> (this)] (const juce::String& text)
        {
            if (card == nullptr)
                return;
            card->checking = false;
            card->reply = text;
            card->refresh();
        });
}

void AboutCard::openManual()
{
    // A bound open-manual function comes first, then the URL; with neither, the key does nothing.
    if (info.openManual)
        info.openManual();
    else if (info.manualUrl.isNotEmpty())
        openInSystem (info.manualUrl);
}

int AboutCard::rowsTop (int height, int rowCount)
{
    // Integer division truncates toward zero, for odd and negative remainders alike.
    return juce::jmax (kRowsTopMin, kRowsTopMin + (height - kRowHeight * rowCount - kBlockExtra) / 2);
}

void AboutCard::resized()
{
    const auto rowCount = (int) rows.size();
    // Below the last row plus the 28 px gap. With the example above: 117 + 72 + 28 = 217.
    const auto y = rowsTop (getHeight(), rowCount) + kRowHeight * rowCount + kKeysGap;
    auto x = (int) kColumnLeft;
    for (auto* key : { &checkKey, &manualKey, &siteKey })
    {
        // Each key is as wide as its caption in the key font, rounded up, plus 40 px. The keys run
        // left to right from the column's edge with 10 px between them.
        const auto width = (int) std::ceil (keyFont().getStringWidthFloat (key->getButtonText())) + kKeyPadding;
        key->setBounds (x, y, width, kKeyHeight);
        x += width + kKeySpacing;
    }
}

void AboutCard::paint (juce::Graphics& g)
{
    // At the designed width of 960 this gives 544 px; a card narrower than 416 px gets 0.
    const auto columnWidth = (float) juce::jmax (0, getWidth() - kColumnInset);
    paintLeftPanel (g);
    paintRows (g, columnWidth);
    paintFoot (g, columnWidth);
}

void AboutCard::paintLeftPanel (juce::Graphics& g)
{
    const auto height = (float) getHeight();
    const juce::Rectangle<float> panel (0.0f, 0.0f, kPanelWidth, height);
    {
        // The saved state ends with this block, so the rounded clip applies only to the panel
        // fills and not to the monogram and text.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path card;
        // The clip is the whole card's rounded outline, so the panel's left corners follow the
        // card's 16 px corner.
        card.addRoundedRectangle (0.0f, 0.0f, (float) getWidth(), height, kCorner);
        g.reduceClipRegion (card);

        g.setGradientFill (juce::ColourGradient (palette::warm2.withAlpha ((juce::uint8) 0xeb), 0.0f, 0.0f,
                                                 palette::warm0.withAlpha ((juce::uint8) 0x8c), kPanelWidth, height,
                                                 false));
        g.fillRect (panel);
        // A faint sheen that fades to transparent at half the height, drawn over the diagonal
        // fill.
        g.setGradientFill (juce::ColourGradient::vertical (palette::paper.withAlpha ((juce::uint8) 0x0f), 0.0f,
                                                           palette::paper.withAlpha ((juce::uint8) 0), height / 2.0f));
        g.fillRect (panel);
        g.setColour (palette::paper.withAlpha ((juce::uint8) 0x1a));
        // A one-pixel divider along the panel's right edge.
        g.fillRect (juce::Rectangle<float> (kPanelWidth - 1.0f, 0.0f, 1.0f, height));
    }

    // Monogram, wordmark and tagline stacked about the card's middle.
    const auto centre = height / 2.0f;
    // Without a monogram the wordmark sits at centre - 38. With one, the monogram fills centre -
    // 115 to centre + 13 and the wordmark moves below it. The tagline always sits 56 px under the
    // wordmark's top.
    auto y = centre - 38.0f;
    if (info.monogram != nullptr)
    {
        info.monogram->drawWithin (g, { 36.0f, centre - 115.0f, 268.0f, 128.0f }, juce::RectanglePlacement::centred,
                                   1.0f);
        y = centre + 39.0f;
    }

    const juce::Rectangle<float> wordmarkArea (36.0f, y, 268.0f, 40.0f);
    if (info.wordmark != nullptr)
    {
        info.wordmark->drawWithin (g, wordmarkArea, juce::RectanglePlacement::centred, 1.0f);
    }
    else
    {
        g.setFont (uiFont (3, 40.0f, 0.06f));
        g.setColour (palette::warmCream);
        g.drawText (info.productName, wordmarkArea, juce::Justification::centred, false);
    }

    g.setFont (uiFont (1, 15.0f, 0.16f));
    g.setColour (palette::warm7);
    g.drawText (info.tagline, juce::Rectangle<float> (12.0f, y + 56.0f, 316.0f, 20.0f), juce::Justification::centred,
                false);
}

void AboutCard::paintRows (juce::Graphics& g, float columnWidth)
{
    // At a column width of 544 the label takes 184.96 px and the value gets the rest.
    const auto labelWidth = kLabelShare * columnWidth;
    const auto rowHeight = (float) kRowHeight;
    auto y = (float) rowsTop (getHeight(), (int) rows.size());
    for (const auto& row : rows)
    {
        g.setFont (uiFont (1, 15.0f, 0.04f));
        g.setColour (palette::warm6);
        g.drawText (row.label, juce::Rectangle<float> (kColumnLeft, y, labelWidth, rowHeight),
                    juce::Justification::centredLeft, true);

        g.setFont (uiFont (1, 16.0f, 0.03f));
        g.setColour (row.highlight ? palette::gold : palette::warmCream);
        // Values are kept to one line and may be squeezed to 0.9 of their width before they are
        // cut short.
        g.drawFittedText (row.value,
                          { juce::roundToInt (kColumnLeft + labelWidth), juce::roundToInt (y),
                            juce::roundToInt (columnWidth - labelWidth), kRowHeight },
                          juce::Justification::centredLeft, 1, kValueMinScale);

        // The rule is drawn after y advances, so it lies along the bottom pixel of each row.
        y += rowHeight;
        g.setColour (palette::paper.withAlpha ((juce::uint8) 0x17));
        g.fillRect (juce::Rectangle<float> (kColumnLeft, y - 1.0f, columnWidth, 1.0f));
    }
}

void AboutCard::paintFoot (juce::Graphics& g, float columnWidth)
{
    // For a 420 px card the credit lines start at 336 and the rule lies at 324.
    const auto foot = (float) (getHeight() - kFootHeight);
    g.setColour (palette::paper.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (juce::Rectangle<float> (kColumnLeft, foot - kFootRuleGap, columnWidth, 1.0f));

    auto logoWidth = 0.0f;
    if (info.makerLogo != nullptr)
    {
        const auto bounds = info.makerLogo->getDrawableBounds();
        // The logo is 22 px high with its width kept in proportion. A drawable with no height gets
        // width 0 and takes no room from the lines.
        logoWidth = bounds.getHeight() > 0.0f ? kLogoHeight * bounds.getWidth() / bounds.getHeight() : 0.0f;
        info.makerLogo->drawWithin (g,
                                    { kColumnLeft + columnWidth - logoWidth, foot + kLogoTop, logoWidth, kLogoHeight },
                                    juce::RectanglePlacement::centred, kLogoOpacity);
    }

    // A copy with the trademark appended and empty strings removed, so a missing line leaves no
    // gap.
    auto lines = info.creditLines;
    lines.add (info.trademarkLine);
    lines.removeEmptyStrings();

    g.setFont (uiFont (1, 13.0f, 0.03f));
    // The lines stop 20 px short of the logo and are clipped, never drawn over it.
    const auto lineWidth = juce::jmax (0.0f, columnWidth - logoWidth - kLogoGap);
    for (int i = 0; i < lines.size(); ++i)
    {
        g.setColour (i == 0 ? palette::warm7 : palette::warm6);
        g.drawText (
            lines[i],
            juce::Rectangle<float> (kColumnLeft, foot + kCreditLineHeight * (float) i, lineWidth, kCreditLineHeight),
            juce::Justification::centredLeft, true);
    }
}
} // namespace vesk
