#include "dsp/DriveStage.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <string>

using kelvra::dsp::DriveStage;
namespace test = kelvra::dsp::test;

namespace
{
namespace Constants
{
constexpr double rate = 96000.0; // 48 kHz at 2x
constexpr bool tube = false;
constexpr bool iron = true;
} // namespace Constants

DriveStage prepared (float drive, bool iron, double rate = Constants::rate)
{
    DriveStage stage;
    stage.prepare (rate);
    stage.setDrive (drive, iron);
    return stage;
}

std::vector<float> processMono (DriveStage& stage, std::vector<float> signal)
{
    float* channels[] = { signal.data() };
    stage.process (channels, 1, (int) signal.size());
    return signal;
}

std::string name (float drive, bool iron)
{
    return std::string (iron ? "IRON" : "TUBE") + " at drive " + std::to_string (drive);
}
} // namespace

TEST (DriveStage, QuietSignalsKeepTheirLevelAtAnyDrive)
{
    const int count = (int) Constants::rate;
    const auto input = test::sine (1000.0, Constants::rate, 0.001f, count);
    for (const float drive : { 0.0f, 3.0f, 10.0f })
    {
        auto stage = prepared (drive, Constants::tube);
        const auto out = processMono (stage, input);
        const double gainDb = test::toDb (test::rms (out, (size_t) count / 2, (size_t) count) /
                                          test::rms (input, (size_t) count / 2, (size_t) count));
        EXPECT_NEAR (gainDb, 0.0, 0.1) << name (drive, Constants::tube);
    }
}

TEST (DriveStage, LoudSignalAtFullDriveIsCompressed)
{
    const int count = (int) Constants::rate;
    const auto input = test::sine (1000.0, Constants::rate, 1.0f, count);
    auto stage = prepared (10.0f, Constants::tube);
    const auto out = processMono (stage, input);
    const double gainDb = test::toDb (test::rms (out, (size_t) count / 2, (size_t) count) /
                                      test::rms (input, (size_t) count / 2, (size_t) count));
    EXPECT_LT (gainDb, -10.0) << "a full-scale sine at drive 10 should lose level to saturation";
}

TEST (DriveStage, SilenceGivesExactSilence)
{
    const std::vector<float> silence (4096, 0.0f);
    for (const bool character : { Constants::tube, Constants::iron })
        for (const float drive : { 0.0f, 3.0f, 10.0f })
        {
            auto stage = prepared (drive, character);
            EXPECT_EQ (processMono (stage, silence), silence) << name (drive, character);
        }
}

TEST (DriveStage, DcOffsetDecaysThroughTheBlocker)
{
    // 4 Hz: the offset falls by exp(-2 pi 4 t), about 3.5e-6 after half a second.
    const auto input = std::vector<float> ((size_t) Constants::rate / 2, 0.1f);
    for (const bool character : { Constants::tube, Constants::iron })
    {
        auto stage = prepared (3.0f, character);
        const auto out = processMono (stage, input);
        EXPECT_GT (std::abs (out.front()), 0.05f) << name (3.0f, character);
        EXPECT_LT (std::abs (out.back()), 1e-5f) << name (3.0f, character);
    }
}

TEST (DriveStage, IronToneLowPassSitsAtNearNyquistButAtMost28kHz)
{
    struct Case
    {
        int factor;
        double expectedHz;
    };
    const Case cases[] = { { 1, 19845.0 }, { 2, 28000.0 }, { 4, 28000.0 } };

    for (const auto& c : cases)
    {
        const double rate = 44100.0 * c.factor;
        const auto stage = prepared (3.0f, Constants::iron, rate);
        const double cornerHz = -std::log (1.0 - (double) stage.toneCoefficient) * rate / (2.0 * test::kPi);
        EXPECT_NEAR (cornerHz, c.expectedHz, 0.5) << "44.1 kHz at " << c.factor << "x";
    }
}
