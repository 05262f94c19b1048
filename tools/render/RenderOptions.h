#pragma once

#include <string>
#include <vector>

namespace ostrel::render
{
// What the process returns: 1 when a file or the module fails, 2 when the command line asks for
// something that does not exist (an option, a parameter id, a parameter value).
enum ExitCode
{
    kExitOk = 0,
    kExitFailure = 1,
    kExitUsage = 2
};

constexpr int kDefaultBlock = 512;
constexpr int kMaxBlock = 65536;
// The editor's size for a shot, in per cent of its own size.
constexpr int kDefaultScale = 100;
constexpr int kMinScale = 75;
constexpr int kMaxScale = 200;
constexpr const char* kTestSignalOutput = "ostrel-render.wav";

// One "id=value" from the command line; the value is the text a user would type ("4x", "-3").
struct ParameterSetting
{
    std::string id;
    std::string value;
};

struct RenderOptions
{
    std::string plugin = "~/.vst3/OSTREL.vst3";
    int block = kDefaultBlock;
    // No input: the built-in test signal, written to kTestSignalOutput.
    std::string input;
    std::string output;
    std::vector<ParameterSetting> settings;
    // "preset=NAME": a factory preset loaded through the host's program list before the settings.
    std::string preset;
    // "--editor-shot FILE.png": no audio; the editor's window is saved as a PNG instead, at
    // `scale` per cent of the editor's size at 100 % (1000 x 500).
    std::string editorShot;
    int scale = kDefaultScale;
    bool help = false;

    bool usesTestSignal() const { return input.empty(); }
    bool shootsEditor() const { return !editorShot.empty(); }
};

struct ParsedOptions
{
    RenderOptions options;
    // Empty when the arguments were understood; otherwise says what was wrong with which.
    std::string error;
};

// The arguments after the program name.
ParsedOptions parseRenderOptions (const std::vector<std::string>& arguments);

std::string usageText();
} // namespace ostrel::render
