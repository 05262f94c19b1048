// Samples no real signal holds, through both built modules: a sample that is not a number, an
// infinite one or an absurdly large one must leave every output sample finite, and the plug-in
// must sound as before right after, however its settings stand.

#include "tools/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
namespace BadSampleConstants
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double seconds = 1.5;
constexpr double toneHz = 220.0;
constexpr float toneLevel = 0.25f;
// Where the bad sample goes, and the stretch after it that must sound as an untouched run does.
constexpr int badAt = 24000 + 77;
constexpr int compareFrom = badAt + 4800; // 100 ms later
constexpr int compareTo = compareFrom + 9600;
constexpr double normalToleranceDb = 0.5;
// The auto gain averages the input's power over 1.5 s: a sample far above full scale moves that
// average for as long, within the compensation's +-18 dB.
constexpr double autoGainRangeDb = 18.0;
} // namespace BadSampleConstants

struct Run
{
    std::vector<float> left, right;
    bool finite = true;
};

// The tone through a fresh instance of the module, with the bad value written into the left
// channel at BadSampleConstants::badAt (none when badValue is null).
Run play (const char* module, const char* settings, const float* badValue)
{
    juce::String error;
    auto plugin = ostrel::host::loadPlugin (juce::File (module), error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }
    EXPECT_TRUE (plugin->prepare (BadSampleConstants::rate, BadSampleConstants::block, 2));
    for (const auto& setting : juce::StringArray::fromTokens (settings, " ", ""))
        EXPECT_TRUE (plugin->setParameterText (setting.upToFirstOccurrenceOf ("=", false, false),
                                               setting.fromFirstOccurrenceOf ("=", false, false)))
            << setting;

    Run run;
    const auto length = (int) (BadSampleConstants::seconds * BadSampleConstants::rate);
    juce::AudioBuffer<float> audio (2, BadSampleConstants::block);
    for (int start = 0; start < length; start += BadSampleConstants::block)
    {
        for (int i = 0; i < BadSampleConstants::block; ++i)
        {
            const auto t = (double) (start + i) / BadSampleConstants::rate;
            const auto sample = BadSampleConstants::toneLevel *
                                (float) std::sin (juce::MathConstants<double>::twoPi * BadSampleConstants::toneHz * t);
            audio.setSample (0, i, badValue != nullptr && start + i == BadSampleConstants::badAt ? *badValue : sample);
            audio.setSample (1, i, sample);
        }
        plugin->process (audio);
        for (int i = 0; i < BadSampleConstants::block; ++i)
        {
            run.left.push_back (audio.getSample (0, i));
            run.right.push_back (audio.getSample (1, i));
            run.finite = run.finite && std::isfinite (audio.getSample (0, i)) && std::isfinite (audio.getSample (1, i));
        }
    }
    return run;
}

double rmsDb (const std::vector<float>& samples, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) samples[(size_t) i] * samples[(size_t) i];
    return 10.0 * std::log10 (sum / (to - from) + 1.0e-30);
}
} // namespace

TEST (BadSamples, LeaveTheOutputFiniteAndTheSoundAsItWas)
{
    const struct
    {
        const char* name;
        float value;
    } badRows[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN() },
        { "+infinity", std::numeric_limits<float>::infinity() },
        { "-infinity", -std::numeric_limits<float>::infinity() },
        { "1e20", 1.0e20f },
        { "the largest float", std::numeric_limits<float>::max() },
    };
    const struct
    {
        const char* name;
        const char* settings;
        bool autoGain;
    } settingRows[] = {
        { "defaults", "", false },
        { "auto gain", "autogain=On", true },
        { "auto gain, IRON 4x, every band up, M/S",
          "autogain=On stage=IRON os=4x drive=10 chan=M/S lowBoost=10 highBoost=10 lmPeak=10 hmPeak=10 air=10 "
          "lowBoost2=10 air2=10",
          true },
    };

    for (const char* module : { OSTREL_CLAP_MODULE, OSTREL_VST3_MODULE })
        for (const auto& settings : settingRows)
        {
            const auto reference = play (module, settings.settings, nullptr);
            ASSERT_TRUE (reference.finite);
            for (const auto& bad : badRows)
            {
                const auto trace = juce::File (module).getFileName() + ", " + settings.name + ", " + bad.name;
                const auto run = play (module, settings.settings, &bad.value);
                EXPECT_TRUE (run.finite) << trace;

                // Read as silence, a sample that is not a number changes nothing audible; an
                // absurd finite one only stirs the auto gain's long average.
                const bool finiteBad = std::isfinite (bad.value);
                const auto tolerance = settings.autoGain && finiteBad ? BadSampleConstants::autoGainRangeDb
                                                                      : BadSampleConstants::normalToleranceDb;
                for (const auto channel : { &Run::left, &Run::right })
                {
                    const auto played =
                        rmsDb (run.*channel, BadSampleConstants::compareFrom, BadSampleConstants::compareTo);
                    const auto expected =
                        rmsDb (reference.*channel, BadSampleConstants::compareFrom, BadSampleConstants::compareTo);
                    EXPECT_NEAR (played, expected, tolerance) << trace;
                }
            }
        }
}
