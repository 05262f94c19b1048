// How long the editor takes to open and to close through the built modules, as a host sees it:
// from asking for the editor until it has painted its whole window (X11Window::looksPainted),
// and from asking it to close until it is gone. The first open in a process decodes the artwork
// and registers the fonts, so it is timed once, before any other; later opens and the closes are
// timed at 100 % and 200 %. A module that reports no editor is left out with a note.
//
// Opens windows: run it under xvfb-run with a screen that fits the editor at 200 %, as
// docs/performance.md shows. Built with everything else and never run by ctest.

#include "tools/host/HostedPlugin.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <memory>
#include <vector>

namespace
{
using ostrel::host::HostedEditor;
using ostrel::host::HostedPlugin;

// Far longer than any open takes; an editor that never paints ends the benchmark with an error.
constexpr int kPaintTimeoutMs = 10000;
// The editor's size at 100 %. Every open asks for its size: the editor keeps the last one in the
// plug-in's state and would otherwise come back at it.
constexpr int kEditorWidth = 1000;
constexpr int kEditorHeight = 500;

struct Module
{
    const char* format;
    const char* path;
    std::unique_ptr<HostedPlugin> plugin;
};

double secondsSince (double startMs)
{
    return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
}

// Opens the editor and waits for its paint; the time taken, or a negative number with the
// benchmark failed.
double timedOpen (benchmark::State& state, HostedPlugin& plugin, int percent, std::unique_ptr<HostedEditor>& editor)
{
    juce::String error;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor = plugin.openEditor (error, kEditorWidth * percent / 100, kEditorHeight * percent / 100);
    if (editor == nullptr || !editor->waitForPaint (kPaintTimeoutMs))
    {
        state.SkipWithError (editor == nullptr ? error.toRawUTF8() : "the editor never painted its window");
        return -1.0;
    }
    return secondsSince (start);
}

void firstOpen (benchmark::State& state, Module* module)
{
    for (auto _ : state)
    {
        std::unique_ptr<HostedEditor> editor;
        const double seconds = timedOpen (state, *module->plugin, 100, editor);
        if (seconds < 0.0)
            break;
        state.SetIterationTime (seconds);
    }
}

// One open and close at the size before timing: the first open at a size draws the artwork at
// that size, which is not what a later open costs.
bool warmUp (benchmark::State& state, Module* module, int percent)
{
    std::unique_ptr<HostedEditor> editor;
    return timedOpen (state, *module->plugin, percent, editor) >= 0.0;
}

void laterOpen (benchmark::State& state, Module* module, int percent)
{
    if (!warmUp (state, module, percent))
        return;
    for (auto _ : state)
    {
        std::unique_ptr<HostedEditor> editor;
        const double seconds = timedOpen (state, *module->plugin, percent, editor);
        if (seconds < 0.0)
            break;
        state.SetIterationTime (seconds);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void timedClose (benchmark::State& state, Module* module, int percent)
{
    if (!warmUp (state, module, percent))
        return;
    for (auto _ : state)
    {
        std::unique_ptr<HostedEditor> editor;
        if (timedOpen (state, *module->plugin, percent, editor) < 0.0)
            break;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        editor.reset();
        state.SetIterationTime (secondsSince (start));
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    const juce::ScopedJuceInitialiser_GUI framework;
    std::vector<Module> modules;
    modules.push_back ({ "VST3", OSTREL_VST3_MODULE, nullptr });
    modules.push_back ({ "CLAP", OSTREL_CLAP_MODULE, nullptr });

    std::vector<Module*> withEditor;
    for (auto& module : modules)
    {
        juce::String error;
        module.plugin = ostrel::host::loadPlugin (juce::File (module.path), error);
        if (module.plugin == nullptr)
        {
            std::cerr << module.format << ": " << error << "\n";
            return 1;
        }
        if (module.plugin->hasEditor())
            withEditor.push_back (&module);
        else
            std::cout << "EditorOpen/" << module.format << ": skipped, the module reports no editor yet\n";
    }

    // Every first open before any other open in the process.
    for (auto* module : withEditor)
        benchmark::RegisterBenchmark ((std::string ("EditorFirstOpen/") + module->format + "/100").c_str(), firstOpen,
                                      module)
            ->Iterations (1)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);
    for (auto* module : withEditor)
        for (const int percent : { 100, 200 })
        {
            const auto suffix = std::string (module->format) + "/" + std::to_string (percent);
            benchmark::RegisterBenchmark (("EditorOpen/" + suffix).c_str(), laterOpen, module, percent)
                ->UseManualTime()
                ->Unit (benchmark::kMillisecond);
            benchmark::RegisterBenchmark (("EditorClose/" + suffix).c_str(), timedClose, module, percent)
                ->UseManualTime()
                ->Unit (benchmark::kMillisecond);
        }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The instances go before the framework that hosts them.
    modules.clear();
    return 0;
}
