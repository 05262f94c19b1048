// The browser's construction, layout and drawing. It is laid out for a card of 1560 x 560 that
// the editor scales down; every position is in those pixels.

#include "browser/PresetBrowser.h"

#include "style/GlassDrawing.h"
#include "style/GlassSettings.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

namespace vesk
{
namespace
{
// Reads the bytes as UTF-8. The literals below carry multi-byte characters as escapes, which the
// plain const char* constructor would not take as UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The card's frame: margins, and the band above the list that holds the title and the search.
constexpr float kMargin = 28.0f;
// The top of both the section column and the list. The header takes the first 32 pixels, so rows
// start at 108 + 32 = 140 (kRowTop).
constexpr float kListTop = 108.0f;
constexpr float kBottomReserve = 72.0f; // the footer under the list
constexpr float kHeaderHeight = 32.0f;  // column titles and their rule

// Sections on the left.
constexpr float kSectionWidth = 210.0f;
// Sections step by 31 but are 29 tall, which leaves a 2-pixel gap between highlights.
constexpr float kSectionHeight = 29.0f;
constexpr float kSectionPitch = 31.0f;

// The table of rows.
constexpr float kListLeft = 262.0f;
constexpr float kRowTop = 140.0f;
// Rows step by 40 but are 38 tall, so rowAt finds no row in the 2-pixel gap.
constexpr float kRowHeight = 38.0f;
constexpr float kRowPitch = 40.0f;
constexpr float kStarWidth = 34.0f;
constexpr float kScrollGutter = 10.0f; // between the rows and the list's right edge
constexpr float kColumnInset = 4.0f;   // name column's gap before the next column

// Column fractions of the width after the star, with and without the chip column.
constexpr float kNameFraction = 0.34f;
// With the chip column, name, category and chip take 0.34 + 0.18 + 0.14 = 0.66, and SETTINGS gets
// the remaining 0.34. Without it, SETTINGS starts at 0.40 + 0.20 = 0.60.
constexpr float kCategoryFraction = 0.18f;
constexpr float kChipFraction = 0.14f;
constexpr float kWideNameFraction = 0.40f;
constexpr float kWideCategoryFraction = 0.20f;

constexpr float kCorner = 6.0f;
constexpr float kFooterWidth = 520.0f; // the footer text's widest

// Compared with currentSection to choose the hint for an empty list, so they must match the
// section names exactly.
const juce::String kFavouritesSection { "Favourites" };
const juce::String kUserSection { "User" };
const juce::String kRecentSection { "Recent" };

struct Columns
{
    // Fractions of the row width after the star cell, not pixels.
    float name, category, chip;
};

Columns columnsFor (bool withChip)
{
    return withChip ? Columns { kNameFraction, kCategoryFraction, kChipFraction }
                    : Columns { kWideNameFraction, kWideCategoryFraction, 0.0f };
}

void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float corner = kCorner)
{
    g.setColour (colour);
    g.fillRoundedRectangle (area, corner);
}

// Sets font and colour on every call, so no drawing state carries over from one text to the next.
void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, const juce::Font& font,
           juce::Colour colour, juce::Justification justification, bool ellipsis)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (s, area, justification, ellipsis);
}

// A description as its tooltip shows it: its first few lines, and no more characters than a few
// lines of the tooltip hold. A description from a file may run to thousands of lines, and the
// tooltip would be as tall as the screen. The framework wraps a tooltip's lines at white space
// alone, and no wider than 400 pixels, so a run without any (a link, a line of dashes) starts a
// new line after as many of the widest characters as fit in that: the tooltip would otherwise be
// as wide as its longest run, the editor's width and more.
juce::String tooltipOf (const juce::String& description)
{
    // Lines kept, characters kept in total, and non-blank characters allowed before a forced
    // break.
    constexpr int kMaxLines = 6;
    constexpr int kMaxChars = 480;
    constexpr int kMaxRunChars = 30;
    const auto ellipsis = utf8 ("\xe2\x80\xa6");

    juce::StringArray lines;
    // Refuses the seventh piece and returns false, which tells the caller that the text was cut
    // there.
    const auto add = [&lines] (juce::CharPointer_UTF8 start, juce::CharPointer_UTF8 end)
    {
        if (lines.size() == kMaxLines)
            return false;
        lines.add (juce::String (start, end));
        return true;
    };
    bool cut = false;
    for (const auto& line : juce::StringArray::fromLines (description))
    {
        auto start = line.getCharPointer();
        // Counts the consecutive non-whitespace characters up to and including the one just read.
        int run = 0;
        for (auto p = start; !cut;)
        {
            // At the end of a line the rest is kept, so a blank line still takes one of the six.
            if (p.isEmpty())
            {
                cut = !add (start, p);
                break;
            }
            // Marks where the character about to be read starts, so a forced break can end the
            // piece just before it.
            const auto here = p;
            run = juce::CharacterFunctions::isWhitespace (p.getAndAdvance()) ? 0 : run + 1;
            // A 70-character link gives pieces of 30, 30 and 10. The 31st character starts the new
            // piece with run 1, because it has already been read.
            if (run > kMaxRunChars)
            {
                cut = !add (start, here);
                start = here;
                run = 1;
            }
        }
        // After a refused piece, later lines are skipped as well.
        if (cut)
            break;
    }

    auto shown = lines.joinIntoString ("\n");
    // Over 480 characters, it keeps 479 and adds the ellipsis, so the result never passes 480.
    if (shown.length() > kMaxChars)
        return shown.substring (0, kMaxChars - 1).trimEnd() + ellipsis;
    // Cut by the line limit alone, it still ends in an ellipsis to show there was more.
    return cut ? shown.trimEnd() + ellipsis : shown;
}
} // namespace

PresetBrowser::PresetBrowser (Callbacks callbacksToUse)
    : callbacks (std::move (callbacksToUse))
{
    constexpr juce::uint8 kPlaceholderAlpha = 191;
    const auto placeholder = "Search presets, tags, descriptions...";
    styleField (searchField, placeholder, true);
    searchField.setFont (uiFont (1, 17.0f, 0.02f));
    // setFont only applies to text typed afterwards, so the text already in the field is given the
    // font too.
    searchField.applyFontToAllText (searchField.getFont());
    searchField.setTextToShowWhenEmpty (placeholder, palette::warm7.withAlpha (kPlaceholderAlpha));
    // Text changes reach the browser through this listener. The destructor removes it.
    searchField.addListener (this);
    addAndMakeVisible (searchField);

    // With both sources shown, a click hides factory. With factory alone, a click leaves it on.
    // Together with the user button's rule, this keeps at least one source shown. The scroll goes
    // back to the top because the rows change.
    factoryButton.onClick = [this]
    {
        showFactory = !(showFactory && showUser);
        scroll = 0;
        updateButtons();
    };
    userButton.onClick = [this]
    {
        showUser = !(showUser && showFactory);
        scroll = 0;
        updateButtons();
    };
    deleteButton.onClick = [this]
    {
        // Only user rows can be deleted; factory rows are left alone.
        if (const auto row = selectedItem(); row.has_value() && row->user)
            remove (*row);
    };
    saveAsButton.onClick = [this]
    {
        if (callbacks.saveAs)
            callbacks.saveAs();
    };
    loadButton.onClick = [this]
    {
        // LOAD closes whatever KEEP OPEN says: it is the way to pick a preset and leave.
        loadSelected();
        close();
    };
    keepOpenButton.onClick = [this]
    {
        // Reads the state back through the callback rather than assuming the toggle took, so the
        // button lights as the owner holds it. With no getter it reads as off.
        const auto keptOpen = [this] { return callbacks.keepOpen && callbacks.keepOpen(); };
        if (callbacks.setKeepOpen)
            callbacks.setKeepOpen (!keptOpen());
        keepOpenButton.lit = keptOpen();
        keepOpenButton.repaint();
    };
    loadButton.accent = true;
    keepOpenButton.lit = callbacks.keepOpen && callbacks.keepOpen();

    keepOpenButton.setTooltip (utf8 ("KEEP OPEN \xc2\xb7 On: a click loads the preset and the list stays open, the "
                                     "arrow keys load as you go. Off: a click loads it and closes the list."));
    factoryButton.setTooltip (utf8 ("FACTORY \xc2\xb7 Show the factory presets."));
    userButton.setTooltip (utf8 ("USER \xc2\xb7 Show your own presets."));
    saveAsButton.setTooltip (utf8 ("SAVE AS \xc2\xb7 Save the current settings as a new user preset."));
    loadButton.setTooltip (utf8 ("LOAD \xc2\xb7 Load the selected preset and close the list."));
    // DELETE's tooltip follows the trash: refresh sets it.

    for (auto* button : { &factoryButton, &userButton, &deleteButton, &saveAsButton, &loadButton })
        addAndMakeVisible (button);
    // Added hidden and shown only when the owner can change the setting.
    addChildComponent (keepOpenButton);
    keepOpenButton.setVisible (callbacks.setKeepOpen != nullptr);

    // Lets the browser itself take key presses rather than only its search field.
    setWantsKeyboardFocus (true);
    // Starts on the current preset's key. The first layout scrolls to it and paintRows highlights
    // it.
    selectedKey = callbacks.currentKey ? callbacks.currentKey() : juce::String();
    // Runs the same refresh that a change broadcast triggers, so the first state matches any later
    // one.
    refresh();
}

PresetBrowser::~PresetBrowser()
{
    // Detaches from the broadcaster and the field, so neither calls into a browser that is gone.
    if (refreshSource != nullptr)
        refreshSource->removeChangeListener (this);
    searchField.removeListener (this);
}

// Listens to one source at a time. The old one is dropped first, and passing the same source twice
// does not register it twice.
void PresetBrowser::refreshOn (juce::ChangeBroadcaster& source)
{
    if (refreshSource != nullptr)
        refreshSource->removeChangeListener (this);
    refreshSource = &source;
    source.addChangeListener (this);
}

void PresetBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

int PresetBrowser::rowsVisible() const
{
    // At 560 tall: (560 - 108 - 72 - 32) / 40 = 8.7, so 8 rows. A height too small for a row still
    // reports 1.
    const auto fit = ((float) getHeight() - kListTop - kBottomReserve - kHeaderHeight) / kRowPitch;
    return juce::jmax (1, (int) fit);
}

juce::Rectangle<float> PresetBrowser::sectionRowBounds (int index)
{
    return { kMargin, kListTop + kSectionPitch * (float) index, kSectionWidth, kSectionHeight };
}

juce::Rectangle<float> PresetBrowser::listBounds() const
{
    // At 1560 x 560: x 262, width 1560 - 262 - 28 = 1270, height 560 - 108 - 72 = 380.
    return { kListLeft, kListTop, (float) getWidth() - kListLeft - kMargin,
             (float) getHeight() - kListTop - kBottomReserve };
}

// shownRow is the position on screen, not the index into the visible list; callers add scroll.
// Width at card size is 1270 - 10 = 1260.
juce::Rectangle<float> PresetBrowser::rowBounds (int shownRow) const
{
    return { kListLeft, kRowTop + kRowPitch * (float) shownRow, listBounds().getWidth() - kScrollGutter, kRowHeight };
}

juce::Rectangle<float> PresetBrowser::starCell (int shownRow) const
{
    const auto row = rowBounds (shownRow);
    return row.withWidth (juce::jmin (row.getWidth(), kStarWidth));
}

bool PresetBrowser::hasChipColumn() const
{
    // The chip column exists only when the owner gives it a title.
    return callbacks.chipTitle.isNotEmpty();
}

// The basis is the row width less the star cell (1226 at card size). Category with chip: x = 262 +
// 34 + 1226 × 0.34 ≈ 712.8, width ≈ 220.7. y is the first row's; callers move it with withY.
juce::Rectangle<float> PresetBrowser::columnBounds (float start, float fraction) const
{
    const auto basis = rowBounds (0).getWidth() - kStarWidth;
    return { kListLeft + kStarWidth + basis * start, kRowTop, juce::jmax (0.0f, basis * fraction), kRowHeight };
}

// Hit-tests only the rows on screen, on half-open bounds. It returns an index into the visible
// list, or -1.
int PresetBrowser::rowAt (juce::Point<float> point) const
{
    const auto visibleCount = (int) visibleItems().size();
    for (int n = 0; n < rowsVisible() && scroll + n < visibleCount; ++n)
    {
        const auto row = rowBounds (n);
        if (point.x >= row.getX() && point.y >= row.getY() && point.x < row.getRight() && point.y < row.getBottom())
            return scroll + n;
    }
    return -1;
}

int PresetBrowser::lastScroll (int visibleRows) const
{
    // With 20 visible rows and 8 that fit, the list scrolls to 12 at most. With fewer rows than
    // fit, it scrolls to 0.
    return juce::jmax (0, visibleRows - rowsVisible());
}

void PresetBrowser::clampScroll (int visibleRows)
{
    scroll = juce::jlimit (0, lastScroll (visibleRows), scroll);
}

void PresetBrowser::updateButtons()
{
    const auto row = selectedItem();
    factoryButton.lit = showFactory;
    userButton.lit = showUser;
    // DELETE needs a user row, and LOAD needs any selection.
    deleteButton.setEnabled (row.has_value() && row->user);
    loadButton.setEnabled (row.has_value());
    factoryButton.repaint();
    userButton.repaint();
    repaint();
}

void PresetBrowser::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The top buttons are placed from the right edge. The search field ends 16 pixels before
    // FACTORY: at 1560 wide, user at 1440, factory at 1340, and the field runs from 28 to 1324.
    userButton.setBounds (w - 120, 58, 92, 34);
    factoryButton.setBounds (userButton.getX() - 100, 58, 92, 34);
    searchField.setBounds (28, 58, factoryButton.getX() - 44, 34);

    // The footer buttons are chained leftwards with 10-pixel gaps: LOAD 1422, SAVE AS 1288, DELETE
    // 1178, KEEP OPEN 1044 at card width.
    const auto bottom = h - 50;
    loadButton.setBounds (w - 138, bottom, 110, 36);
    saveAsButton.setBounds (loadButton.getX() - 134, bottom, 124, 36);
    deleteButton.setBounds (saveAsButton.getX() - 110, bottom, 100, 36);
    keepOpenButton.setBounds (deleteButton.getX() - 134, bottom, 124, 36);

    const auto visible = visibleItems();
    // Scrolls to the selection once, at the first layout with a real height, since the clamp below
    // depends on how many rows fit. Later resizes keep the user's scroll.
    if (!firstLayoutDone && h > 0)
    {
        firstLayoutDone = true;
        // The current preset shows as the third row, with two of its neighbours above it.
        constexpr int kRowsAboveSelection = 2;
        // There is no break, so if a key appeared twice the last match would win. A selection at
        // index 0 or 1 gives a negative scroll that the clamp lifts to 0.
        for (size_t i = 0; i < visible.size(); ++i)
            if (visible[i].key() == selectedKey)
                scroll = (int) i - kRowsAboveSelection;
    }
    // Clamped at every layout, since a taller size fits more rows and lowers the last scroll.
    clampScroll ((int) visible.size());
}

juce::String PresetBrowser::getTooltip()
{
    if (hoverRow < 0)
        return {};
    const auto visible = visibleItems();
    // hoverRow is a screen position, so scroll is added. Past the end of the list the tooltip is
    // empty.
    const auto index = (size_t) (hoverRow + scroll);
    return index < visible.size() ? tooltipOf (visible[index].description) : juce::String();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The list's own pane inside the glass card.
    constexpr float kPaneTop = 98.0f;
    constexpr float kPaneCorner = 8.0f;
    constexpr float kSheenDepth = 120.0f;
    // The pane runs from 18 to w - 18 and from 98 to h - 70. The sheen fades out over its top 120
    // pixels.
    fillRounded (g, { 18.0f, kPaneTop, w - 36.0f, h - 168.0f }, palette::warm0.withAlpha (0.76f), kPaneCorner);
    g.setGradientFill (juce::ColourGradient (palette::paper.withAlpha (0.04f), 0.0f, kPaneTop,
                                             palette::paper.withAlpha (0.0f), 0.0f, kPaneTop + kSheenDepth, false));
    g.fillRoundedRectangle ({ 18.0f, kPaneTop, w - 36.0f, h - 168.0f }, kPaneCorner);
    g.setColour (palette::paper.withAlpha (0.08f));
    // Half-pixel offsets put the 1-pixel outline on pixel centres.
    g.drawRoundedRectangle (18.5f, kPaneTop + 0.5f, juce::jmax (0.0f, w - 37.0f), juce::jmax (0.0f, h - 169.0f),
                            kPaneCorner, 1.0f);
    g.setColour (palette::paper.withAlpha (0.1f));
    g.fillRect (juce::Rectangle<float> (26.0f, kPaneTop + 0.5f, w - 52.0f, 1.0f));

    text (g, "PRESETS", { kMargin, 22.0f, 300.0f, 22.0f }, uiFont (2, 16.0f, 0.3f), palette::warm7,
          juce::Justification::centredLeft, false);

    // The search well with its magnifier in the field's left indent.
    const auto field = searchField.getBounds().toFloat();
    // Placed from the field's current bounds, so the well follows resized.
    drawWell (g, field);
    const auto cx = field.getX() + 17.0f;
    const auto cy = field.getY() + field.getHeight() / 2.0f - 1.0f;
    g.setColour (palette::warm6);
    g.drawEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 1.6f);
    // 4.3 × √2 ≈ 6.1, about the circle's 6-pixel radius, so the handle leaves the rim on the
    // diagonal.
    g.drawLine (cx + 4.3f, cy + 4.3f, cx + 8.5f, cy + 8.5f, 1.8f);

    paintSections (g);

    g.setColour (palette::paper.withAlpha (0.08f));
    // Divider at x 250, between the sections (ending at 28 + 210 = 238) and the list at 262.
    g.fillRect (juce::Rectangle<float> (250.0f, kListTop, 1.0f, h - 180.0f));

    paintHeader (g);
    paintRows (g, visibleItems());
    paintFooter (g);
}

void PresetBrowser::paintSections (juce::Graphics& g)
{
    for (int i = 0; i < sections.size(); ++i)
    {
        const auto area = sectionRowBounds (i);
        // The current section's stronger fill takes precedence over hover.
        const bool current = sections[i] == currentSection;
        if (current)
            fillRounded (g, area, palette::paper.withAlpha (0.14f));
        else if (i == hoverSection)
            fillRounded (g, area, palette::paper.withAlpha (0.08f));

        constexpr float kNameIndent = 12.0f;
        constexpr float kCountInset = 12.0f;
        text (g, sections[i], area.withTrimmedLeft (kNameIndent), uiFont (1, 18.0f, 0.03f),
              current ? palette::warmCream : palette::warmCream.withAlpha (0.92f), juce::Justification::centredLeft,
              false);
        text (g, juce::String (sectionCount (sections[i])), area.withTrimmedRight (kCountInset),
              uiFont (1, 16.0f, 0.0f), palette::warm7.withAlpha (0.8f), juce::Justification::centredRight, false);
    }
}

void PresetBrowser::paintHeader (juce::Graphics& g)
{
    const auto columns = columnsFor (hasChipColumn());
    const auto basis = rowBounds (0).getWidth() - kStarWidth;
    const auto font = uiFont (2, 14.0f, 0.2f);
    const auto colour = palette::warm7.withAlpha (0.85f);
    constexpr float kHeaderTitleHeight = 26.0f;
    const auto headerOf = [&] (juce::Rectangle<float> column)
    { return column.withY (kListTop).withHeight (kHeaderTitleHeight); };
    const auto left = juce::Justification::centredLeft;

    // Starts after the star cell plus the inset, and its width loses the same inset. Its right
    // edge is the category column's start.
    const auto nameX = kListLeft + kStarWidth + kColumnInset;
    text (g, "NAME", { nameX, kListTop, juce::jmax (0.0f, basis * columns.name - kColumnInset), kHeaderTitleHeight },
          font, colour, left, false);
    text (g, "CATEGORY", headerOf (columnBounds (columns.name, columns.category)), font, colour, left, false);
    const auto chipStart = columns.name + columns.category;
    if (hasChipColumn())
        text (g, callbacks.chipTitle, headerOf (columnBounds (chipStart, columns.chip)), font, colour, left, false);
    const auto settingsStart = chipStart + columns.chip;
    text (g, "SETTINGS", headerOf (columnBounds (settingsStart, 1.0f - settingsStart)), font, colour, left, false);

    g.setColour (palette::paper.withAlpha (0.08f));
    // The rule at 136 lies between the header titles (108 to 134) and the first row at 140.
    g.fillRect (juce::Rectangle<float> (kListLeft, 136.0f, rowBounds (0).getWidth(), 1.0f));
}

void PresetBrowser::paintRows (juce::Graphics& g, const std::vector<Item>& visible)
{
    const auto columns = columnsFor (hasChipColumn());
    const auto basis = rowBounds (0).getWidth() - kStarWidth;
    const auto chipStart = columns.name + columns.category;
    const auto settingsStart = chipStart + columns.chip;
    const auto left = juce::Justification::centredLeft;
    const auto count = (int) visible.size();

    // Stops at whichever ends first, the rows that fit or the rows left after scroll.
    for (int n = 0; n < rowsVisible() && scroll + n < count; ++n)
    {
        const auto& row = visible[(size_t) (scroll + n)];
        const auto area = rowBounds (n);
        const auto y = area.getY();
        const auto onRow = [y] (juce::Rectangle<float> column) { return column.withY (y); };

        // Matched by key, not by position, so the highlight follows the preset through filtering
        // and scrolling. It takes precedence over hover.
        if (row.key() == selectedKey)
        {
            fillRounded (g, area, accentColour().withAlpha (0.3f));
            g.setColour (accentColour().withAlpha (0.85f));
            g.drawRoundedRectangle (kListLeft + 0.5f, y + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                                    kRowHeight - 1.0f, kCorner, 1.0f);
        }
        else if (n == hoverRow)
        {
            fillRounded (g, area, palette::paper.withAlpha (0.09f));
        }

        const bool favourite = favourites.contains (row.key());
        text (g, favourite ? utf8 ("\xe2\x98\x85") : utf8 ("\xe2\x98\x86"), starCell (n), uiFont (2, 19.0f, 0.0f),
              favourite ? palette::amber : palette::warm6.withAlpha (0.8f), juce::Justification::centred, false);

        // Hidden rows draw their name at half alpha.
        constexpr juce::uint8 kHiddenAlpha = 128;
        text (g, row.id,
              { kListLeft + kStarWidth + kColumnInset, y, juce::jmax (0.0f, basis * columns.name - kColumnInset),
                kRowHeight },
              uiFont (1, 19.0f, 0.02f), row.hidden ? palette::warmCream.withAlpha (kHiddenAlpha) : palette::warmCream,
              left, true);
        text (g, row.category, onRow (columnBounds (columns.name, columns.category)), uiFont (1, 17.0f, 0.03f),
              palette::warm8, left, true);

        // The chip is as wide as its text plus 14, but no wider than its column less the 4-pixel
        // inset.
        if (hasChipColumn() && row.stage.isNotEmpty())
        {
            const auto look = callbacks.chipLook ? callbacks.chipLook (row)
                                                 : ChipLook { palette::paper.withAlpha (0.12f), palette::warmCream };
            const auto font = uiFont (2, 12.5f, 0.12f);
            const auto column = columnBounds (chipStart, columns.chip);
            constexpr float kChipTop = 9.0f;
            constexpr float kChipHeight = 20.0f;
            constexpr float kChipPadding = 14.0f;
            constexpr float kChipCorner = 4.0f;
            const juce::Rectangle<float> chip { column.getX(), y + kChipTop,
                                                juce::jmin (column.getWidth() - kColumnInset,
                                                            font.getStringWidthFloat (row.stage) + kChipPadding),
                                                kChipHeight };
            fillRounded (g, chip, look.fill, kChipCorner);
            text (g, row.stage, chip, font, look.text, juce::Justification::centred, false);
        }

        constexpr juce::uint8 kSummaryAlpha = 230;
        constexpr float kSummaryInset = 8.0f;
        const auto settings = columnBounds (settingsStart, 1.0f - settingsStart);
        text (g, row.summary,
              { settings.getX(), y, juce::jmax (0.0f, settings.getWidth() - kSummaryInset), kRowHeight },
              uiFont (1, 17.0f, 0.03f), palette::warm8.withAlpha (kSummaryAlpha), left, true);
    }

    if (visible.empty())
    {
        // A hint on how to fill a section only while the section itself is empty; when the search
        // or the source filter hides its rows, saying so is what helps.
        const auto sectionEmpty = sectionCount (currentSection) == 0;
        const auto message = !sectionEmpty                          ? "No presets match"
                             : currentSection == kFavouritesSection ? "Click a star to add favourites"
                             : currentSection == kUserSection       ? "Save a preset to see it here"
                             : currentSection == kRecentSection     ? "Presets you load show up here"
                                                                    : "No presets match";
        constexpr float kMessageHeight = 80.0f;
        text (g, message, { kListLeft, kRowTop, rowBounds (0).getWidth(), kMessageHeight }, uiFont (1, 17.0f, 0.0f),
              palette::warm7, juce::Justification::centred, false);
    }

    const auto fit = rowsVisible();
    // Shown only when rows overflow. With 8 that fit and 2000 rows: track 320, thumb 8 × 320 /
    // 2000 = 1.28, raised to 24. At scroll 1992 the top is 140 + 296 = 436, and the thumb ends at
    // the track's end, 460.
    if (count > fit)
    {
        constexpr float kThumbMinimum = 24.0f;
        constexpr float kThumbWidth = 3.0f;
        const auto track = kRowPitch * (float) fit;
        const auto thumb = juce::jmax (kThumbMinimum, (float) fit * track / (float) count);
        const auto top = kRowTop + (track - thumb) * (float) scroll / (float) juce::jmax (1, count - fit);
        // At w - 32 the thumb sits inside the 10-pixel gutter, between the rows' end (w - 38) and
        // the list's edge (w - 28).
        fillRounded (g, { (float) getWidth() - 32.0f, top, kThumbWidth, thumb }, palette::paper.withAlpha (0.18f),
                     kThumbWidth / 2.0f);
    }
}

void PresetBrowser::paintFooter (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    constexpr juce::uint8 kRuleAlpha = 20;
    constexpr float kFooterHeight = 68.0f;
    constexpr float kButtonGap = 44.0f;
    g.setColour (palette::paper.withAlpha (kRuleAlpha));
    g.fillRect (juce::Rectangle<float> (kMargin, h - kFooterHeight, w - 2.0f * kMargin, 1.0f));

    // When KEEP OPEN shows, the text stops 44 pixels before it. At card width that is 1000, so the
    // 520 limit holds.
    const auto width = keepOpenButton.isVisible()
                           ? juce::jmin (kFooterWidth, (float) keepOpenButton.getX() - kButtonGap)
                           : kFooterWidth;
    const auto row = selectedItem();
    if (row.has_value() && (row->description.isNotEmpty() || !row->tags.isEmpty()))
    {
        constexpr juce::uint8 kDescriptionAlpha = 217;
        constexpr float kLineHeight = 34.0f;
        // A row with tags but no description shows its name on the upper line instead.
        text (g, row->description.isNotEmpty() ? row->description : row->id, { kMargin, h - 66.0f, width, kLineHeight },
              uiFont (1, 16.0f, 0.03f), palette::warmCream.withAlpha (kDescriptionAlpha),
              juce::Justification::bottomLeft, true);
        // Doubles the space before each tag.
        text (g, tagsText (*row).replace (" #", "  #"), { kMargin, h - kLineHeight, width, kLineHeight },
              uiFont (1, 14.0f, 0.04f), palette::warm7, juce::Justification::topLeft, true);
        return;
    }

    int factoryRows = 0;
    int userRows = 0;
    // Counts every item, not only the visible ones. The conditional picks which counter to
    // increment.
    for (const auto& item : items)
        ++(item.user ? userRows : factoryRows);
    text (g,
          juce::String (factoryRows) + utf8 (" factory \xc2\xb7 ") + juce::String (userRows) +
              utf8 (" user \xc2\xb7 Double-click to load"),
          { kMargin, h - kFooterHeight, width, kFooterHeight }, uiFont (1, 16.0f, 0.03f), palette::warm7,
          juce::Justification::centredLeft, false);
}
} // namespace vesk
