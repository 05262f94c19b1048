/*
 * Turns the render tool's arguments into a RenderOptions value or an error message in one
 * left-to-right pass. Each argument is sorted as a known flag (some take the next argument as
 * their value), an unknown dash option, an id=value setting or a file name. The first problem
 * found ends the pass and is returned with the options filled so far. After the pass, the file
 * count and the editor-shot and scale options are checked against each other to choose the input
 * and output, and usageText describes the same options with the limits from the header.
 */
#include "tools/render/RenderOptions.h"

#include <cctype>
#include <charconv>

namespace ostrel::render
{
namespace
{
// Looks like a parameter setting on the command line, but no parameter has this id.
constexpr const char* kPresetOption = "preset";

// An identifier starts with an ASCII letter and continues with letters, digits or underscores; the
// casts to unsigned char keep negative char values out of the <cctype> calls.
bool isIdentifier (const std::string& text)
{
    if (text.empty() || !std::isalpha ((unsigned char) text.front()))
        return false;
    for (const char c : text)
        if (!std::isalnum ((unsigned char) c) && c != '_')
            return false;
    return true;
}

// "id=value" with an identifier before the '=', so that a path such as "./take=2.wav" still
// counts as a file.
bool looksLikeSetting (const std::string& argument)
{
    const auto equals = argument.find ('=');
    // Only the text before the first '=' is tested: "drive=7" and "stage=a=b" count as settings,
    // while "./take=2.wav" fails at the '.' and "=x" has an empty id, so both are files.
    return equals != std::string::npos && isIdentifier (argument.substr (0, equals));
}

// A whole number within [lowest, highest], written as nothing else.
bool parseWhole (const std::string& text, int lowest, int highest, int& result)
{
    int value = 0;
    const auto* end = text.data() + text.size();
    // from_chars accepts no leading '+' or whitespace and reports result_out_of_range beyond int,
    // so "+5", " 5" and "99999999999" all fail; the last != end test rejects trailing text such as
    // "512k".
    const auto [last, problem] = std::from_chars (text.data(), end, value);
    if (problem != std::errc() || last != end || value < lowest || value > highest)
        return false;
    // The result is written only on success, so a rejected value leaves the previous one in place.
    result = value;
    return true;
}
} // namespace

ParsedOptions parseRenderOptions (const std::vector<std::string>& arguments)
{
    ParsedOptions parsed;
    auto& options = parsed.options;
    std::vector<std::string> files;
    // Records an explicit --scale, because the parsed value alone cannot show whether the default
    // was given by hand.
    bool scaleGiven = false;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--help" || argument == "-h")
        {
            // Parsing goes on after a help flag, so a later bad argument still produces an error.
            options.help = true;
        }
        else if (argument == "--plugin" || argument == "--block" || argument == "--editor-shot" ||
                 argument == "--scale")
        {
            // A value flag given as the last argument has nothing to take.
            if (i + 1 == arguments.size())
            {
                parsed.error = argument + " needs a value";
                return parsed;
            }
            // The ++i consumes the value, so a value such as "-x" or "a=b" is never read as an
            // option or a setting.
            const auto& value = arguments[++i];
            if (argument == "--plugin")
            {
                // A repeated flag keeps its last value.
                options.plugin = value;
            }
            else if (argument == "--editor-shot")
            {
                options.editorShot = value;
            }
            else if (argument == "--block" && !parseWhole (value, 1, kMaxBlock, options.block))
            {
                parsed.error = "--block takes a whole number of samples from 1 to " + std::to_string (kMaxBlock) +
                               ", not '" + value + "'";
                return parsed;
            }
            else if (argument == "--scale" && !parseWhole (value, kMinScale, kMaxScale, options.scale))
            {
                parsed.error = "--scale takes a whole number of per cent from " + std::to_string (kMinScale) + " to " +
                               std::to_string (kMaxScale) + ", not '" + value + "'";
                return parsed;
            }
            else if (argument == "--scale")
            {
                scaleGiven = true;
            }
        }
        else if (argument.size() > 1 && argument.front() == '-')
        {
            parsed.error = "unknown option '" + argument + "'";
            return parsed;
        }
        else if (looksLikeSetting (argument))
        {
            const auto equals = argument.find ('=');
            ParameterSetting setting { argument.substr (0, equals), argument.substr (equals + 1) };
            // Catches "drive=" with nothing after the '='.
            if (setting.value.empty())
            {
                parsed.error = "no value given for parameter '" + setting.id + "'";
                return parsed;
            }
            if (setting.id == kPresetOption)
            {
                // A second preset is refused rather than replacing the first.
                if (!options.preset.empty())
                {
                    parsed.error = "one preset only, not '" + options.preset + "' and '" + setting.value + "'";
                    return parsed;
                }
                options.preset = setting.value;
            }
            else
            {
                // Settings keep their order, duplicates included, so a later "drive=7" is applied
                // after an earlier "drive=3".
                options.settings.push_back (std::move (setting));
            }
        }
        else
        {
            files.push_back (argument);
        }
    }

    // With an editor shot, no files are allowed and the output stays empty.
    if (options.shootsEditor())
    {
        if (!files.empty())
            parsed.error = "--editor-shot renders no audio: give no WAV files with it";
    }
    else if (scaleGiven)
    {
        parsed.error = "--scale sets the size of the editor for --editor-shot, which is missing";
    }
    else if (files.size() == 2)
    {
        options.input = files[0];
        options.output = files[1];
    }
    else if (files.empty())
    {
        // No files leave input empty, which usesTestSignal reads as the built-in signal.
        options.output = kTestSignalOutput;
    }
    else
    {
        parsed.error = "give an input and an output WAV file, or neither to render the built-in test signal";
    }
    return parsed;
}

std::string usageText()
{
    return "usage: ostrel-render [--plugin PATH] [--block N] [input.wav output.wav] [preset=NAME] [id=value ...]\n"
           "       ostrel-render [--plugin PATH] --editor-shot FILE.png [--scale N] [preset=NAME] [id=value ...]\n"
           "  Renders audio through the plug-in (default ~/.vst3/OSTREL.vst3). Without files it renders\n"
           "  a built-in 6 s test signal at 48 kHz into ostrel-render.wav in the current folder.\n"
           "  --block N    samples per process call, 1 to " +
           std::to_string (kMaxBlock) + " (default " + std::to_string (kDefaultBlock) +
           ")\n"
           "  --editor-shot FILE.png\n"
           "               renders no audio: opens the plug-in's editor in a window as a host does, waits\n"
           "               for its first paint and saves the window as a PNG. Needs an X display; without\n"
           "               one, run under xvfb-run -a -s '-screen 0 2560x1440x24'\n"
           "  --scale N    the editor's size for --editor-shot, in per cent of 1000 x 500, " +
           std::to_string (kMinScale) + " to " + std::to_string (kMaxScale) + " (default " +
           std::to_string (kDefaultScale) +
           ")\n"
           "  preset=NAME  load a factory preset first, through the host's program list (VST3 only):\n"
           "               'preset=Vocal Silk'; settings given as id=value then change it further\n"
           "  id=value     a parameter by id, the value as the plug-in shows it: os=4x stage=IRON drive=7\n"
           "  The output is shifted by the plug-in's latency so that it lines up with the input.\n";
}
} // namespace ostrel::render
