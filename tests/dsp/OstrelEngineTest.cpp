/*
 * Tests drive OstrelEngine through a small Host that prepares it at 48 kHz, copies a Settings
 * value into the engine, its two equaliser sets and its drive stage, then feeds stereo buffers to
 * process in blocks of 64 samples. Helper functions build flat settings, modified copies, and
 * constant, silent and sliced signals. Each test checks the output sample for sample or by level
 * against the input, a second run or a worked expectation. The areas covered are the exact flat
 * path, latency, bypass and channel-mode transitions, auto gain, clip detection, flush-to-zero,
 * reset and bad input samples. Settings must be applied after prepare, and apply is called again
 * between runs to change them mid-stream.
 */
#include "dsp/OstrelEngine.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

namespace test = kelvra::dsp::test;
using Settings = OstrelEngine::Settings;

namespace
{
namespace EngineConstants
{
// Every time in seconds is turned into samples at this rate, so 0.005 s is 240 samples and 0.02 s
// is 960.
constexpr double rate = 48000.0;
constexpr int maximumBlock = 512;
constexpr int block = 64; // what the host hands over per call
// Stage indexes compared with Settings::stage; Host::apply passes "stage == iron" to the drive.
constexpr int clean = 0, tube = 1, iron = 2;
// Values for Settings::channelMode; set B is unused in stereo, carries the right channel in
// leftRight and the side in midSide.
constexpr int stereo = 0, leftRight = 1, midSide = 2;
} // namespace EngineConstants

// Every knob at 0, CLEAN, auto gain off, output 0 dB, no oversampling.
Settings flat()
{
    Settings s;
    s.stage = EngineConstants::clean;
    // An oversampling factor of 1 has zero latency (see ImpulseLeavesLateByTheLatency), so flat
    // output lines up sample for sample with the input.
    s.oversampling = 1;
    return s;
}

// The settings arrive by value, so the caller's copy is left untouched and calls nest, as in with
// (with (flat(), boost), ...).
Settings with (Settings s, const std::function<void (Settings&)>& change)
{
    change (s);
    return s;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Hands the engine its settings and one block, as the processor does for every block.
struct Host
{
    // prepare must come before apply, because apply writes into the equalisers and drive that
    // prepare sets up for the rate and block size.
    explicit Host (const Settings& s, int maximumBlock = EngineConstants::maximumBlock)
    {
        engine.prepare (EngineConstants::rate, maximumBlock, s);
        apply (s);
    }

    // Setting engine.settings alone would not retarget the band sets or the drive. Tests call this
    // between runs to change settings mid-stream, the same way the engine gets them before each
    // block.
    void apply (const Settings& s)
    {
        engine.settings = s;
        engine.eqA.setTargets (s.bandsA);
        engine.eqB.setTargets (s.bandsB);
        // The drive is told both its amount and whether the IRON stage is selected.
        engine.drive.setDrive (s.drive, s.stage == EngineConstants::iron);
    }

    // Processes the signal in place, block by block; returns it.
    Stereo run (Stereo signal, int channels = 2, int blockSize = EngineConstants::block)
    {
        // The last block is shorter when the length is not a multiple of blockSize: 100 samples in
        // blocks of 64 become 64 and then 36.
        for (size_t start = 0; start < signal.left.size(); start += (size_t) blockSize)
        {
            // Both pointers are always formed, so right must be at least as long as left; the
            // channels argument decides how many the engine uses.
            float* pointers[] = { signal.left.data() + start, signal.right.data() + start };
            engine.process (pointers, channels, (int) std::min (signal.left.size() - start, (size_t) blockSize));
        }
        return signal;
    }

    OstrelEngine engine;
};

// Half-open range: slice (s, 0, half) and slice (s, half, 2 * half) together cover s exactly once.
Stereo slice (const Stereo& s, int from, int to)
{
    return { { s.left.begin() + from, s.left.begin() + to }, { s.right.begin() + from, s.right.begin() + to } };
}

Stereo same (const std::vector<float>& x)
{
    return { x, x };
}

Stereo constant (float value, double seconds)
{
    // The length is truncated to whole samples, so 0.03 s gives 1440.
    return same (std::vector<float> ((size_t) (seconds * EngineConstants::rate), value));
}

Stereo silence (double seconds)
{
    return constant (0.0f, seconds);
}

int samples (double seconds)
{
    // Truncates like constant(), so samples (0.0025) is 120 and samples (0.5) is 24000.
    return (int) (seconds * EngineConstants::rate);
}
} // namespace

// EXPECT_EQ on vectors demands bit equality, so with every knob at 0 and no oversampling the
// engine must not alter a single bit in either mode with one or two channels.
TEST (OstrelEngine, FlatCleanPathWithoutOversamplingIsBitExact)
{
    const Stereo input { test::noise (0.9f, 8192, 1), test::noise (0.9f, 8192, 2) };
    for (const int mode : { EngineConstants::stereo, EngineConstants::leftRight })
        for (const int channels : { 1, 2 })
        {
            Host host (with (flat(), [&] (auto& s) { s.channelMode = mode; }));
            const auto out = host.run (input, channels);
            EXPECT_EQ (out.left, input.left) << "mode " << mode << ", " << channels << " channel(s)";
            EXPECT_EQ (out.right, input.right) << "mode " << mode << ", " << channels << " channel(s)";
        }
}

TEST (OstrelEngine, ImpulseLeavesLateByTheLatency)
{
    struct Case
    {
        int factor, latency;
        bool bypass;
    };
    // Latency depends only on the factor (0, 16 and 24 samples), and the bypassed dry path is
    // delayed by the same amount.
    const Case cases[] = { { 1, 0, true },  { 2, 16, true },  { 4, 24, true },
                           { 1, 0, false }, { 2, 16, false }, { 4, 24, false } };

    for (const auto& c : cases)
    {
        const std::string name = std::to_string (c.factor) + "x" + (c.bypass ? " bypassed" : " processed");
        const auto settings = with (flat(), [&] (auto& s) { s.oversampling = c.factor; });
        Host host (settings);
        EXPECT_EQ (host.engine.latencySamples(), c.latency) << name;
        EXPECT_EQ (host.engine.factor(), c.factor) << name;

        // Let the bypass ramp (20 ms) finish first.
        host.apply (with (settings, [&] (auto& s) { s.bypass = c.bypass; }));
        // 0.03 s is 1440 samples, more than the 960 of the bypass ramp, so the impulse meets a
        // settled mix.
        host.run (silence (0.03));

        auto impulse = silence (EngineConstants::block / EngineConstants::rate);
        impulse.left[0] = impulse.right[0] = 1.0f;
        const auto out = host.run (impulse).left;
        // The peak is picked by magnitude, so an inverted impulse would still be found; its index
        // is the delay.
        const auto peak =
            std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - out.begin(), c.latency) << name;

        if (!c.bypass)
            continue;
        // Fully bypassed, the output is the dry input delayed, to within single-precision rounding.
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Only the delayed impulse may be non-zero; every other sample must be exactly 0, so
            // there is no ringing on the dry path.
            if (i == (size_t) c.latency)
                EXPECT_NEAR (out[i], 1.0f, 1e-6f) << name;
            else
                EXPECT_EQ (out[i], 0.0f) << name << ", sample " << i;
        }
    }
}

TEST (OstrelEngine, BandSetBFollowsTheChannelMode)
{
    // A boost only in set B: nothing in STEREO, the right channel in L/R, the side in M/S.
    struct Case
    {
        const char* name;
        int mode;
        bool measureMidSide;
        bool secondChanges; // right or side
    };
    const Case cases[] = {
        { "STEREO", EngineConstants::stereo, false, false },
        { "L/R", EngineConstants::leftRight, false, true },
        { "M/S", EngineConstants::midSide, true, true },
    };

    const int count = samples (0.5);
    const Stereo input { test::sine (3000.0, EngineConstants::rate, 0.2f, count), test::noise (0.2f, count, 3) };
    // Measuring in M/S turns L/R into mid = (L + R) / 2 and side = (L − R) / 2, e.g. L = 0.2, R =
    // 0 gives 0.1 and 0.1. In the other modes the buffers are compared as they are.
    const auto split = [&] (const Stereo& s, bool midSide)
    {
        if (!midSide)
            return s;
        Stereo ms { s.left, s.right };
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            ms.left[i] = (s.left[i] + s.right[i]) * 0.5f;
            ms.right[i] = (s.left[i] - s.right[i]) * 0.5f;
        }
        return ms;
    };

    for (const auto& c : cases)
    {
        Host host (with (flat(),
                         [&] (auto& s)
                         {
                             s.channelMode = c.mode;
                             s.bandsB.hmPeak = 10.0f;
                         }));
        const auto in = split (input, c.measureMidSide);
        const auto out = split (host.run (input), c.measureMidSide);

        // Largest absolute deviation per measured channel over the whole run.
        double firstDiff = 0.0, secondDiff = 0.0;
        for (size_t i = 0; i < in.left.size(); ++i)
        {
            firstDiff = std::max (firstDiff, (double) std::abs (out.left[i] - in.left[i]));
            secondDiff = std::max (secondDiff, (double) std::abs (out.right[i] - in.right[i]));
        }
        // The first channel (left or mid) has no boost in set A, so any deviation above rounding
        // means set B leaked into it.
        EXPECT_LT (firstDiff, 1e-6) << c.name << ": set A's channel must be untouched";
        if (c.secondChanges)
            EXPECT_GT (secondDiff, 0.05) << c.name << ": set B's channel must be boosted";
        else
            EXPECT_LT (secondDiff, 1e-6) << c.name << ": set B is unused";
    }
}

// Delta outputs the processed signal minus the dry one. On the flat path both are identical, so
// every mode must give exact zeros.
TEST (OstrelEngine, DeltaOfTheFlatPathIsExactSilence)
{
    const Stereo input { test::noise (0.9f, 4096, 4), test::noise (0.9f, 4096, 5) };
    for (const int mode : { EngineConstants::stereo, EngineConstants::leftRight, EngineConstants::midSide })
    {
        Host host (with (flat(),
                         [&] (auto& s)
                         {
                             s.channelMode = mode;
                             s.delta = true;
                         }));
        const auto out = host.run (input);
        const auto silent = std::vector<float> (input.left.size(), 0.0f);
        EXPECT_EQ (out.left, silent) << "mode " << mode;
        EXPECT_EQ (out.right, silent) << "mode " << mode;
    }
}

TEST (OstrelEngine, BypassRampsLinearlyOver20ms)
{
    // At -12 dB the processed level is known, so the mix can be read off the output.
    const auto processedSettings = with (flat(), [] (auto& s) { s.outputDb = -12.0f; });
    const float dry = 0.5f;
    // 0.5 at −12 dB is about 0.1256, far enough below 0.5 that the mix fraction can be read to
    // about 1e-4.
    const float processed = dry * (float) std::pow (10.0, -12.0 / 20.0);
    const int rampSamples = samples (0.02);

    for (const bool bypass : { true, false })
    {
        // The engine starts in the opposite bypass state and runs 10 ms before the switch.
        Host host (with (processedSettings, [&] (auto& s) { s.bypass = !bypass; }));
        host.run (constant (dry, 0.01));
        host.apply (with (processedSettings, [&] (auto& s) { s.bypass = bypass; }));
        const auto out = host.run (constant (dry, 0.03)).left;

        for (int i = 0; i < (int) out.size(); ++i)
        {
            // Progress at sample i is (i + 1) / 960, so the ramp reaches 0.5 at sample 479 and 1
            // at sample 959. After that the clamp holds the final state.
            const float progress = std::min ((float) (i + 1) / (float) rampSamples, 1.0f);
            const float mix = bypass ? progress : 1.0f - progress;
            // Mix is the dry share: when bypass is turning on it rises from 0 to 1, and when
            // bypass is turning off it falls from 1 to 0.
            EXPECT_NEAR (out[(size_t) i], processed + (dry - processed) * mix, 1e-4f)
                << "bypass " << (bypass ? "on" : "off") << ", sample " << i;
        }
    }
}

TEST (OstrelEngine, AutoGainHoldsOnSilentInput)
{
    // Were the gain worked out from a silent input it would sink to -18 dB and the signal would
    // come in quiet; held, the flat path stays exact throughout.
    Host host (with (flat(), [] (auto& s) { s.autoGain = true; }));
    // Half a second of silence comes first, then the tone, so auto gain sees nothing but zeros
    // before any signal.
    auto input = silence (0.5);
    const auto tone = test::sine (1000.0, EngineConstants::rate, 0.1f, samples (0.5));
    input.left.insert (input.left.end(), tone.begin(), tone.end());
    input.right.insert (input.right.end(), tone.begin(), tone.end());

    const auto out = host.run (input);
    // Exact equality with auto gain on means the gain stayed at unity through both the silence and
    // the tone.
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
}

TEST (OstrelEngine, AutoGainCompensatesWithinPlusMinus18dB)
{
    struct Case
    {
        const char* name;
        std::function<void (Settings&)> boost; // at 3 kHz
        double expectedDb;                     // output over input once settled
    };
    // First case: +8 dB at 3 kHz is fully undone, giving 0 dB. Second case: 26 dB of boost exceeds
    // the 18 dB limit, leaving 26 − 18 = 8 dB.
    const Case cases[] = {
        { "+8 dB boost, fully compensated", [] (auto& s) { s.bandsA.hmPeak = 10.0f; }, 0.0 },
        { "+26 dB boost, compensation stops at -18 dB",
          [] (auto& s)
          {
              s.bandsA.hmPeak = 10.0f;
              s.bandsA.highFreq = 3000.0f;
              s.bandsA.highBoost = 10.0f;
          },
          8.0 },
    };

    const int count = samples (4.0);
    // Four seconds of a quiet 3 kHz tone leave auto gain time to settle before the measurement.
    const auto input = same (test::sine (3000.0, EngineConstants::rate, 0.01f, count));
    // The measurement window starts at sample 192000 − 24000 = 168000, the last half second.
    const auto lastHalfSecond = (size_t) (count - samples (0.5));
    for (const auto& c : cases)
    {
        Host host (with (with (flat(), c.boost), [] (auto& s) { s.autoGain = true; }));
        const auto out = host.run (input);
        const double gainDb = test::toDb (test::rms (out.left, lastHalfSecond, (size_t) count) /
                                          test::rms (input.left, lastHalfSecond, (size_t) count));
        EXPECT_NEAR (gainDb, c.expectedDb, 0.1) << c.name;
    }
}

TEST (OstrelEngine, ClipFlagAboveMinusPointOneDbfs)
{
    struct Case
    {
        float peak;
        bool clips;
    };
    // −0.1 dBFS is 10^(−0.1/20) ≈ 0.98855. 0.9885531 sits at that level and is not flagged, while
    // ±0.99 both are, so the check uses the magnitude.
    const Case cases[] = { { 0.99f, true }, { -0.99f, true }, { 0.9885531f, false }, { 0.5f, false } };

    for (const auto& c : cases)
    {
        Host host (flat());
        auto input = silence (EngineConstants::block / EngineConstants::rate);
        // A single sample in the left channel is enough to set the flag.
        input.left[10] = c.peak;
        host.run (input);
        EXPECT_EQ (host.engine.clipFlag, c.clips) << "peak " << c.peak;
    }
}

TEST (OstrelEngine, ChannelModeChangeFadesToDryHoldsThenReturns)
{
    // Constant input and -12 dB output, so the dry mix can be read off the output. Expected:
    // dry in 5 ms, switch at the next block start, dry for latency + 5 ms, processed over 10 ms.
    struct Case
    {
        int factor, channels;
    };
    // The last case checks that a mono run keeps the same timing.
    const Case cases[] = { { 1, 2 }, { 2, 2 }, { 4, 2 }, { 2, 1 } };
    const float dry = 0.5f;
    const float tolerance = 1e-4f;

    for (const auto& c : cases)
    {
        const std::string name = std::to_string (c.factor) + "x, " + std::to_string (c.channels) + " channel(s)";
        const auto settings = with (flat(),
                                    [&] (auto& s)
                                    {
                                        s.oversampling = c.factor;
                                        s.outputDb = -12.0f;
                                    });
        Host host (settings);
        // The last sample of a settled 0.1 s run at −12 dB gives the processed level to scale the
        // mix against.
        const float processed = host.run (constant (dry, 0.1), c.channels).left.back();
        host.apply (with (settings, [] (auto& s) { s.channelMode = EngineConstants::midSide; }));
        const auto out = host.run (constant (dry, 0.1), c.channels).left;

        std::vector<float> mix (out.size());
        for (size_t i = 0; i < out.size(); ++i)
            mix[i] = (out[i] - processed) / (dry - processed);
        const auto isDry = [&] (float m) { return m >= 1.0f - tolerance; };

        // With a 5 ms fade, the first fully dry sample should fall at about 240.
        const int dryAt = (int) (std::find_if (mix.begin(), mix.end(), isDry) - mix.begin());
        EXPECT_NEAR (dryAt, samples (0.005), 1) << name << ": fade out";
        // mix[119] is about 0.5 only if the 240-sample fade is linear.
        EXPECT_NEAR (mix[(size_t) samples (0.0025) - 1], 0.5f, 0.01f) << name << ": half way out";

        // The switch waits for the next block start: dryAt = 240 gives 240 / 64 = 3, so the switch
        // is at 4 * 64 = 256.
        const int switchAt = (dryAt / EngineConstants::block + 1) * EngineConstants::block;
        // Searching backwards from the end finds the last fully dry sample.
        const int lastDry = (int) (std::find_if (mix.rbegin(), mix.rend(), isDry).base() - mix.begin()) - 1;
        // The dry hold covers the latency plus 5 ms. At 2x: 256 + 16 + 240 − 1 = 511.
        EXPECT_EQ (lastDry, switchAt + host.engine.latencySamples() + samples (0.005) - 1) << name << ": hold";

        // The search starts at lastDry so that the fade-out is not matched.
        const int processedAt =
            (int) (std::find_if (mix.begin() + lastDry, mix.end(), [&] (float m) { return m <= tolerance; }) -
                   mix.begin());
        // The return to processed takes 10 ms, 480 samples, with its midpoint 240 samples in.
        EXPECT_NEAR (processedAt - lastDry, samples (0.01), 1) << name << ": fade in";
        EXPECT_NEAR (mix[(size_t) (lastDry + samples (0.005))], 0.5f, 0.01f) << name << ": half way in";
    }
}

TEST (OstrelEngine, ChannelModeChangeWhilePlayingHasNoClick)
{
    // Set B boosts the lows, so M/S sounds different from STEREO and its filters have state to
    // lose; the switch must happen unheard.
    const auto settings = with (Settings {}, [] (auto& s) { s.bandsB.lowBoost = 10.0f; });
    const int half = samples (0.3);
    const Stereo input { test::sine (100.0, EngineConstants::rate, 0.3f, 2 * half),
                         test::sine (170.0, EngineConstants::rate, 0.2f, 2 * half) };

    Host host (settings);
    auto out = host.run (slice (input, 0, half));
    host.apply (with (settings, [] (auto& s) { s.channelMode = EngineConstants::midSide; }));
    const auto rest = host.run (slice (input, half, 2 * half));
    out.left.insert (out.left.end(), rest.left.begin(), rest.left.end());
    out.right.insert (out.right.end(), rest.right.begin(), rest.right.end());

    // 7200 samples are skipped from each edge so the reference steps come from settled signal.
    const auto steady = (size_t) samples (0.15); // well after any transition
    const auto middle = (size_t) half;
    for (const auto& [name, channel] : { std::pair { "left", &out.left }, std::pair { "right", &out.right } })
    {
        // The largest sample-to-sample step of the channel's steady signal before and after the
        // switch.
        const float ownStep = std::max (test::maxStep (*channel, steady, middle),
                                        test::maxStep (*channel, middle + steady, channel->size()));
        // Around the switch the step may exceed that by at most 5%, so a click would fail the
        // test.
        EXPECT_LE (test::maxStep (*channel, middle - steady, middle + steady), 1.05f * ownStep) << name;
    }
}

TEST (OstrelEngine, ChannelModeChangeStartsSetBAtItsTargets)
{
    // Set B is not run in STEREO, so it has not glided towards a boost made there; once M/S is in
    // force the side must carry the whole boost at once rather than glide up from stale values.
    const auto settings = flat();
    Host host (settings);
    // 50 ms of STEREO silence, during which set B is not run.
    host.run (silence (0.05));
    host.apply (with (settings,
                      [] (auto& s)
                      {
                          s.channelMode = EngineConstants::midSide;
                          s.bandsB.hmPeak = 10.0f;
                      }));

    // Left only: mid and side both carry half of it.
    const auto tone = test::sine (3000.0, EngineConstants::rate, 0.1f, samples (0.5));
    // Tone on the left only, so mid and side each carry half of it.
    const auto out = host.run ({ tone, std::vector<float> (tone.size(), 0.0f) });
    std::vector<float> side (tone.size());
    for (size_t i = 0; i < side.size(); ++i)
        side[i] = (out.left[i] - out.right[i]) * 0.5f;

    // The transition is over after 5 ms out, a block, 5 ms hold and 10 ms back.
    const double early = test::rms (side, (size_t) samples (0.03), (size_t) samples (0.05));
    const double settled = test::rms (side, (size_t) samples (0.4), side.size());
    EXPECT_NEAR (test::toDb (early / settled), 0.0, 0.05) << "side level just after the switch";
    // The side holds half the tone (−6.0206 dB), plus the 8 dB of a 10 on the peak band.
    EXPECT_NEAR (test::toDb (settled / test::rms (tone, 0, tone.size())), 8.0 - 6.0206, 0.05) << "boosted side";
}

TEST (OstrelEngine, EqInOutCrossfadesOver20msWithoutAStep)
{
    // +10 dB at the tone's frequency, where the peak adds no phase shift.
    const auto settings = with (flat(), [] (auto& s) { s.bandsA.lmPeak = 10.0f; });
    const int rampSamples = samples (0.02);
    // 0.2 s is 9600 samples, exactly 100 periods of 500 Hz, so each new part starts in phase with
    // where the last one ended.
    const auto part = [] { return same (test::sine (500.0, EngineConstants::rate, 0.1f, samples (0.2))); };
    // The tone's period is 96 samples and every part a whole number of periods, so each part
    // starts in phase.
    Host host (settings);
    const auto boosted = host.run (part()).left;
    // Reference step taken from the second half of the settled boosted run.
    const float boostedStep = test::maxStep (boosted, boosted.size() / 2, boosted.size());

    host.apply (with (settings, [] (auto& s) { s.eqIn = false; }));
    // The tone is the same on each call, so this is the exact dry input that goes into the next
    // run.
    const auto input = part().left;
    const auto out = host.run (part()).left;
    EXPECT_LE (test::maxStep (out, 0, out.size()), 1.01f * boostedStep) << "switching out";
    // The first output sample must follow on from the last boosted one without a jump larger than
    // one normal step.
    EXPECT_LE (std::abs (out.front() - boosted.back()), 1.01f * boostedStep) << "switching out";
    size_t exactFrom = out.size();
    // Walks back from the end while output equals input. exactFrom ends at the first index from
    // which the rest is bit-exact dry, expected near 960.
    while (exactFrom > 0 && out[exactFrom - 1] == input[exactFrom - 1])
        --exactFrom;
    EXPECT_NEAR ((double) exactFrom, rampSamples, 2) << "the equaliser leaves the path after 20 ms";

    // Applying the original settings switches the equaliser back in.
    host.apply (settings);
    const auto back = host.run (part()).left;
    EXPECT_LE (test::maxStep (back, 0, back.size()), 1.01f * boostedStep) << "switching in";
    // After the 960-sample ramp the step must equal the boosted one again, so the full boost is
    // back.
    EXPECT_NEAR (test::maxStep (back, (size_t) rampSamples, back.size()), boostedStep, 1e-4f) << "boost restored";
}

TEST (OstrelEngine, LongBlockRunsAsChunksOfThePreparedSize)
{
    // Starts from Settings {} and adds M/S, boosts in both sets and auto gain, so every stateful
    // part takes part.
    const auto settings = with (Settings {},
                                [] (auto& s)
                                {
                                    s.channelMode = EngineConstants::midSide;
                                    s.bandsA.highBoost = 6.0f;
                                    s.bandsB.lowBoost = 4.0f;
                                    s.autoGain = true;
                                });
    const int maximumBlock = 512;
    Stereo input { test::noise (0.3f, 2 * maximumBlock, 8), test::noise (0.3f, 2 * maximumBlock, 9) };
    // 1.5 at index 100 lies in the first 512 samples only.
    input.left[100] = 1.5f; // clips in the first chunk only

    Host whole (settings, maximumBlock);
    // One call of 1024 samples, twice the prepared maximum, must equal two calls of 512.
    const auto wholeOut = whole.run (input, 2, 2 * maximumBlock);

    Host split (settings, maximumBlock);
    std::vector<float> rmsOfHalves;
    Stereo splitOut = input;
    // Reads inputRms after each half to rebuild the whole-block figure.
    for (int start = 0; start < 2 * maximumBlock; start += maximumBlock)
    {
        float* pointers[] = { splitOut.left.data() + start, splitOut.right.data() + start };
        split.engine.process (pointers, 2, maximumBlock);
        rmsOfHalves.push_back (split.engine.inputRms);
    }

    EXPECT_EQ (wholeOut.left, splitOut.left);
    EXPECT_EQ (wholeOut.right, splitOut.right);
    EXPECT_TRUE (whole.engine.clipFlag) << "a clip in the first chunk counts for the whole block";
    // With equal-length halves, the whole RMS is sqrt((a² + b²) / 2), e.g. a = 0.3, b = 0.1 gives
    // sqrt(0.05) ≈ 0.2236.
    const float combined = std::sqrt ((rmsOfHalves[0] * rmsOfHalves[0] + rmsOfHalves[1] * rmsOfHalves[1]) / 2.0f);
    EXPECT_NEAR (whole.engine.inputRms, combined, 1e-6f * combined) << "input RMS over the whole block";
}

TEST (OstrelEngine, SilenceAfterALoudSignalLeavesNoSubnormalsUnderFlushToZero)
{
    // The processor runs every block with flush-to-zero and denormals-are-zero set.
    const unsigned int savedMode = _mm_getcsr();
    constexpr unsigned int kDenormalsAreZero = 0x0040;
    // Sets flush-to-zero and, through the named bit, denormals-are-zero.
    _mm_setcsr (savedMode | _MM_FLUSH_ZERO_ON | kDenormalsAreZero);

    for (const int stage : { EngineConstants::clean, EngineConstants::tube, EngineConstants::iron })
    {
        Host host (with (Settings {},
                         [&] (auto& s)
                         {
                             s.stage = stage;
                             s.oversampling = 4;
                             s.drive = 8.0f;
                             s.autoGain = true;
                             s.bandsA.lowBoost = 10.0f;
                             s.bandsA.highBoost = 10.0f;
                             s.bandsA.air = 10.0f;
                         }));
        // Half a second of full-scale noise fills the filters and the oversampling with state that
        // then decays during 3 s of silence.
        host.run ({ test::noise (1.0f, samples (0.5), 10), test::noise (1.0f, samples (0.5), 11) });
        const auto out = host.run (silence (3.0));
        // Counts subnormal samples in both channels.
        const auto subnormals = std::count_if (out.left.begin(), out.left.end(),
                                               [] (float x) { return std::fpclassify (x) == FP_SUBNORMAL; }) +
                                std::count_if (out.right.begin(), out.right.end(),
                                               [] (float x) { return std::fpclassify (x) == FP_SUBNORMAL; });
        EXPECT_EQ (subnormals, 0) << "stage " << stage;
    }

    // EXPECT failures do not abort the test, so this restore still runs.
    _mm_setcsr (savedMode);
}

TEST (OstrelEngine, ResetForgetsTheSignalButKeepsTheSettings)
{
    // After a reset the engine must behave exactly like a freshly prepared one with the same
    // settings: no filter or delay tail, level measures and auto gain started afresh.
    struct Case
    {
        const char* name;
        std::function<void (Settings&)> change;
    };
    const Case cases[] = {
        { "4x IRON M/S, bands boosted in both sets, auto gain",
          [] (auto& s)
          {
              s.oversampling = 4;
              s.stage = EngineConstants::iron;
              s.channelMode = EngineConstants::midSide;
              s.drive = 8.0f;
              s.autoGain = true;
              s.bandsA.lowBoost = s.bandsA.highBoost = s.bandsA.air = 10.0f;
              s.bandsB.lowBoost = s.bandsB.dip = 10.0f;
          } },
        { "2x TUBE L/R, auto gain",
          [] (auto& s)
          {
              s.channelMode = EngineConstants::leftRight;
              s.autoGain = true;
              s.bandsA.lmPeak = 10.0f;
          } },
        { "4x CLEAN bypassed",
          [] (auto& s)
          {
              s.oversampling = 4;
              s.stage = EngineConstants::clean;
              s.bypass = true;
          } },
    };

    // A whole number of auto-gain decision intervals, so both engines decide on the same samples.
    const int loudLength = 16 * 750;
    Stereo loud { test::noise (1.0f, loudLength, 12), test::noise (1.0f, loudLength, 13) };
    loud.left[100] = 1.5f; // sets the clip flag
    // Silence first, then a tone, so leftover tails and gain decisions would both show up.
    auto after = silence (0.1);
    const auto tone = test::sine (1000.0, EngineConstants::rate, 0.1f, samples (0.5));
    after.left.insert (after.left.end(), tone.begin(), tone.end());
    after.right.insert (after.right.end(), tone.begin(), tone.end());

    for (const auto& c : cases)
    {
        const auto settings = with (Settings {}, c.change);
        Host used (settings);
        used.run (loud);
        // After the reset the level measure must read 0 and the clip set by 1.5 must be cleared.
        used.engine.reset();
        EXPECT_EQ (used.engine.inputRms, 0.0f) << c.name;
        EXPECT_FALSE (used.engine.clipFlag) << c.name;

        // Freshly prepared with the same settings, so its output is what the reset engine must
        // reproduce bit for bit.
        Host fresh (settings);
        const auto out = used.run (after);
        const auto expected = fresh.run (after);
        EXPECT_EQ (out.left, expected.left) << c.name;
        EXPECT_EQ (out.right, expected.right) << c.name;
    }
}

TEST (OstrelEngine, NonFiniteAndAbsurdInputSamplesDoNotPoisonTheEngine)
{
    // One bad sample in the left channel of a tone, in M/S so it reaches both sides. Non-finite
    // samples count as silence and absurd ones are limited, so the tone carries on unharmed.
    struct Bad
    {
        const char* name;
        float value;
    };
    const Bad bad[] = { { "NaN", std::numeric_limits<float>::quiet_NaN() },
                        { "+inf", std::numeric_limits<float>::infinity() },
                        { "-inf", -std::numeric_limits<float>::infinity() },
                        { "1e20", 1e20f },
                        { "3e38", 3e38f },
                        { "-3e38", -3e38f } };
    const int badAt = samples (0.1);
    // The level is compared 50 to 100 ms after the bad sample, samples 7200 to 9600.
    const auto window = std::pair { (size_t) (badAt + samples (0.05)), (size_t) (badAt + samples (0.1)) };
    const Stereo input { test::sine (1000.0, EngineConstants::rate, 0.25f, samples (0.3)),
                         test::sine (400.0, EngineConstants::rate, 0.1f, samples (0.3)) };
    // 10^(18/20) ≈ 7.943, the ±18 dB auto-gain range.
    const float maxGain = (float) std::pow (10.0, 18.0 / 20.0);

    const auto nonFinite = [] (const Stereo& s)
    {
        const auto isBad = [] (float x) { return !std::isfinite (x); };
        return std::count_if (s.left.begin(), s.left.end(), isBad) +
               std::count_if (s.right.begin(), s.right.end(), isBad);
    };

    for (const int stage : { EngineConstants::clean, EngineConstants::tube, EngineConstants::iron })
        for (const int factor : { 1, 2, 4 })
        {
            const auto settings = with (Settings {},
                                        [&] (auto& s)
                                        {
                                            s.stage = stage;
                                            s.oversampling = factor;
                                            s.channelMode = EngineConstants::midSide;
                                            s.bandsA.highBoost = s.bandsA.air = 10.0f;
                                            s.bandsB.hmPeak = 10.0f;
                                        });
            const auto withAutoGain = with (settings, [] (auto& s) { s.autoGain = true; });
            // Reference run without the bad sample, used for the level comparison.
            const auto reference = Host (settings).run (input);

            for (const auto& b : bad)
            {
                const std::string name =
                    "stage " + std::to_string (stage) + ", " + std::to_string (factor) + "x, sample " + b.name;
                auto poisoned = input;
                poisoned.left[(size_t) badAt] = b.value;
                const auto out = Host (settings).run (poisoned);
                const auto outAutoGain = Host (withAutoGain).run (poisoned);
                // No NaN or infinity may come out, with or without auto gain.
                EXPECT_EQ (nonFinite (out), 0) << name;
                EXPECT_EQ (nonFinite (outAutoGain), 0) << name << ", auto gain";

                // Within 0.05 dB of the reference in the window, so any disturbance has passed by
                // then.
                for (const auto& [channel, expected, got] : { std::tuple { "left", &reference.left, &out.left },
                                                              std::tuple { "right", &reference.right, &out.right } })
                    EXPECT_NEAR (test::toDb (test::rms (*got, window.first, window.second) /
                                             test::rms (*expected, window.first, window.second)),
                                 0.0, 0.05)
                        << name << ", " << channel << " level after the bad sample";

                // Auto gain is the only difference between the two runs, so their ratio is the gain.
                float lowest = maxGain, highest = 1.0f / maxGain;
                // lowest starts at the top of the range and highest at the bottom, so any gain
                // inside the range replaces them. Only samples above 0.01 are used, to keep the
                // ratio away from near-zero division.
                for (const auto& [withGain, without] :
                     { std::pair { &outAutoGain.left, &out.left }, std::pair { &outAutoGain.right, &out.right } })
                    for (size_t i = 0; i < without->size(); ++i)
                        if (std::abs ((*without)[i]) > 0.01f)
                        {
                            const float gain = (*withGain)[i] / (*without)[i];
                            lowest = std::min (lowest, gain);
                            highest = std::max (highest, gain);
                        }
                // The gain must stay within ±18 dB, with 0.1% slack for rounding.
                EXPECT_GE (lowest, 0.999f / maxGain) << name << ", auto gain";
                EXPECT_LE (highest, 1.001f * maxGain) << name << ", auto gain";
            }
        }
}

TEST (OstrelEngine, AutoGainIgnoresTheDcTheDriveStageRemoves)
{
    // TUBE and IRON block DC at their output, so a DC offset at the input is not loudness the
    // auto gain should make up for. CLEAN passes the DC through, so there it counts on both sides.
    const int count = samples (6.0);
    // −26 dB is about 0.0501 in amplitude.
    const float amplitude = (float) std::pow (10.0, -26.0 / 20.0);
    const auto tone = test::sine (1000.0, EngineConstants::rate, amplitude, count);
    // 288000 − 24000 = 264000. The 24000 samples are exactly 500 periods of 1 kHz, so the mean is
    // free of tone ripple.
    const auto lastHalfSecond = (size_t) (count - samples (0.5)); // whole periods of the tone

    const auto acLevelDb = [&] (const std::vector<float>& x)
    {
        // Subtracting the window's mean leaves only the AC level, so DC that passes through CLEAN
        // is not counted in the comparison.
        double mean = 0.0;
        for (size_t i = lastHalfSecond; i < x.size(); ++i)
            mean += x[i];
        mean /= (double) (x.size() - lastHalfSecond);
        double sum = 0.0;
        for (size_t i = lastHalfSecond; i < x.size(); ++i)
            sum += (x[i] - mean) * (x[i] - mean);
        return test::toDb (std::sqrt (sum / (double) (x.size() - lastHalfSecond)));
    };

    for (const int stage : { EngineConstants::clean, EngineConstants::tube, EngineConstants::iron })
    {
        const auto settings = with (Settings {},
                                    [&] (auto& s)
                                    {
                                        s.stage = stage;
                                        s.autoGain = true;
                                    });
        // Baseline AC level with no offset at the input.
        const double withoutDc = acLevelDb (Host (settings).run (same (tone)).left);
        for (const float offset : { 0.1f, 0.2f, 0.5f })
        {
            auto input = tone;
            for (auto& x : input)
                x += offset;
            // Auto gain must reach the same AC level within 0.5 dB whatever the offset.
            EXPECT_NEAR (acLevelDb (Host (settings).run (same (input)).left), withoutDc, 0.5)
                << "stage " << stage << ", DC offset " << offset;
        }
    }
}

TEST (OstrelEngine, NonFiniteInputSamplesBecomeSilenceOnEveryPath)
{
    // The flat path without oversampling is exact, so each bad sample must come out as exactly 0
    // whether the output is processed, bypassed (the dry delay) or the difference of the two.
    struct Case
    {
        const char* name;
        std::function<void (Settings&)> change;
        bool silent;
    };
    const Case cases[] = {
        { "processed", [] (auto&) {}, false },
        { "bypassed", [] (auto& s) { s.bypass = true; }, false },
        { "delta", [] (auto& s) { s.delta = true; }, true },
    };

    Stereo input { test::noise (0.5f, 4096, 14), test::noise (0.5f, 4096, 15) };
    input.left[100] = std::numeric_limits<float>::quiet_NaN();
    input.right[700] = std::numeric_limits<float>::infinity();
    input.left[1300] = -std::numeric_limits<float>::infinity();
    auto expected = input;
    // Each bad sample is expected to come out as exactly 0, with every other sample unchanged.
    expected.left[100] = expected.right[700] = expected.left[1300] = 0.0f;

    for (const auto& c : cases)
    {
        Host host (with (flat(), c.change));
        const auto out = host.run (input);
        const auto silent = std::vector<float> (input.left.size(), 0.0f);
        // Delta is silent because the processed and dry paths both zero the same bad samples.
        EXPECT_EQ (out.left, c.silent ? silent : expected.left) << c.name;
        EXPECT_EQ (out.right, c.silent ? silent : expected.right) << c.name;
    }
}
