// The browser's list state: which sections exist, which rows a section and a search admit and
// in what order, the source filter, favourites and the selection.

#include "browser/PresetBrowser.h"

#include <algorithm>

namespace vesk
{
namespace
{
// Section names are matched by exact text, so a factory category spelt "All", "Favourites",
// "Recent", "Quick Start" or "User" is taken over by the fixed section of that name.
const juce::String kAll { "All" };
const juce::String kFavourites { "Favourites" };
const juce::String kRecent { "Recent" };
const juce::String kQuickStart { "Quick Start" };
const juce::String kUser { "User" };
const juce::String kInit { "Init" };

// Calls admit with every row the section admits among those matching the tokens, in the
// section's order before the quick-start sort. Shared by the list and the counts, so that a
// count copies no row.
template <typename Admit>
void forEachAdmitted (const std::vector<PresetBrowser::Item>& rows, const juce::String& section,
                      const juce::StringArray& tokens, const juce::StringArray& favouriteKeys,
                      const juce::StringArray& recentKeys, Admit&& admit)
{
    // Recent walks the recent keys in their stored order, so rows come out in that order rather
    // than library order. A key that matches no row adds nothing, and a key listed twice admits
    // its row twice.
    if (section == kRecent)
    {
        for (const auto& key : recentKeys)
            for (const auto& row : rows)
                if (row.key() == key && row.matches (tokens))
                    admit (row);
        return;
    }

    for (const auto& row : rows)
    {
        if (!row.matches (tokens))
            continue;
        // Tested in this order, so a category spelt like a fixed section shows that section.
        const bool admitted = section == kAll          ? true
                              : section == kFavourites ? favouriteKeys.contains (row.key())
                              : section == kQuickStart ? row.tileIndex >= 0
                              : section == kUser       ? row.user
                                                       : row.category == section;
        if (admitted)
            admit (row);
    }
}
} // namespace

// The prefix keeps a user preset and a factory preset with the same id apart: "Warm" gives
// "U:Warm" for the user one and "F:Warm" for the factory one.
juce::String PresetBrowser::Item::key() const
{
    return (user ? "U:" : "F:") + id;
}

bool PresetBrowser::Item::matches (const juce::StringArray& tokens) const
{
    // No tokens admits every row; this is the path the section counts take.
    if (tokens.isEmpty())
        return true;

    const auto joinedTags = tags.joinIntoString (" ");
    // Every token must be found somewhere, ignoring case, and different tokens may be found in
    // different fields. With tokens "warm" and "bass", id "Warm Pad" and tag "bass" match, but id
    // "Warm Pad" alone does not.
    return std::all_of (tokens.begin(), tokens.end(),
                        [&] (const juce::String& token)
                        {
                            return id.containsIgnoreCase (token) || category.containsIgnoreCase (token) ||
                                   description.containsIgnoreCase (token) || joinedTags.containsIgnoreCase (token);
                        });
}

juce::StringArray PresetBrowser::sectionNames (const std::vector<Item>& rows, const juce::StringArray& categoryOrder,
                                               bool hasQuickStart)
{
    // The result always runs All, Favourites, Recent, then Quick Start when there is one, the
    // given category order, any other factory categories in row order, and User last.
    juce::StringArray names { kAll, kFavourites, kRecent };
    if (hasQuickStart)
        names.add (kQuickStart);
    for (const auto& category : categoryOrder)
        names.addIfNotAlreadyThere (category);
    // Only the factory library makes sections; a user's own categories live under "User".
    for (const auto& row : rows)
        if (!row.user && row.category.isNotEmpty() && row.category != kInit)
            names.addIfNotAlreadyThere (row.category);

    // Removing before adding moves "User" to the end even when a category of that name was added
    // earlier.
    names.removeString (kUser);
    names.add (kUser);
    return names;
}

std::vector<PresetBrowser::Item> PresetBrowser::filterItems (const std::vector<Item>& rows, const juce::String& section,
                                                             const juce::String& searchText,
                                                             const juce::StringArray& favouriteKeys,
                                                             const juce::StringArray& recentKeys)
{
    std::vector<Item> admitted;
    forEachAdmitted (rows, section, searchTokens (searchText), favouriteKeys, recentKeys,
                     [&] (const Item& row) { admitted.push_back (row); });

    // The stable sort orders Quick Start by tile position and keeps the library order of rows that
    // share a tile index.
    if (section == kQuickStart)
        std::stable_sort (admitted.begin(), admitted.end(),
                          [] (const Item& a, const Item& b) { return a.tileIndex < b.tileIndex; });
    return admitted;
}

juce::StringArray PresetBrowser::searchTokens (const juce::String& searchText)
{
    juce::StringArray pieces;
    // Spaces only: a tab is part of a word.
    pieces.addTokens (searchText.trim(), " ", {});

    juce::StringArray tokens;
    for (const auto& piece : pieces)
        if (const auto token = piece.trimCharactersAtStart ("#").trim(); token.isNotEmpty())
            tokens.add (token);
    return tokens;
}

juce::String PresetBrowser::tagsText (const Item& row)
{
    juce::StringArray pieces;
    // Blank tags are skipped and the rest are trimmed and lower-cased: " Warm " and "" give
    // "#warm".
    for (const auto& tag : row.tags)
        if (const auto trimmed = tag.trim(); trimmed.isNotEmpty())
            pieces.add ("#" + trimmed.toLowerCase());
    return pieces.joinIntoString (" ");
}

juce::StringArray PresetBrowser::recentKeys() const
{
    // Without a recent hook the Recent section is always empty.
    return callbacks.recent ? callbacks.recent() : juce::StringArray();
}

std::vector<PresetBrowser::Item> PresetBrowser::visibleItems() const
{
    auto visible = filterItems (items, currentSection, searchField.getText(), favourites, recentKeys());
    // The factory and user switches apply only here, after the section and search, so sectionCount
    // does not reflect them.
    visible.erase (std::remove_if (visible.begin(), visible.end(),
                                   [this] (const Item& row) { return row.user ? !showUser : !showFactory; }),
                   visible.end());
    return visible;
}

int PresetBrowser::sectionCount (const juce::String& section) const
{
    int count = 0;
    // Counts ignore the search text and the source switches, so a section's count holds steady
    // while the user types.
    forEachAdmitted (items, section, {}, favourites, recentKeys(), [&count] (const Item&) { ++count; });
    return count;
}

void PresetBrowser::refresh()
{
    items = callbacks.items ? callbacks.items() : std::vector<Item>();
    favourites = callbacks.favourites ? callbacks.favourites() : juce::StringArray();
    sections = sectionNames (items, callbacks.categories, callbacks.hasQuickStart);
    // A section that disappears after a reload, such as a category whose last preset was deleted,
    // falls back to All.
    if (!sections.contains (currentSection))
        currentSection = kAll;

    // The scroll is clamped against the rows now visible, which can be fewer than before.
    clampScroll ((int) visibleItems().size());
    deleteButton.setTooltip (
        deletesGoToTrash()
            ? juce::String (juce::CharPointer_UTF8 ("DELETE \xc2\xb7 Move the selected user preset to the trash."))
            : juce::String (juce::CharPointer_UTF8 ("DELETE \xc2\xb7 Delete the selected user preset for good.")));
    updateButtons();
}

void PresetBrowser::setSection (const juce::String& name)
{
    if (!sections.contains (name))
        return;
    currentSection = name;
    scroll = 0;
    repaint();
}

void PresetBrowser::setShowFactory (bool on)
{
    // At least one source stays shown: switching factory off while user is already off leaves
    // factory on.
    showFactory = on || !showUser;
    scroll = 0;
    updateButtons();
}

void PresetBrowser::setShowUser (bool on)
{
    showUser = on || !showFactory;
    scroll = 0;
    updateButtons();
}

void PresetBrowser::toggleFavourite (const Item& row)
{
    const auto key = row.key();
    if (favourites.contains (key))
        favourites.removeString (key);
    else
        favourites.add (key);

    if (callbacks.setFavourites)
        callbacks.setFavourites (favourites);
    repaint();
}

void PresetBrowser::select (const Item& row)
{
    selectedKey = row.key();
    updateButtons();
}

std::optional<PresetBrowser::Item> PresetBrowser::selectedItem() const
{
    // The search covers all loaded rows, not just the visible ones, so a selection hidden by
    // section or search is still returned. It gives nullopt only once a reload has dropped the
    // row.
    for (const auto& row : items)
        if (row.key() == selectedKey)
            return row;
    return std::nullopt;
}
} // namespace vesk
