#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class OstrelProcessor;

// The short report of the setup that support asks for, and the helpers it is made of. It names
// no user: paths inside the user's folders are shown from a placeholder ("~" on Linux and macOS),
// any other path by its file name alone. Message thread.
namespace vesk::diagnostics
{
// The path as the report shows it: "~/Vesk DSP/OSTREL/settings.xml", or "settings.xml" for a file
// outside the user's folders.
juce::String displayPath (const juce::File&);

// "Settings: " and the settings file, then "Log: " and the log file, each by displayPath.
juce::StringArray pathLines();

// The plug-in format the processor runs in: "VST3", or "CLAP" for our own wrapper, which leaves
// the framework's wrapper type undefined.
juce::String wrapperName (const juce::AudioProcessor&);

// Product and build, host, operating system, processor and memory, audio settings and bus
// layout: six lines, read from the processor as they stand.
juce::StringArray systemHeader (const OstrelProcessor&, int build);

// The whole report: the header, the main sound settings and the two paths, one per line with no
// line break at the end.
juce::String systemInfoText (const OstrelProcessor&);
} // namespace vesk::diagnostics
