// Cost of the preset browser with a large library: building its list (every factory preset and
// every user preset file read, parsed and resolved, or taken from what the last build read), and
// one keystroke in its search field (the visible rows filtered again, and the paint that
// follows). Runs in a temporary home folder that
// it fills with user presets and removes at the end, never in the user's own.

#include "browser/PresetBrowser.h"
#include "browser/PresetCallbacks.h"
#include "browser/PresetListModel.h"
#include "plugin/OstrelPlugin.h"
#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/PresetValues.h"
#include "state/UserPresetFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdlib.h>
#include <utility>

namespace
{
namespace presets = kelvra::presets;

constexpr int kUserPresets = 2000;
constexpr int kBrowserWidth = 1560; // the card the editor gives the browser
constexpr int kBrowserHeight = 560;

const char* const kCategories[] { "User", "Vocals", "Drums", "Bass", "Instruments", "Mix Bus", "Mastering", "Colour" };
const char* const kTags[] { "warm", "bright", "wide", "punch", "glue", "air", "low end", "smooth", "vintage" };
const char* const kWords[] { "Pad", "Lead", "Kick", "Snare", "Bus", "Vocal", "Keys", "Bass", "Tape", "Room" };

// A user's library: 2000 files that differ in name, category, tags, description and values, each
// holding every preset parameter as a saved preset does.
void writeUserLibrary (OstrelProcessor& processor)
{
    presets::presetsFolder().createDirectory();
    const auto values = presets::captureValues (processor.apvts);
    for (int i = 0; i < kUserPresets; ++i)
    {
        kelvra::PresetData data;
        data.name = juce::String (kWords[i % 10]) + " " + kWords[(i / 10) % 10] + " " + juce::String (i);
        data.meta.category = kCategories[i % 8];
        data.meta.tags = { kTags[i % 9], kTags[(i / 9) % 9] };
        data.meta.description = "Saved from session " + juce::String (i / 50) + ", take " + juce::String (i % 50) + ".";
        data.values = values;
        data.values.set ("drive", (double) (i % 11));
        data.values.set ("lowBoost", (double) (i % 7));
        data.values.set ("stage", (double) (i % 3));
        presets::writePresetFile (presets::userPresetFile (data.name), data);
    }
}

// The process's settings and presets go to a fresh folder before anything asks where they live.
juce::File moveHomeAway()
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto pattern = (base.getFullPathName() + "/ostrel-bench-XXXXXX").toStdString();
    if (mkdtemp (pattern.data()) == nullptr || setenv ("HOME", pattern.c_str(), 1) != 0)
    {
        std::fprintf (stderr, "no temporary home folder; refusing to run against the real one\n");
        std::abort();
    }
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_DATA_HOME");
    return juce::File (pattern);
}

struct Library
{
    Library() { writeUserLibrary (processor); }

    OstrelPlugin processor;
};

// Built in main inside the framework's lifetime, and gone before it ends.
std::unique_ptr<Library> theLibrary;

Library& library()
{
    return *theLibrary;
}

// Whether the files were written since the list last saw them settled.
bool filesTouched = true;

// Waits until the files' times lie safely in the past, then builds the list once, so that what
// follows finds every file as a later build would.
void settle()
{
    constexpr int kSettleMs = 2500; // longer than the list keeps recent files from its cache
    if (!std::exchange (filesTouched, false))
        return;
    juce::Thread::sleep (kSettleMs);
    juce::ignoreUnused (kelvra::ui::presetEntries (library().processor.apvts));
}

// The items hook as the browser calls it at opening and at each refresh. Cold: the first build
// in a session, which reads, parses and resolves every file. Warm: a later one with nothing
// changed, as when the editor refreshes the list after a load.
void BuildList (benchmark::State& state, bool cold)
{
    auto& processor = library().processor;
    settle();

    size_t rows = 0;
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            kelvra::ui::forgetReadPresetFiles();
            state.ResumeTiming();
        }
        const auto items = kelvra::ui::presetItems (kelvra::ui::presetEntries (processor.apvts));
        rows = items.size();
        benchmark::DoNotOptimize (items.data());
    }
    state.counters["rows"] = (double) rows;
}

// Opening the browser: the list built, the favourites read, the sections found, the first layout.
void Open (benchmark::State& state)
{
    auto& processor = library().processor;
    settle();
    for (auto _ : state)
    {
        vesk::PresetBrowser browser (kelvra::ui::presetCallbacks (processor));
        browser.setSize (kBrowserWidth, kBrowserHeight);
        benchmark::DoNotOptimize (&browser);
    }
}

// One keystroke: the search text grows by one character and the visible rows are filtered
// again. With paint, the browser then draws its next frame (the rows, every section's count and
// the footer) into an image of the card's size.
void Keystroke (benchmark::State& state, const juce::String& before, juce::juce_wchar typed, bool paint)
{
    vesk::PresetBrowser browser (kelvra::ui::presetCallbacks (library().processor));
    browser.setSize (kBrowserWidth, kBrowserHeight);
    juce::Image frame (juce::Image::ARGB, kBrowserWidth, kBrowserHeight, true, juce::SoftwareImageType());
    auto& field = browser.getSearchField();
    const auto after = before + juce::String::charToString (typed);

    size_t visible = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        field.setText (before, false);
        state.ResumeTiming();

        field.setText (after, false);
        browser.textEditorTextChanged (field);
        visible = browser.visibleItems().size();
        if (paint)
        {
            juce::Graphics g (frame);
            browser.paintEntireComponent (g, false);
        }
    }
    state.counters["visible"] = (double) visible;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = moveHomeAway();
    {
        // Components, fonts and the parameter tree need the framework's message manager.
        const juce::ScopedJuceInitialiser_GUI juceInit;
        theLibrary = std::make_unique<Library>();

        benchmark::RegisterBenchmark ("PresetBrowser/BuildList/Cold", BuildList, true)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("PresetBrowser/BuildList/Warm", BuildList, false)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("PresetBrowser/Open", Open)->Unit (benchmark::kMillisecond);
        // The first letter typed lets most rows through; a third word lets few.
        benchmark::RegisterBenchmark ("PresetBrowser/Keystroke/FirstLetter", Keystroke, juce::String(), 'p', false)
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("PresetBrowser/Keystroke/ThirdWord", Keystroke, juce::String ("pad warm 1"), '2',
                                      false)
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("PresetBrowser/Keystroke/FirstLetter/Paint", Keystroke, juce::String(), 'p', true)
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("PresetBrowser/Keystroke/ThirdWord/Paint", Keystroke, juce::String ("pad warm 1"),
                                      '2', true)
            ->Unit (benchmark::kMillisecond);

        benchmark::Initialize (&argc, argv);
        if (!benchmark::ReportUnrecognizedArguments (argc, argv))
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        theLibrary.reset();
    }
    home.deleteRecursively();
    return 0;
}
