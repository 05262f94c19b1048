/*
 * Command-line entry of the render tool: parses the arguments, then either renders audio through a
 * hosted plug-in into a float WAV or opens the plug-in's editor and saves its window as a PNG. For
 * audio, the input is a WAV file or the built-in test signal. The plug-in is loaded, prepared,
 * given the preset and the id=value settings, prepared again and run block by block over the input
 * padded with latency zeros, and the latency is cut from the front of the result. Failures print
 * one line on stderr and return the exit codes from RenderOptions.h; success prints a short report
 * on stdout.
 */
#include "tools/host/HostedPlugin.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/TestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <ctime>
#include <iostream>
#include <optional>

namespace
{
using namespace ostrel::render;

// Also used in the report line that names the output format.
constexpr int kOutputBits = 32; // float WAV: boosts above full scale come out unclipped
// Caps both the channels read from a WAV file and the channel count reported in the input
// description.
constexpr int kMaxChannels = 2;
// The first paint of the first editor in a process decodes the artwork; far less is usual.
constexpr int kEditorPaintTimeoutMs = 10000;
// The editor's size at 100 %, which --scale multiplies.
constexpr int kEditorWidth = 1000;
constexpr int kEditorHeight = 500;

// Everything a render needs from its source: the samples, their rate and the text shown as "input"
// in the report.
struct Input
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    juce::String description;
};

// Returns the code so that callers can write return fail (...), ending run or shootEditor with one
// line on stderr.
int fail (const juce::String& message, int code)
{
    std::cerr << "ostrel-render: " << message << "\n";
    return code;
}

// Relative to the current folder; "~/" is the user's home.
juce::File resolvePath (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

// Counts CPU time of the calling thread only, so time the process spends waiting or on other
// threads does not lower the speed figure.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

juce::String peakText (const juce::AudioBuffer<float>& audio)
{
    const float peak = audio.getMagnitude (0, audio.getNumSamples());
    // The -1000 dB floor only matters for tiny non-zero peaks; exact silence prints "-inf dBFS".
    return peak > 0.0f ? juce::String (juce::Decibels::gainToDecibels (peak, -1000.0f), 1) + " dBFS" : "-inf dBFS";
}

std::optional<Input> readInput (const juce::File& file, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "input file not found: " + file.getFullPathName();
        return std::nullopt;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as a WAV file";
        return std::nullopt;
    }
    // lengthInSamples is 64-bit, but AudioBuffer sizes are int, so longer files are refused before
    // the cast below.
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0 ||
        reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "unusable audio in " + file.getFullPathName() + " (no channels, no rate or too long)";
        return std::nullopt;
    }

    Input input;
    input.sampleRate = reader->sampleRate;
    // A 6-channel file is read as 2 channels and described as "(first 2 of 6 channels)"; a mono
    // file stays mono.
    const auto channels = juce::jmin ((int) reader->numChannels, kMaxChannels);
    const auto length = (int) reader->lengthInSamples;
    input.audio.setSize (channels, length);
    // Only the first two channels are read; the plug-in has no more.
    if (!reader->read (input.audio.getArrayOfWritePointers(), channels, 0, length))
    {
        error = "cannot read the samples of " + file.getFullPathName();
        return std::nullopt;
    }
    input.description = file.getFullPathName();
    if ((int) reader->numChannels > kMaxChannels)
        input.description << " (first " << kMaxChannels << " of " << (int) reader->numChannels << " channels)";
    return input;
}

bool writeOutput (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    // FileOutputStream appends; a render replaces.
    if (file.exists() && !file.deleteFile())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }

    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), kOutputBits, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file at " + juce::String (sampleRate) + " Hz";
        return false;
    }
    // The stream is released only once the writer exists: if createWriterFor fails, the unique_ptr
    // still owns the stream and closes it.
    stream.release(); // the writer owns it now

    // The writer flushes and closes the file when it is destroyed at the end of this function.
    if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}

// Sets each id=value in order; on a refusal, the message that names the id or the value.
juce::String applySettings (ostrel::host::HostedPlugin& plugin, const std::vector<ParameterSetting>& settings)
{
    // Stops at the first refusal; settings before it have already been set on the plugin.
    for (const auto& setting : settings)
    {
        const juce::String id (setting.id), value (setting.value);
        // Checking the id first lets the message tell an unknown id from a value the parameter
        // does not accept.
        if (!plugin.hasParameter (id))
            return "unknown parameter id '" + id + "'";
        if (!plugin.setParameterText (id, value))
            return "parameter '" + id + "' has no value '" + value + "'";
    }
    return {};
}

juce::String settingsText (const std::vector<ParameterSetting>& settings, bool afterPreset)
{
    if (settings.empty())
        return afterPreset ? "none" : "none (the plug-in's defaults)";
    juce::StringArray texts;
    for (const auto& setting : settings)
        texts.add (juce::String (setting.id) + "=" + juce::String (setting.value));
    return texts.joinIntoString (" ");
}

// Processes the whole signal in blocks, fed `latency` zeros beyond its end, and returns the CPU
// time this thread spent inside the plug-in.
double processInBlocks (ostrel::host::HostedPlugin& plugin, juce::AudioBuffer<float>& audio, int block)
{
    double cpuSeconds = 0.0;
    for (int start = 0; start < audio.getNumSamples(); start += block)
    {
        // The last block can be shorter: 1000 samples in blocks of 512 are processed as 512 then
        // 488.
        const int length = juce::jmin (block, audio.getNumSamples() - start);
        // The view points into audio's own channel memory at offset start, so the plug-in's output
        // lands in place without copying.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        // Only the process call is timed, not the creation of the view.
        const double before = threadCpuSeconds();
        plugin.process (view);
        cpuSeconds += threadCpuSeconds() - before;
    }
    return cpuSeconds;
}

bool writePng (const juce::File& file, const juce::Image& image, juce::String& error)
{
    // Deletes an existing file first, as writeOutput does, so the PNG replaces it.
    if (file.exists() && !file.deleteFile())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }
    juce::FileOutputStream out (file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

// Opens the editor as a host does, at the scale asked for, waits for its first paint, saves the
// window as a PNG and closes the editor. The preset and the settings are applied first, so the
// editor shows them.
int shootEditor (const RenderOptions& options)
{
    juce::String error;
    const auto moduleFile = resolvePath (options.plugin);
    auto plugin = ostrel::host::loadPlugin (moduleFile, error);
    if (plugin == nullptr)
        return fail (error, kExitFailure);

    if (!options.preset.empty() || !options.settings.empty())
    {
        constexpr int kChannels = 2;
        // Preparing is needed only to pass a preset or settings to the plug-in; the test-signal
        // rate stands in as the rate because no audio is rendered.
        if (!plugin->prepare (kTestSignalRate, options.block, kChannels))
            return fail ("the plug-in could not be prepared", kExitFailure);
        if (!options.preset.empty() && !plugin->loadFactoryPreset (juce::String (options.preset)))
            return fail ("no factory preset '" + juce::String (options.preset) + "'", kExitUsage);
        if (const auto refusal = applySettings (*plugin, options.settings); refusal.isNotEmpty())
            return fail (refusal, kExitUsage);
        // The host hands parameter changes over with a block.
        juce::AudioBuffer<float> silence (kChannels, options.block);
        silence.clear();
        // One silent block carries the preset and settings into the plug-in before the editor
        // reads them.
        plugin->process (silence);
    }

    const auto opening = juce::Time::getMillisecondCounterHiRes();
    // Integer per cent of the base size: scale 150 asks for 1500 x 750, scale 75 for 750 x 375.
    const int width = kEditorWidth * options.scale / 100;
    auto editor = plugin->openEditor (error, width, kEditorHeight * options.scale / 100);
    if (editor == nullptr)
        return fail (error, kExitFailure);
    // Capturing before the first paint could save an empty window, hence the wait with its own
    // timeout.
    if (!editor->waitForPaint (kEditorPaintTimeoutMs))
        return fail ("the editor did not paint its window within " + juce::String (kEditorPaintTimeoutMs / 1000) +
                         " s (" + editor->describeWindow() + ")",
                     kExitFailure);
    const auto paintedAfterMs = juce::Time::getMillisecondCounterHiRes() - opening;

    const auto shot = editor->capture (error);
    // The editor is closed as soon as the image is taken, before the file is written or an error
    // is reported.
    editor.reset();
    if (!shot.isValid())
        return fail (error, kExitFailure);

    const auto outputFile = resolvePath (options.editorShot);
    if (!writePng (outputFile, shot, error))
        return fail (error, kExitFailure);

    std::cout << "module    " << moduleFile.getFullPathName() << " (" << plugin->formatName() << ")\n"
              << "editor    " << shot.getWidth() << " x " << shot.getHeight() << " pixels, asked for " << options.scale
              << " % of " << kEditorWidth << " x " << kEditorHeight << "\n";
    // A shot narrower or wider than asked means the editor resized itself, explained by the note
    // below.
    if (shot.getWidth() != width)
        std::cout << "          the editor fits itself to the screen it opens on: for a larger size, give the "
                     "display a larger screen (xvfb-run -s '-screen 0 2560x1440x24')\n";
    std::cout << "painted   " << juce::String (paintedAfterMs, 0) << " ms after opening\n"
              << "output    " << outputFile.getFullPathName() << " (PNG)\n";
    return kExitOk;
}

int run (const RenderOptions& options)
{
    // The GUI initialiser stays alive for the whole of run, covering both the editor shot and the
    // audio render.
    const juce::ScopedJuceInitialiser_GUI juceInit;
    if (options.shootsEditor())
        return shootEditor (options);
    juce::String error;

    Input input;
    if (options.usesTestSignal())
    {
        input.sampleRate = kTestSignalRate;
        input.audio = makeTestSignal (kTestSignalRate);
        input.description = "built-in test signal (kick, bass line, chord pad, hi-hat)";
    }
    else if (auto read = readInput (resolvePath (options.input), error))
    {
        // readInput fills error only when it returns nothing, so this branch always has audio.
        input = std::move (*read);
    }
    else
    {
        return fail (error, kExitFailure);
    }

    const auto moduleFile = resolvePath (options.plugin);
    auto plugin = ostrel::host::loadPlugin (moduleFile, error);
    if (plugin == nullptr)
        return fail (error, kExitFailure);

    const int channels = input.audio.getNumChannels();
    // The plug-in is prepared for the input's own rate and channel count, 1 or 2.
    if (!plugin->prepare (input.sampleRate, options.block, channels))
        return fail ("the plug-in refused " + juce::String (channels) + " channel(s) at " +
                         juce::String (input.sampleRate) + " Hz",
                     kExitFailure);

    // The preset first, so that the settings change it rather than the other way round.
    if (!options.preset.empty() && !plugin->loadFactoryPreset (juce::String (options.preset)))
        return fail (
            "no factory preset '" + juce::String (options.preset) + "'" +
                (plugin->formatName() == "CLAP" ? " (a CLAP plug-in has no program list to load it from)" : ""),
            kExitUsage);

    if (const auto refusal = applySettings (*plugin, options.settings); refusal.isNotEmpty())
        return fail (refusal, kExitUsage);

    if (!options.settings.empty() || !options.preset.empty())
    {
        // The host hands parameter changes over with a block; preparing once more afterwards starts
        // the render from a clean state with the preset and settings in force and their latency
        // reported.
        juce::AudioBuffer<float> silence (channels, options.block);
        silence.clear();
        plugin->process (silence);
        // Re-preparing resets the plug-in's state after the silent block, so the render does not
        // start with its tail.
        if (!plugin->prepare (input.sampleRate, options.block, channels))
            return fail ("the plug-in could not be prepared again after the settings", kExitFailure);
    }

    // Read after the last prepare, so the latency reflects the preset and settings.
    const int latency = plugin->latencySamples();
    const int length = input.audio.getNumSamples();
    // Example: latency 64 and 48000 input samples give a 48064-sample buffer whose last 64 samples
    // stay zero.
    juce::AudioBuffer<float> work (channels, length + latency);
    work.clear();
    for (int c = 0; c < channels; ++c)
        work.copyFrom (c, 0, input.audio, c, 0, length);

    // The block size is the same one given to prepare, so no call exceeds it.
    const double cpuSeconds = processInBlocks (*plugin, work, options.block);

    // Dropping the first `latency` samples lines the output up with the input.
    juce::AudioBuffer<float> output (channels, length);
    // With latency 64, output samples 0 to 47999 come from work samples 64 to 48063.
    for (int c = 0; c < channels; ++c)
        output.copyFrom (c, 0, work, c, latency, length);

    const auto outputFile = resolvePath (options.output);
    if (!writeOutput (outputFile, output, input.sampleRate, error))
        return fail (error, kExitFailure);

    // Seconds of audio at the input's rate, used both in the report and for the realtime factor.
    const double audioSeconds = length / input.sampleRate;
    std::cout << "input     " << input.description << "\n"
              << "module    " << moduleFile.getFullPathName() << " (" << plugin->formatName() << ")\n"
              << "audio     " << input.sampleRate << " Hz, " << channels
              << (channels == 1 ? " channel, " : " channels, ") << length << " samples ("
              << juce::String (audioSeconds, 3) << " s), blocks of " << options.block << "\n"
              << "preset    " << (options.preset.empty() ? "none" : options.preset) << "\n"
              << "settings  " << settingsText (options.settings, !options.preset.empty()) << "\n"
              << "latency   " << latency << " samples, compensated: the first " << latency
              << " output samples dropped and " << latency << " zeros fed after the input\n"
              << "peak      in " << peakText (input.audio) << ", out " << peakText (output) << "\n";
    // The guard avoids dividing by zero when the clock reports no CPU time, for example on a very
    // short input.
    if (cpuSeconds > 0.0)
        std::cout << "speed     " << juce::String (audioSeconds / cpuSeconds, 1) << "x realtime ("
                  << juce::String (audioSeconds, 3) << " s of audio in " << juce::String (cpuSeconds, 3)
                  << " s of processing-thread CPU time)\n";
    std::cout << "output    " << outputFile.getFullPathName() << " (" << kOutputBits << "-bit float WAV)\n";
    return kExitOk;
}
} // namespace

int main (int argc, char* argv[])
{
    // The program name in argv[0] is left out, as parseRenderOptions expects.
    const auto parsed = parseRenderOptions (std::vector<std::string> (argv + 1, argv + argc));
    // Errors are checked before help, so "--help" next to a bad argument still exits with
    // kExitUsage.
    if (!parsed.error.empty())
    {
        std::cerr << "ostrel-render: " << parsed.error << "\n" << usageText();
        return kExitUsage;
    }
    if (parsed.options.help)
    {
        std::cout << usageText();
        return kExitOk;
    }
    // run owns JUCE's initialisation, so a parse error or help exits without starting it.
    return run (parsed.options);
}
