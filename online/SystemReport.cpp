/*
 * Builds the plain-text report that support asks for, reading the processor, the host and the
 * system as they stand and keeping no state. systemInfoText puts together six header lines from
 * systemHeader, one setup line of parameter texts and the two path lines, nine lines joined by
 * line breaks. The path lines go through displayPath, which swaps a user folder at the front of a
 * path for its placeholder, or else keeps only the file name, so the report holds no user name.
 */
#include "online/SystemReport.h"

#include "online/Log.h"
#include "processor/OstrelProcessor.h"
#include "state/SettingsStore.h"
#include "style/BuildNumber.h"
#include "style/ParameterText.h"

#include <optional>

namespace vesk::diagnostics
{
namespace
{
// Pairs a special folder with the text shown in place of its path.
struct Placeholder
{
    juce::File::SpecialLocationType folder;
    const char* text;
};

// Tried in this order; the first folder that holds the path names it.
#if JUCE_WINDOWS
const Placeholder kPlaceholders[] = {
    { juce::File::userApplicationDataDirectory, "%APPDATA%" },
    { juce::File::userDocumentsDirectory, "%USERPROFILE%\\Documents" },
    { juce::File::userHomeDirectory, "%USERPROFILE%" },
};
#else
const Placeholder kPlaceholders[] = { { juce::File::userHomeDirectory, "~" } };
#endif

// Windows paths match without regard to case; other systems need an exact match.
bool samePath (const juce::String& a, const juce::String& b)
{
#if JUCE_WINDOWS
    return a.equalsIgnoreCase (b);
#else
    return a == b;
#endif
}

// What follows the folder in the path ("" for the folder itself, else starting with a
// separator), or nothing when the path lies outside it. Compared on a folder boundary, so that
// "/home/al" does not hold "/home/alice/x".
std::optional<juce::String> pathBelow (const juce::String& path, juce::String folder)
{
    // A special location that could not be found comes back empty; without this check the prefix
    // would be a lone separator and every absolute path would match.
    if (folder.isEmpty())
        return std::nullopt;

    const auto separator = juce::File::getSeparatorString();
    // A root folder ("/", "C:\") already ends in a separator.
    if (folder.endsWith (separator))
        folder = folder.dropLastCharacters (1);
    if (samePath (path, folder))
        return juce::String();

    const auto prefix = folder + separator;
    // For folder "/home/alice" the prefix is "/home/alice/", so "/home/alice/x" gives "/x",
    // keeping the separator for the placeholder to join, while "/home/alicex" fails on the prefix.
    if (path.length() > prefix.length() && samePath (path.substring (0, prefix.length()), prefix))
        return path.substring (folder.length());
    return std::nullopt;
}

juce::String buildDate()
{
    // The compiler pads a day below 10 with a space ("Nov  6 2026").
    return juce::String (__DATE__).replace ("  ", " ");
}

juce::String audioLine (const juce::AudioProcessor& processor)
{
    const auto rate = processor.getSampleRate();
    const auto latency = processor.getLatencySamples();

    juce::String line ("Audio: ");
    // A rate of zero or less is reported as not playing and leaves out the milliseconds below.
    line << (rate > 0.0 ? juce::String (rate, 0) + " Hz" : juce::String ("not playing")) << ", buffer "
         << processor.getBlockSize() << ", latency " << latency << " samples";
    if (rate > 0.0)
    {
        constexpr double kMillisecondsPerSecond = 1000.0;
        // For example, 64 samples at 48000 Hz gives 64 * 1000 / 48000 = 1.33 ms.
        line << " (" << juce::String (latency * kMillisecondsPerSecond / rate, 2) << " ms)";
    }
    if (processor.isNonRealtime())
        line << ", offline render";
    return line;
}

juce::String layoutLine (const juce::AudioProcessor& processor)
{
    // A second input bus with no channels counts as sidechain off.
    const bool sidechain = processor.getBusCount (true) > 1 && processor.getChannelCountOfBus (true, 1) > 0;
    juce::String line ("Layout: ");
    line << processor.getChannelCountOfBus (true, 0) << " in / " << processor.getChannelCountOfBus (false, 0)
         << " out, sidechain " << (sidechain ? "on" : "off");
    return line;
}

juce::String setupLine (const OstrelProcessor& processor)
{
    const auto text = [&processor] (const char* id) { return kelvra::ui::parameterText (processor, id); };
    return "Setup: stage " + text ("stage") + ", channel " + text ("chan") + ", OS " + text ("os") + ", EQ in " +
           text ("eqin") + ", auto gain " + text ("autogain");
}
} // namespace

juce::String displayPath (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // The first placeholder whose folder holds the path wins, so a deeper folder must come before
    // a folder that contains it.
    for (const auto& placeholder : kPlaceholders)
        if (const auto rest = pathBelow (path, juce::File::getSpecialLocation (placeholder.folder).getFullPathName()))
            return placeholder.text + *rest;

    // Outside every placeholder folder only the text after the last separator is kept:
    // "/opt/x/settings.xml" shows as "settings.xml".
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

juce::StringArray pathLines()
{
    return { "Settings: " + displayPath (vesk::settings::options().getDefaultFile()),
             "Log: " + displayPath (logFile()) };
}

juce::String wrapperName (const juce::AudioProcessor& processor)
{
    const juce::String name (juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType));
    // Any other wrapper description is shown as the framework gives it.
    return name == "Undefined" ? juce::String ("CLAP") : name;
}

juce::StringArray systemHeader (const OstrelProcessor& processor, int build)
{
    // Memory comes in megabytes, so 16384 MB shows as "16.0 GB".
    constexpr double kMegabytesPerGigabyte = 1024.0;

    juce::StringArray lines;
    lines.add (juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString + " (build " + juce::String (build) +
               ", " + wrapperName (processor) + ", 64-bit, built " + buildDate() + ")");
    lines.add (juce::String ("Host: ") + juce::PluginHostType().getHostDescription());
    lines.add ("OS: " + juce::SystemStats::getOperatingSystemName() + " 64-bit");

    juce::String cpu ("CPU: ");
    cpu << juce::SystemStats::getCpuModel().trim() << ", " << juce::SystemStats::getNumPhysicalCpus() << " cores / "
        << juce::SystemStats::getNumCpus() << " threads" << (juce::SystemStats::hasAVX2() ? ", AVX2" : "") << "; RAM "
        << juce::String (juce::SystemStats::getMemorySizeInMegabytes() / kMegabytesPerGigabyte, 1) << " GB";
    lines.add (cpu);

    lines.add (audioLine (processor));
    lines.add (layoutLine (processor));
    return lines;
}

juce::String systemInfoText (const OstrelProcessor& processor)
{
    // The build number is passed in, so systemHeader can also be called with another build number.
    auto lines = systemHeader (processor, kelvra::buildNumber());
    lines.add (setupLine (processor));
    lines.addArray (pathLines());
    return lines.joinIntoString ("\n");
}
} // namespace vesk::diagnostics
