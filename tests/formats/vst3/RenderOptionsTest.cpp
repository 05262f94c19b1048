/*
 * Checks parseRenderOptions against tables of command lines. Accepted lines must give the expected
 * plug-in path, input, output, parameter settings, block size and editor-shot scale with an empty
 * error. Help flags must set help without an error. Refused lines must give an error that quotes
 * the offending piece. Each row is reported as its arguments joined in quotes, so a failure names
 * the command line behind it.
 */
#include "tools/render/RenderOptions.h"

#include <gtest/gtest.h>

namespace
{
using ostrel::render::parseRenderOptions;

// Joins the arguments with single spaces and wraps them in quotes, so an empty list shows as '' in
// a failure message.
std::string joined (const std::vector<std::string>& arguments)
{
    std::string text;
    for (const auto& a : arguments)
        text += (text.empty() ? "" : " ") + a;
    return "'" + text + "'";
}

// Writes the parsed settings back as id=value pairs in parsed order, so a row can compare them as
// one string; stage=IRON then drive=7 gives "stage=IRON drive=7".
std::string settingsText (const ostrel::render::RenderOptions& options)
{
    std::string text;
    for (const auto& s : options.settings)
        text += (text.empty() ? "" : " ") + s.id + "=" + s.value;
    return text;
}
} // namespace

TEST (RenderOptions, ReadsWhatTheCommandLineAsks)
{
    // When nothing is given, the plug-in path defaults to ~/.vst3/OSTREL.vst3, the output to
    // ostrel-render.wav and the block to 512. Words with = are expected as settings wherever they
    // stand, except ./take=2.wav, which is expected as the input file. Blocks of 1 and 65536 must
    // both be accepted.
    const struct
    {
        std::vector<std::string> arguments;
        std::string plugin, input, output, settings;
        int block;
    } rows[] = {
        { {}, "~/.vst3/OSTREL.vst3", "", "ostrel-render.wav", "", 512 },
        { { "in.wav", "out.wav" }, "~/.vst3/OSTREL.vst3", "in.wav", "out.wav", "", 512 },
        { { "--plugin", "/b/OSTREL.vst3", "--block", "64", "in.wav", "out.wav", "os=4x", "output=-3" },
          "/b/OSTREL.vst3",
          "in.wav",
          "out.wav",
          "os=4x output=-3",
          64 },
        { { "stage=IRON", "a.wav", "drive=7", "b.wav" },
          "~/.vst3/OSTREL.vst3",
          "a.wav",
          "b.wav",
          "stage=IRON drive=7",
          512 },
        { { "drive=7" }, "~/.vst3/OSTREL.vst3", "", "ostrel-render.wav", "drive=7", 512 },
        { { "--block", "1", "./take=2.wav", "out.wav" }, "~/.vst3/OSTREL.vst3", "./take=2.wav", "out.wav", "", 1 },
        { { "--block", "65536", "output=+1.5 dB" },
          "~/.vst3/OSTREL.vst3",
          "",
          "ostrel-render.wav",
          "output=+1.5 dB",
          65536 },
    };
    for (const auto& row : rows)
    {
        const auto parsed = parseRenderOptions (row.arguments);
        const auto name = joined (row.arguments);
        ASSERT_EQ (parsed.error, "") << name;
        EXPECT_EQ (parsed.options.plugin, row.plugin) << name;
        EXPECT_EQ (parsed.options.input, row.input) << name;
        EXPECT_EQ (parsed.options.output, row.output) << name;
        EXPECT_EQ (settingsText (parsed.options), row.settings) << name;
        EXPECT_EQ (parsed.options.block, row.block) << name;
        // With no input file the tool renders its test signal, so usesTestSignal must be exactly
        // the reverse of having an input.
        EXPECT_EQ (parsed.options.usesTestSignal(), row.input.empty()) << name;
        EXPECT_FALSE (parsed.options.help) << name;
    }
}

TEST (RenderOptions, AnEditorShotRendersNoAudioAndTakesItsScale)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::string editorShot, settings;
        int scale;
    } rows[] = {
        { { "--editor-shot", "editor.png" }, "editor.png", "", 100 },
        { { "--editor-shot", "e.png", "--scale", "150" }, "e.png", "", 150 },
        { { "--scale", "75", "--plugin", "/b/OSTREL.clap", "--editor-shot", "e.png" }, "e.png", "", 75 },
        { { "--editor-shot", "e.png", "--scale", "200", "stage=IRON" }, "e.png", "stage=IRON", 200 },
    };
    // The scale defaults to 100 and may come before --editor-shot; settings still pass through
    // beside the shot.
    for (const auto& row : rows)
    {
        const auto parsed = parseRenderOptions (row.arguments);
        const auto name = joined (row.arguments);
        ASSERT_EQ (parsed.error, "") << name;
        EXPECT_TRUE (parsed.options.shootsEditor()) << name;
        EXPECT_EQ (parsed.options.editorShot, row.editorShot) << name;
        EXPECT_EQ (parsed.options.scale, row.scale) << name;
        EXPECT_EQ (settingsText (parsed.options), row.settings) << name;
        EXPECT_EQ (parsed.options.output, "") << name << ": no audio is written";
    }
    // Without --editor-shot, no editor shot is asked for.
    EXPECT_FALSE (parseRenderOptions ({}).options.shootsEditor());
}

TEST (RenderOptions, HelpIsAnOptionNotAnError)
{
    for (const char* flag : { "--help", "-h" })
    {
        const auto parsed = parseRenderOptions ({ flag });
        EXPECT_EQ (parsed.error, "") << flag;
        EXPECT_TRUE (parsed.options.help) << flag;
    }
}

TEST (RenderOptions, RefusesWhatItCannotUseAndSaysWhy)
{
    // Refused are: one or three file names; a block outside 1..65536 or not a whole number; an
    // option without its value; an unknown option; a setting with no value; a scale outside
    // 75..200 or not a whole number; --scale without --editor-shot; and WAV files together with an
    // editor shot.
    const struct
    {
        std::vector<std::string> arguments;
        std::string errorMentions;
    } rows[] = {
        { { "in.wav" }, "an input and an output" },
        { { "a.wav", "b.wav", "c.wav" }, "an input and an output" },
        { { "--block", "0" }, "'0'" },
        { { "--block", "65537" }, "'65537'" },
        { { "--block", "64k" }, "'64k'" },
        { { "--block", "-5" }, "'-5'" },
        { { "--block" }, "--block needs a value" },
        { { "--plugin" }, "--plugin needs a value" },
        { { "--fast", "in.wav", "out.wav" }, "'--fast'" },
        { { "drive=" }, "'drive'" },
        { { "--editor-shot" }, "--editor-shot needs a value" },
        { { "--editor-shot", "e.png", "--scale" }, "--scale needs a value" },
        { { "--editor-shot", "e.png", "--scale", "74" }, "'74'" },
        { { "--editor-shot", "e.png", "--scale", "201" }, "'201'" },
        { { "--editor-shot", "e.png", "--scale", "1.5" }, "'1.5'" },
        { { "--editor-shot", "e.png", "--scale", "150%" }, "'150%'" },
        { { "--scale", "150" }, "--editor-shot" },
        { { "--editor-shot", "e.png", "in.wav", "out.wav" }, "no WAV files" },
    };
    for (const auto& row : rows)
    {
        const auto parsed = parseRenderOptions (row.arguments);
        // Only a fragment of the message is checked, so the wording around the quoted token may
        // change freely.
        EXPECT_NE (parsed.error.find (row.errorMentions), std::string::npos)
            << joined (row.arguments) << " gave error '" << parsed.error << "', expected it to mention "
            << row.errorMentions;
    }
}
