// Preset files are outside input: whatever a file holds reaches the preset reader when the file
// is loaded or the presets folder is listed. Every input must be read or refused without a crash,
// a hang or a sanitizer report, and a preset that was read must read back after it is written.
#include "state/PresetFile.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{
// The files one fuzzing process works in, removed when it ends.
struct Files
{
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("ostrel-preset-fuzz-" + juce::String ((int) getpid()));
    const juce::File input = folder.getChildFile ("input.ostrel");
    const juce::File written = folder.getChildFile ("written.ostrel");

    Files() { folder.createDirectory(); }
    ~Files() { folder.deleteRecursively(); }
};

Files& files()
{
    static Files shared;
    return shared;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto& f = files();
    if (!f.input.replaceWithData (data, size))
        std::abort();

    const auto preset = kelvra::presets::readPresetFile (f.input);
    if (preset.has_value() && kelvra::presets::writePresetFile (f.written, *preset) &&
        !kelvra::presets::readPresetFile (f.written).has_value())
        std::abort();
    return 0;
}
