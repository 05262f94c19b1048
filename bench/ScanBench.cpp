// What a host pays to scan the built modules: each round is a fresh process that loads the module,
// creates one plug-in and destroys it, and unloads the module as a scanning process does before
// it exits. Timed inside that process from just before the module is loaded to just after it is
// unloaded (the VST3 module stays loaded in the framework's hosting, so its figure ends when the
// instance is gone). The process's own start-up is not timed; the libraries the module brings in
// are, which is where a module's dependencies show.
//
//   ostrel_scan_bench [rounds [OSTREL.clap OSTREL.vst3]]
//
// Rounds default to 41; it prints the median, the quartiles and the extremes in ms. Modules given
// by path (an older build's, say) are scanned instead of this build's, so that two builds can be
// compared in turn on the same machine.
//
// Runs in a temporary home, so the plug-in's settings and log never touch the user's own. Built
// with everything else and never run by ctest.

#include "tools/host/ClapHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kDefaultRounds = 41;

double secondsNow()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One scan of the CLAP module; the milliseconds taken, or a negative number.
double scanClap (const char* path)
{
    const auto start = secondsNow();
    {
        std::string error;
        auto module = ostrel::host::ClapModule::open (path, error);
        if (module == nullptr)
        {
            std::cerr << error << "\n";
            return -1.0;
        }
        ostrel::host::ClapHost host;
        if (!host.create (*module, nullptr, error))
        {
            std::cerr << error << "\n";
            return -1.0;
        }
        host.destroy();
    }
    return (secondsNow() - start) * 1000.0;
}

// One scan of the VST3 module as the framework's hosting scans it: its classes, then one instance.
double scanVst3 (const char* path)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto start = secondsNow();
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, path);
        if (types.isEmpty())
            return -1.0;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        if (instance == nullptr)
        {
            std::cerr << error << "\n";
            return -1.0;
        }
    }
    return (secondsNow() - start) * 1000.0;
}

double quantile (const std::vector<double>& sorted, double q)
{
    return sorted[(size_t) (q * (double) (sorted.size() - 1) + 0.5)];
}

// Runs the rounds of one format, each in a fresh process of this program.
bool report (const char* format, const char* path, int rounds)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        juce::ChildProcess child;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        if (!child.start (juce::StringArray { self.getFullPathName(), "--one", format, path }))
            return false;
        const auto output = child.readAllProcessOutput();
        const auto value = output.trim().getDoubleValue();
        if (child.getExitCode() != 0 || value <= 0.0)
        {
            std::cerr << format << ": a scan failed: " << output << "\n";
            return false;
        }
        times.push_back (value);
    }
    std::sort (times.begin(), times.end());
    std::printf ("%-5s %3d rounds: median %6.1f ms, quartiles %6.1f .. %6.1f ms, range %6.1f .. %6.1f ms\n", format,
                 rounds, quantile (times, 0.5), quantile (times, 0.25), quantile (times, 0.75), times.front(),
                 times.back());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && std::string (argv[1]) == "--one")
    {
        const auto ms = std::string (argv[2]) == "clap" ? scanClap (argv[3]) : scanVst3 (argv[3]);
        std::printf ("%.3f\n", ms);
        return ms > 0.0 ? 0 : 1;
    }

    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : kDefaultRounds;
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ostrel-scan", {});
    if (!home.createDirectory())
        return 1;
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    const char* clap = argc > 3 ? argv[2] : OSTREL_CLAP_MODULE;
    const char* vst3 = argc > 3 ? argv[3] : OSTREL_VST3_MODULE;
    const bool done = report ("clap", clap, rounds) && report ("vst3", vst3, rounds);
    home.deleteRecursively();
    return done ? 0 : 1;
}
