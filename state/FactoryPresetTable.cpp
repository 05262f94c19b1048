/*
 * Holds the compiled-in factory presets as one table of rows and derives the other lists from it:
 * the presets in browsing order with Init first, the quick-start tiles, the sorted tag list, a
 * position lookup by name, and a preset's values keyed by parameter id. The table and each derived
 * list live in function-local statics, built on the first call and shared after that; the language
 * makes that first build run once even when threads race. factoryPresets and factoryIndexOf read
 * the table through factoryPresetTable and factoryCategories, so the category list decides every
 * preset's position.
 */
#include "state/FactoryPresetTable.h"

namespace kelvra::presets
{
namespace
{
// A tags text is lower-cased and split at spaces.
juce::StringArray tagsFrom (const juce::String& text)
{
    // Only the space character separates and no quote characters are given, so a double space
    // yields an empty token, which the next line removes: "Vocal  Air" gives "vocal" and "air".
    auto tags = juce::StringArray::fromTokens (text.toLowerCase(), " ", "");
    tags.removeEmptyStrings();
    return tags;
}

// Pairs a preset with its quick-start flag. The paramId pointers in values point at string
// literals, which live for the whole program, so the stored table keeps valid ids. Tags arrive as
// one text so each row stays a single short string.
FactoryPresetEntry row (const char* category, const char* name, std::vector<ParamValue> values, const char* description,
                        const char* tags, bool quickStart = false)
{
    return { { category, name, std::move (values), description, tagsFrom (tags) }, quickStart };
}

// Named so a row's last argument reads as what it means; rows that leave it out take the default
// false.
constexpr bool kQuickStart = true;

// Laid out as a table, one preset to a row where it fits.
// clang-format off
std::vector<FactoryPresetEntry> buildTable()
{
    // Frequency entries are choice indices, not Hz, and the other values follow ParamValue's
    // units; a parameter left out of a row keeps its default. Rows are written category by
    // category, but factoryPresets regroups them by factoryCategories, so a row placed outside its
    // group still lands with its category. Six rows carry kQuickStart, one each for Vocals, Drums,
    // Bass, Instruments, Mix Bus and Mastering, and that row order becomes the tiles' order.
    return {
        // Vocals
        row ("Vocals", "Vocal Silk",
             { { "air", 4.5f }, { "airFreq", 3 }, { "dip", 2.5f }, { "dipFreq", 1 }, { "hmPeak", 1.5f },
               { "hmFreq", 2 } },
             "An open, silky top and a little less mud. The everyday vocal.", "vocal air silk", kQuickStart),
        row ("Vocals", "Vocal Forward",
             { { "hmPeak", 3.5f }, { "hmFreq", 2 }, { "highBoost", 2 }, { "highFreq", 4 }, { "highBw", 7 },
               { "dip", 2 }, { "dipFreq", 2 } },
             "Clarity and bite: the vocal steps out of the band.", "vocal presence bite"),
        row ("Vocals", "Vocal Warm Body",
             { { "lmPeak", 3 }, { "lmFreq", 1 }, { "highAtten", 2.5f }, { "highAttSel", 1 }, { "drive", 5 } },
             "Chest and warmth, a softer top. For thin or bright voices.", "vocal warm body"),
        row ("Vocals", "Vocal De-Harsh",
             { { "dip", 4 }, { "dipFreq", 7 }, { "air", 2.5f }, { "airFreq", 3 }, { "highAtten", 1.5f },
               { "highAttSel", 1 } },
             "Takes the edge off 3 kHz and gives the air back above it.", "vocal harsh smooth"),
        row ("Vocals", "Vocal Radio Sheen",
             { { "highBoost", 4 }, { "highFreq", 5 }, { "highBw", 8 }, { "air", 3 }, { "airFreq", 4 },
               { "lowAtten", 3 }, { "lowFreq", 3 }, { "stage", 2 } },
             "Polished and bright, the low end tidy. Pop vocal sheen.", "vocal pop sheen"),
        row ("Vocals", "Backing Vocals Tuck",
             { { "lowAtten", 4 }, { "lowFreq", 4 }, { "dip", 3 }, { "dipFreq", 4 }, { "air", 3.5f }, { "airFreq", 3 } },
             "Thinner and airier: the backing vocals sit behind the lead.", "vocal backing thin"),
        row ("Vocals", "Spoken Word",
             { { "lowAtten", 3 }, { "lowFreq", 3 }, { "lmPeak", 1.5f }, { "lmFreq", 0 }, { "hmPeak", 2.5f },
               { "hmFreq", 1 }, { "stage", 0 } },
             "Clean, close and clear: podcast and voice-over.", "voice podcast clean"),

        // Drums
        row ("Drums", "Kick Low Trick",
             { { "lowBoost", 5 }, { "lowAtten", 4 }, { "lowFreq", 2 }, { "hmPeak", 2 }, { "hmFreq", 3 } },
             "Boost and atten together on 60 Hz: weight below, a tight dip above.", "kick low trick", kQuickStart),
        row ("Drums", "Snare Crack",
             { { "lmPeak", 2.5f }, { "lmFreq", 0 }, { "hmPeak", 3.5f }, { "hmFreq", 3 }, { "dip", 2 },
               { "dipFreq", 3 } },
             "Body at 200 Hz, crack at 4 kHz, less box in between.", "snare crack body"),
        row ("Drums", "Overheads Shimmer",
             { { "air", 5 }, { "airFreq", 3 }, { "lowAtten", 3 }, { "lowFreq", 4 }, { "stage", 2 } },
             "Cymbals open up, the kit low end leaves room for the kick.", "overheads air"),
        row ("Drums", "Drum Bus Thick",
             { { "lowBoost", 3.5f }, { "lowFreq", 3 }, { "highBoost", 2.5f }, { "highFreq", 4 }, { "drive", 6 },
               { "stage", 2 } },
             "Iron and tube push: a fatter, louder drum bus.", "drums bus thick"),
        row ("Drums", "Room Darken",
             { { "highAtten", 4 }, { "highAttSel", 0 }, { "lowBoost", 2 }, { "lowFreq", 3 }, { "drive", 5 } },
             "A darker, heavier room under the close mics.", "room dark"),
        row ("Drums", "Toms Round",
             { { "lowBoost", 3 }, { "lowFreq", 3 }, { "dip", 3.5f }, { "dipFreq", 2 }, { "hmPeak", 2 },
               { "hmFreq", 2 } },
             "Round toms: fuller, less cardboard, a clear attack.", "toms round"),

        // Bass
        row ("Bass", "Bass Weight",
             { { "lowBoost", 4 }, { "lowFreq", 1 }, { "lowAtten", 2 }, { "hmPeak", 2.5f }, { "hmFreq", 0 },
               { "stage", 2 } },
             "Deep weight and a little growl for small speakers.", "bass weight", kQuickStart),
        row ("Bass", "Bass DI Iron",
             { { "lmPeak", 2 }, { "lmFreq", 3 }, { "highAtten", 3 }, { "highAttSel", 0 }, { "drive", 6.5f },
               { "stage", 2 } },
             "A plain DI through the iron: warm, round, finished.", "bass di warm"),
        row ("Bass", "Synth Sub Tight", { { "lowBoost", 3 }, { "lowFreq", 0 }, { "lowAtten", 3.5f }, { "stage", 0 } },
             "More sub, less boom: the low trick on 20 Hz, clean.", "bass sub synth"),
        row ("Bass", "Bass Clarity", { { "dip", 3 }, { "dipFreq", 1 }, { "hmPeak", 3.5f }, { "hmFreq", 1 } },
             "Hear the notes: less woof, more string.", "bass clarity"),

        // Instruments
        row ("Instruments", "Acoustic Sparkle",
             { { "air", 4 }, { "airFreq", 2 }, { "dip", 3 }, { "dipFreq", 1 }, { "lowAtten", 2 }, { "lowFreq", 4 } },
             "Strings sparkle, the boom goes.", "acoustic guitar sparkle", kQuickStart),
        row ("Instruments", "Electric Guitar Cut",
             { { "hmPeak", 3 }, { "hmFreq", 2 }, { "dip", 2.5f }, { "dipFreq", 2 }, { "lowAtten", 3 },
               { "lowFreq", 3 } },
             "Guitars cut through without getting fizzy.", "guitar electric"),
        row ("Instruments", "Piano Open",
             { { "air", 3 }, { "airFreq", 2 }, { "lmPeak", 1.5f }, { "lmFreq", 1 }, { "dip", 2 }, { "dipFreq", 3 },
               { "stage", 0 } },
             "A wider, clearer piano, clean stage.", "piano open"),
        row ("Instruments", "Keys Vintage",
             { { "highAtten", 3.5f }, { "highAttSel", 0 }, { "lmPeak", 2.5f }, { "lmFreq", 2 }, { "drive", 6 },
               { "stage", 2 } },
             "Rounder, older keys with tube and iron.", "keys vintage warm"),
        row ("Instruments", "Strings Silk", { { "air", 3.5f }, { "airFreq", 3 }, { "dip", 2 }, { "dipFreq", 7 } },
             "Smooth violins: less scratch, more air.", "strings smooth"),
        row ("Instruments", "Synth Pad Glow",
             { { "lowBoost", 2 }, { "lowFreq", 3 }, { "air", 3 }, { "airFreq", 4 }, { "drive", 5 } },
             "Pads glow: warmer under, airier on top.", "synth pad"),

        // Mix Bus
        row ("Mix Bus", "Mix Bus Polish",
             { { "lowBoost", 2 }, { "lowFreq", 2 }, { "lowAtten", 1.5f }, { "air", 2.5f }, { "airFreq", 3 },
               { "drive", 4 } },
             "The finishing touch: a firmer low end and an open top.", "bus mix polish", kQuickStart),
        row ("Mix Bus", "Mix Bus Warmth",
             { { "lmPeak", 1.5f }, { "lmFreq", 1 }, { "highAtten", 1.5f }, { "highAttSel", 2 }, { "drive", 5.5f },
               { "stage", 2 } },
             "Tube and iron colour with a touch of body.", "bus mix warm"),
        row ("Mix Bus", "Mix Bus Smile",
             { { "lowBoost", 3 }, { "lowFreq", 2 }, { "dip", 1.5f }, { "dipFreq", 4 }, { "highBoost", 2 },
               { "highFreq", 4 }, { "highBw", 9 } },
             "A gentle smile: fuller lows, softer mids, brighter top.", "bus mix smile"),
        row ("Mix Bus", "Wide Air Sides", { { "air2", 4 }, { "airFreq2", 3 }, { "chan", 2 }, { "stage", 0 } },
             "Air on the sides only: a wider mix, the centre untouched.", "bus mix wide side"),

        // Mastering
        row ("Mastering", "Master Open",
             { { "air", 2 }, { "airFreq", 4 }, { "lowBoost", 1.5f }, { "lowFreq", 1 }, { "drive", 2 } },
             "Subtle: a little deeper, a little more open.", "master subtle open", kQuickStart),
        row ("Mastering", "Master Tube Glue",
             { { "drive", 5 }, { "stage", 1 }, { "highAtten", 1 }, { "highAttSel", 2 } },
             "The curves almost flat, the tube does the work.", "master tube colour"),
        row ("Mastering", "Master Low Mid Clean", { { "dip", 1.5f }, { "dipFreq", 1 }, { "chan", 2 }, { "stage", 0 } },
             "A little less mud in the centre only.", "master mid mud"),
        row ("Mastering", "Master Mono Bass",
             { { "lowBoost", 2 }, { "lowFreq", 2 }, { "chan", 2 }, { "stage", 2 }, { "drive", 3.5f } },
             "Weight in the mid channel: a solid centre low end.", "master bass mid"),
        row ("Mastering", "Master M/S Polish",
             { { "chan", 2 }, { "lowBoost", 1.5f }, { "lowFreq", 2 }, { "dip", 1 }, { "dipFreq", 2 }, { "air2", 3.5f },
               { "airFreq2", 3 }, { "lowAtten2", 3 }, { "lowFreq2", 3 }, { "drive", 2.5f } },
             "Mid: weight and a little less mud. Side: air on top, the lows tidied.", "master mid side width"),
        row ("Mastering", "Master Dark To Light",
             { { "air", 3 }, { "airFreq", 3 }, { "highBoost", 1.5f }, { "highFreq", 6 }, { "highBw", 9 } },
             "A dull master gets its brightness back.", "master bright"),

        // Colour
        row ("Colour", "Tube Only", { { "eqin", 0 }, { "drive", 5 } }, "EQ out: only the tube stage. Pure colour.",
             "colour tube"),
        row ("Colour", "Iron Only", { { "eqin", 0 }, { "drive", 5 }, { "stage", 2 } },
             "EQ out: tube and iron. Weight and density.", "colour iron"),
        row ("Colour", "Hot Tube", { { "drive", 9 }, { "stage", 2 }, { "output", -3 }, { "autogain", 1 } },
             "Drive pushed hard, level matched: saturation you can hear.", "colour drive hot"),
        row ("Colour", "Telephone",
             { { "lowAtten", 10 }, { "lowFreq", 4 }, { "highAtten", 10 }, { "highAttSel", 0 }, { "lmPeak", 6 },
               { "lmFreq", 4 }, { "drive", 7 } },
             "A narrow, middy, overdriven line.", "creative lofi telephone"),
        row ("Colour", "Big Air",
             { { "air", 8 }, { "airFreq", 2 }, { "highBoost", 3 }, { "highFreq", 6 }, { "highBw", 10 },
               { "autogain", 1 } },
             "As much air as you dare, level matched.", "creative air"),
    };
}
// clang-format on

FactoryPreset initPreset()
{
    // Init has no values, so loading it sets every parameter to its default. Its category "Init"
    // is not in factoryCategories, so it appears only because factoryPresets puts it first.
    return { "Init", "Init", {}, "Every control at its default.", tagsFrom ("default init") };
}
} // namespace

const std::vector<FactoryPresetEntry>& factoryPresetTable()
{
    // Built on the first call; later calls return the same vector, so references already handed
    // out stay valid.
    static const auto table = buildTable();
    return table;
}

const juce::StringArray& factoryCategories()
{
    // This order is the order of the categories in factoryPresets, and so of every preset position
    // after 0; reordering it renumbers the presets that hosts address by position.
    static const juce::StringArray categories { "Vocals",  "Drums",     "Bass",  "Instruments",
                                                "Mix Bus", "Mastering", "Colour" };
    return categories;
}

const std::vector<FactoryPreset>& factoryPresets()
{
    static const auto list = []
    {
        // Init goes in first, so it always has position 0. The category loop is outside the table
        // loop, so the list follows the category order and, within a category, the table's row
        // order: 1 Init plus 38 rows gives 39 entries.
        std::vector<FactoryPreset> result { initPreset() };
        // A row whose category is not in the list would simply not be offered.
        for (const auto& category : factoryCategories())
            for (const auto& entry : factoryPresetTable())
                if (entry.preset.category == category)
                    result.push_back (entry.preset);
        return result;
    }();
    return list;
}

const std::vector<QuickStartPreset>& quickStartPresets()
{
    static const auto tiles = []
    {
        // Rows without the quick-start flag are skipped. The tile keeps the plain name next to the
        // capitalised title, so it matches the preset's name in factoryPresets: "Vocal Silk" gives
        // the title "VOCAL SILK".
        std::vector<QuickStartPreset> result;
        for (const auto& entry : factoryPresetTable())
            if (entry.quickStart)
                result.push_back ({ entry.preset.name.toUpperCase(), entry.preset.description, entry.preset.name });
        return result;
    }();
    return tiles;
}

int factoryIndexOf (const juce::String& name)
{
    // A linear, case-sensitive scan of the 39 entries. The first match wins, so "Init" gives 0,
    // and a name that differs only in case gives -1.
    const auto& list = factoryPresets();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return static_cast<int> (i);
    return -1;
}

juce::NamedValueSet factoryValues (const FactoryPreset& preset)
{
    juce::NamedValueSet values;
    for (const auto& v : preset.values)
    {
        // A null or empty id is stored under the empty Identifier instead of being passed to
        // Identifier's constructor. NamedValueSet::set replaces an existing entry, so if one id
        // appeared twice in a row, the later value would win.
        const auto id = (v.paramId != nullptr && *v.paramId != 0) ? juce::Identifier (v.paramId) : juce::Identifier();
        values.set (id, static_cast<double> (v.value));
    }
    return values;
}

juce::StringArray allFactoryTags()
{
    // tagsFrom has already lower-cased every tag, so the case-sensitive addIfNotAlreadyThere folds
    // a tag used by several presets, such as "vocal", into one entry. Init's "default" and "init"
    // are included, and the sort is passed true to ignore case.
    juce::StringArray tags;
    for (const auto& preset : factoryPresets())
        for (const auto& tag : preset.tags)
            tags.addIfNotAlreadyThere (tag);
    tags.sort (true);
    return tags;
}
} // namespace kelvra::presets
