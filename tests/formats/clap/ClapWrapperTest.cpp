// The CLAP wrapper hosted in-process, where the processor's side can be watched: block splitting
// and MIDI positions through a probe processor, and the real processor's parameters, listeners
// and gestures through the module's own entry linked into this program.

#include "AddressSpaceLimit.h"
#include "InProcessPlugin.h"
#include "ProbeProcessor.h"

#include "formats/clap/ClapWrapper.h"
#include "processor/OstrelProcessor.h"
#include "tools/host/ClapHost.h"

#include <clap/entry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using ostrel::host::ClapEventList;
using ostrel::host::ClapHost;
using ostrel::test::ProbeProcessor;

// Block length used both as the maximum frame count at activation and as the default length of a
// run; the split rows count within it, so a change at 100 leaves 100 + 412 = 512 samples.
constexpr std::uint32_t kBlock = 512;
// Parameters are addressed by the hash of their id string, so the same idOf value names the gain
// in the events sent and in what the tests expect.
const clap_id kGain = ostrel::test::idOf ("gain");
const clap_id kBypass = ostrel::test::idOf ("bypass");

// A CLAP feature list is a null-terminated array of strings; this one ends at once, so the probe
// declares no features.
const char* probeFeatures[] = { nullptr };
// Passed to the wrapper by address, so it lives at namespace scope for as long as any wrapper made
// in SetUp.
const clap_plugin_descriptor_t probeDescriptor { CLAP_VERSION_INIT, "test.probe", "Probe", "", "", "", "", "1", "",
                                                 probeFeatures };

// Two channels of constant input, 0.25 on the left and -0.25 on the right, with a pointer table
// into them. A copy would keep the source's pointers, so each Stereo is used only where it is
// declared.
struct Stereo
{
    std::vector<float> left = std::vector<float> (kBlock, 0.25f);
    std::vector<float> right = std::vector<float> (kBlock, -0.25f);
    float* pointers[2] { left.data(), right.data() };
};

// The wrapper around a probe processor, in a host of ours.
class ProbeTest : public ::testing::Test
{
protected:
    // The host calls the factory with its clap_host_t, and the factory returns the plugin the
    // wrapper exposes. ASSERT_TRUE inside SetUp ends the test early if creation fails, with the
    // host's error text in the message.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (host.create (
            [this] (const clap_host_t* h)
            {
                auto processor = std::make_unique<ProbeProcessor>();
                // The raw pointer is taken before the move; after std::move the unique_ptr is
                // empty and get() would return null.
                probe = processor.get();
                auto* wrapper = new ostrel::clap::ClapWrapper (h, &probeDescriptor, std::move (processor),
                                                               [] (juce::AudioProcessor& p)
                                                               { return static_cast<ProbeProcessor&> (p).accepted; });
                // The wrapper is made with new, and the host is given only its clapPlugin(); from
                // then on the wrapper is reached only through that plugin.
                return wrapper->clapPlugin();
            },
            error))
            << error;
    }

    // Activates at 48 kHz with 1 to kBlock frames, then starts processing. Tests that exercise
    // flush while inactive call this only after those checks.
    void start()
    {
        ASSERT_TRUE (host.activate (48000.0, 1, kBlock));
        ASSERT_TRUE (host.startProcessing());
    }

    // One block of the given length with these events; what the probe saw is in probe->calls.
    void run (ClapEventList& in, std::uint32_t frames = kBlock)
    {
        // Cleared first so that probe->calls holds only the segments of this block.
        probe->calls.clear();
        // Fresh buffers each block; the same pointers serve as input and output, so the block is
        // processed in place.
        Stereo audio;
        out.clear();
        EXPECT_EQ (host.process (audio.pointers, audio.pointers, 2, frames, in, out), CLAP_PROCESS_CONTINUE);
        // Emptied after the block so the list can be reused without sending its events again; a
        // second run with the same list sends none.
        in.clear();
    }

    // The framework for the probe, which is built before the wrapper that keeps it up.
    juce::ScopedJuceInitialiser_GUI framework;
    ClapHost host;
    ProbeProcessor* probe = nullptr;
    ClapEventList out;
};
} // namespace

// The gain change at 200 cuts the block into 0..200 and 200..512. MIDI before the cut keeps its
// time, 37. MIDI at or after the cut moves into the second segment, less 200: 200 becomes 0, 300
// becomes 100, and 511 becomes 311.
TEST_F (ProbeTest, MidiArrivesInTheSegmentItFallsInAtItsSamplePosition)
{
    start();
    ClapEventList in;
    in.addMidi (37, 0xb0, 7, 100);
    in.addParamValue (200, kGain, 2.0);
    in.addMidi (200, 0xb1, 1, 64);
    in.addMidi (300, 0xb0, 74, 0);
    in.addMidi (511, 0x90, 60, 100);
    run (in);

    const struct
    {
        std::size_t segment;
        int position;
        std::vector<juce::uint8> bytes;
    } expected[] = {
        { 0, 37, { 0xb0, 7, 100 } },
        { 1, 0, { 0xb1, 1, 64 } },
        { 1, 100, { 0xb0, 74, 0 } },
        { 1, 311, { 0x90, 60, 100 } },
    };
    // One parameter change inside the block gives exactly two processor calls.
    ASSERT_EQ (probe->calls.size(), 2u);
    // Counts, per segment, how many of the expected events have been matched so far. Comparing
    // these counts with the sizes afterwards rules out extra MIDI in either segment.
    std::size_t seen[2] {};
    for (const auto& row : expected)
    {
        const auto& midi = probe->calls[row.segment].midi;
        ASSERT_LT (seen[row.segment], midi.size()) << "segment " << row.segment << ", position " << row.position;
        const auto& event = midi[seen[row.segment]++];
        EXPECT_EQ (event.position, row.position) << "segment " << row.segment;
        EXPECT_EQ (event.bytes, row.bytes) << "segment " << row.segment << ", position " << row.position;
    }
    EXPECT_EQ (probe->calls[0].midi.size(), seen[0]);
    EXPECT_EQ (probe->calls[1].midi.size(), seen[1]);

    // The next block starts with an empty MIDI buffer.
    run (in);
    // With no events the block is not split, and nothing from the previous block is carried into
    // it.
    ASSERT_EQ (probe->calls.size(), 1u);
    EXPECT_TRUE (probe->calls[0].midi.empty());
}

// Each row gives the value changes in one block and the processor calls they must cause, as length
// and gain. A change at 0 does not split; a time past the end counts as the last sample, 600
// acting like 511; a repeated time keeps the later value; a change to the current value still
// splits; a block of no frames makes no call.
TEST_F (ProbeTest, ParameterValuesSplitTheBlockWhereTheyFall)
{
    start();
    struct Change
    {
        std::uint32_t time;
        double gain;
    };
    struct Segment
    {
        int samples;
        float gain;
    };
    const struct
    {
        const char* name;
        std::uint32_t frames;
        std::vector<Change> changes;
        std::vector<Segment> segments;
    } rows[] = {
        { "no change", kBlock, {}, { { 512, 5.0f } } },
        { "at the first sample", kBlock, { { 0, 2.0 } }, { { 512, 2.0f } } },
        { "at sample 100", kBlock, { { 100, 2.0 } }, { { 100, 5.0f }, { 412, 2.0f } } },
        { "two at sample 100: the later wins",
          kBlock,
          { { 100, 2.0 }, { 100, 3.0 } },
          { { 100, 5.0f }, { 412, 3.0f } } },
        { "at 100 and 300", kBlock, { { 100, 2.0 }, { 300, 3.0 } }, { { 100, 5.0f }, { 200, 2.0f }, { 212, 3.0f } } },
        { "at the last sample", kBlock, { { 511, 2.0 } }, { { 511, 5.0f }, { 1, 2.0f } } },
        { "stamped beyond the block", kBlock, { { 600, 2.0 } }, { { 511, 5.0f }, { 1, 2.0f } } },
        { "the value it already has", kBlock, { { 100, 5.0 } }, { { 100, 5.0f }, { 412, 5.0f } } },
        { "a block of one sample", 1, { { 0, 2.0 } }, { { 1, 2.0f } } },
        { "a block of no samples", 0, { { 0, 2.0 } }, {} },
    };
    for (const auto& row : rows)
    {
        // Reset to 5.0 before each row, so every first segment shows 5.0 whatever the previous row
        // left behind.
        probe->gain->setValueNotifyingHost (probe->gain->convertTo0to1 (5.0f));
        ClapEventList in;
        for (const auto& change : row.changes)
            in.addParamValue (change.time, kGain, change.gain);
        run (in, row.frames);

        // The count of calls is checked before indexing them, so a row with fewer calls stops at
        // once rather than reading past the end.
        ASSERT_EQ (probe->calls.size(), row.segments.size()) << row.name;
        for (std::size_t i = 0; i < row.segments.size(); ++i)
        {
            EXPECT_EQ (probe->calls[i].samples, row.segments[i].samples) << row.name << ", segment " << i;
            EXPECT_EQ (probe->calls[i].gain, row.segments[i].gain) << row.name << ", segment " << i;
        }
        // Even when no samples are processed, as in the zero-frame row, the last change of the row
        // must end up on the parameter.
        if (!row.changes.empty())
        {
            EXPECT_EQ (probe->gain->get(), (float) row.changes.back().gain) << row.name;
        }
    }
}

// A double of 1e300 or beyond has no float value; the expected gains, 10 and 0, are the ends of
// the probe gain's range, so out-of-range values must be clamped before any conversion to float.
TEST_F (ProbeTest, HostValuesBeyondTheRangeOfFloatLandOnTheRangesEnds)
{
    constexpr auto largest = std::numeric_limits<double>::max();
    const struct
    {
        const char* name;
        double value;
        float gain;
    } rows[] = {
        { "1e300", 1.0e300, 10.0f },
        { "-1e300", -1.0e300, 0.0f },
        { "the largest double", largest, 10.0f },
        { "the lowest double", -largest, 0.0f },
    };
    // The texts of the range's ends; an out-of-range value must be shown exactly as the end it is
    // clamped to.
    std::string top, bottom;
    ASSERT_TRUE (host.valueToText (kGain, 10.0, top));
    ASSERT_TRUE (host.valueToText (kGain, 0.0, bottom));

    for (const auto& row : rows)
    {
        std::string shown;
        ASSERT_TRUE (host.valueToText (kGain, row.value, shown)) << row.name;
        EXPECT_EQ (shown, row.gain > 0.0f ? top : bottom) << row.name;

        // The first path runs inactive, the second activates and processes, and the third flushes
        // while still active. The order matters, because start() is called only on the second
        // path.
        for (const char* path : { "a flush while inactive", "a block", "a flush while active" })
        {
            if (std::string (path) == "a block")
                start();
            probe->gain->setValueNotifyingHost (probe->gain->convertTo0to1 (5.0f));
            ClapEventList in, ignored;
            in.addParamValue (0, kGain, row.value);
            if (std::string (path) == "a block")
                run (in);
            else
                host.flush (in, ignored);
            EXPECT_EQ (probe->gain->get(), row.gain) << row.name << " in " << path;
        }
        // Leaves the plug-in inactive, so the next row's first path is again a flush while
        // inactive.
        host.deactivate();
    }
    // The probe counts each non-finite gain it receives; over 4 rows and 3 paths none is expected.
    EXPECT_EQ (probe->nonFiniteGains, 0) << "every value was clamped before it became a float";
}

// Ids are the hashes of the id strings, in every call that names a parameter; a position names
// none.
TEST_F (ProbeTest, ParametersAreKnownByTheirIdsNotTheirPositions)
{
    // Listed in the probe's index order: paramInfo at index i must report idOf(ids[i]).
    const char* ids[] = { "gain", "mode", "bypass" };
    for (std::uint32_t index = 0; index < 3; ++index)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (host.paramInfo (index, info));
        EXPECT_EQ (info.id, ostrel::test::idOf (ids[index])) << ids[index];
        double value = -1.0;
        EXPECT_TRUE (host.paramValue (info.id, value)) << ids[index];
        // An index used as an id is refused, so no call treats a position as a parameter.
        EXPECT_FALSE (host.paramValue (index, value)) << "position " << index;
    }

    start();
    ClapEventList in;
    // Id 0 is gain's index, not its id, so this event is dropped and gain keeps its starting value
    // of 5.0.
    in.addParamValue (0, 0, 2.0); // the position of "gain"
    run (in);
    EXPECT_EQ (probe->gain->get(), 5.0f) << "a position is no id";
    in.addParamValue (0, kGain, 2.0);
    run (in);
    EXPECT_EQ (probe->gain->get(), 2.0f);

    // A change made inside goes out under the id.
    host.stopProcessing();
    probe->gain->setValueNotifyingHost (probe->gain->convertTo0to1 (7.0f));
    host.idle (0);
    ASSERT_EQ (host.flushedEvents().size(), 1u);
    EXPECT_EQ (host.flushedEvents()[0].paramValue.param_id, kGain);
    // The value goes out in the parameter's plain units, 7.0, not as the normalised value that was
    // set.
    EXPECT_EQ (host.flushedEvents()[0].paramValue.value, 7.0);
}

TEST_F (ProbeTest, BypassIsAParameterAndTheBypassedCallbackNeverRuns)
{
    std::uint32_t bypassFlags = 0;
    // Found by id rather than by index, so the check does not depend on where bypass sits in the
    // list.
    for (std::uint32_t index = 0; index < host.paramCount(); ++index)
        if (clap_param_info_t info {}; host.paramInfo (index, info) && info.id == kBypass)
            bypassFlags = info.flags;
    EXPECT_NE (bypassFlags & CLAP_PARAM_IS_BYPASS, 0u);

    start();
    ClapEventList in;
    in.addParamValue (0, kBypass, 1.0);
    run (in);
    // The second block has no events, since run cleared them, and it runs with bypass already on.
    // It must still make one ordinary processor call, with the bypassed callback never called.
    run (in);
    EXPECT_TRUE (probe->bypass->get());
    EXPECT_EQ (probe->calls.size(), 1u);
    EXPECT_EQ (probe->bypassedCalls, 0);
}

TEST_F (ProbeTest, TheChosenPortLayoutReachesTheProcessor)
{
    const struct
    {
        std::uint32_t channels;
        juce::AudioChannelSet set;
    } rows[] = { { 1, juce::AudioChannelSet::mono() }, { 2, juce::AudioChannelSet::stereo() } };
    for (const auto& row : rows)
    {
        // Each row after the first finds the plug-in active from the previous row's start, so it
        // is deactivated before the channel count changes.
        host.deactivate();
        ASSERT_TRUE (host.selectChannels (row.channels));
        start();
        // Choosing 1 channel must give mono, and 2 stereo, on both the input and the output bus.
        EXPECT_EQ (probe->getBus (true, 0)->getCurrentLayout(), row.set) << row.channels;
        EXPECT_EQ (probe->getBus (false, 0)->getCurrentLayout(), row.set) << row.channels;
        EXPECT_EQ (probe->getSampleRate(), 48000.0);
        EXPECT_EQ (probe->getBlockSize(), (int) kBlock);

        ClapEventList in;
        run (in);
        ASSERT_EQ (probe->calls.size(), 1u);
        EXPECT_EQ (probe->calls[0].channels, (int) row.channels);
    }
}

TEST_F (ProbeTest, StateStreamsMoveTheWholeBlockAFewBytesAtATime)
{
    // 1000 bytes of varying content, each i*7+3 cut to a byte; i = 40 gives 283, stored as 27.
    probe->stateToSave.setSize (1000);
    for (int i = 0; i < 1000; ++i)
        static_cast<juce::uint8*> (probe->stateToSave.getData())[i] = (juce::uint8) (i * 7 + 3);
    const auto* bytes = static_cast<const std::uint8_t*> (probe->stateToSave.getData());
    const std::vector<std::uint8_t> block (bytes, bytes + probe->stateToSave.getSize());

    // Chunks of 1 and 3 force many short reads and writes; 999 leaves a final piece of 1 byte;
    // 4096 moves the whole block at once.
    for (const std::size_t chunk : { std::size_t { 1 }, std::size_t { 3 }, std::size_t { 999 }, std::size_t { 4096 } })
    {
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE (host.saveState (saved, chunk)) << "chunks of " << chunk;
        EXPECT_EQ (saved, block) << "saved in chunks of " << chunk;

        // Read before the load, so each successful load must add exactly one rescan request.
        const int rescans = host.requests().rescanValues;
        probe->lastLoaded.reset();
        ASSERT_TRUE (host.loadState (block, chunk)) << "chunks of " << chunk;
        EXPECT_EQ (probe->lastLoaded, probe->stateToSave) << "loaded in chunks of " << chunk;
        EXPECT_EQ (host.requests().rescanValues, rescans + 1) << "the host rescans the values after a load";
    }

    // The values a load sets are not sent back one by one: the rescan covers them.
    probe->gainAfterLoad = 8.0f;
    // The probe sets gain to 8.0 while loading; that change must not come back as a flushed event
    // or a flush request.
    ASSERT_TRUE (host.loadState (block, 16));
    EXPECT_EQ (probe->gain->get(), 8.0f);
    host.idle (0);
    EXPECT_EQ (host.flushedEvents().size(), 0u);
    EXPECT_EQ (host.requests().flush, 0);

    const int rescans = host.requests().rescanValues;
    // A refused block and an empty one both fail, and neither asks for a rescan.
    EXPECT_FALSE (host.loadState ({ 1, 2, 3 }, 1)) << "a block the processor refuses";
    EXPECT_FALSE (host.loadState ({}, 1)) << "an empty block";
    EXPECT_EQ (host.requests().rescanValues, rescans);
}

// The request counters add up over the whole test: 1 after the first activation, 2 after the
// restart, 3 after the change made while inactive, and still 3 when the same latency is activated
// again.
TEST_F (ProbeTest, TheLatencyHoldsWhileActiveAndChangesAreToldWhenActivating)
{
    // Activating: the host hears of it at once.
    probe->latencyWhenPrepared = 64;
    start();
    EXPECT_EQ (host.requests().latencyChanged, 1);
    EXPECT_EQ (host.latency(), 64u);

    // While active: only by a restart; what the host sees stays as it was activated.
    probe->latencyWhenPrepared = 128;
    // The change made while active asks for a restart, not a latency change; the latency reported
    // stays 64 until the next activation.
    probe->setLatencySamples (128);
    EXPECT_EQ (host.requests().restart, 1);
    EXPECT_EQ (host.requests().latencyChanged, 1);
    EXPECT_EQ (host.latency(), 64u);

    host.deactivate();
    start();
    EXPECT_EQ (host.requests().latencyChanged, 2) << "the restart brings the new latency";
    EXPECT_EQ (host.latency(), 128u);

    // While inactive: nothing to do before the next activation, which tells the host.
    host.deactivate();
    probe->latencyWhenPrepared = 32;
    // While inactive the change asks nothing of the host, neither latency nor callback, until
    // start() activates.
    probe->setLatencySamples (32);
    host.idle (0);
    EXPECT_EQ (host.requests().latencyChanged, 2);
    EXPECT_EQ (host.requests().callback, 0);
    start();
    EXPECT_EQ (host.requests().latencyChanged, 3);
    EXPECT_EQ (host.latency(), 32u);

    // Activating again at the same latency tells nothing.
    host.deactivate();
    start();
    EXPECT_EQ (host.requests().latencyChanged, 3);
    EXPECT_EQ (host.requests().restart, 1);
}

//==============================================================================
namespace
{
using ostrel::test::idOf;
using ostrel::test::InProcessPluginTest;

// Counts what a parameter-tree listener hears.
struct TreeListener final : juce::AudioProcessorValueTreeState::Listener
{
    // Keeps the last id and value it heard and counts calls, so the test can check a listener
    // hears a host change exactly once.
    void parameterChanged (const juce::String& id, float value) override
    {
        lastId = id;
        lastValue = value;
        ++calls;
    }
    juce::String lastId;
    float lastValue = 0.0f;
    int calls = 0;
};
} // namespace

TEST_F (InProcessPluginTest, HostValuesReachRawValuesAndListenersWithoutEchoing)
{
    ASSERT_TRUE (host.activate (48000.0, 1, kBlock));
    ASSERT_TRUE (host.startProcessing());
    // Added to the plug-in's tree and removed at the end of the test, before the listener goes out
    // of scope.
    TreeListener listener;
    processor->apvts.addParameterListener ("drive", &listener);

    ClapEventList in;
    // Drive changes at 100 and stage at 0; both must reach the raw values, while the listener
    // registered only on drive hears one call.
    in.addParamValue (100, idOf ("drive"), 7.5);
    in.addParamValue (0, idOf ("stage"), 2.0);
    run (in);

    EXPECT_EQ (processor->apvts.getRawParameterValue ("drive")->load(), 7.5f);
    EXPECT_EQ (processor->apvts.getRawParameterValue ("stage")->load(), 2.0f);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastValue, 7.5f);
    // A value the host set is not reported back in the same block's output.
    EXPECT_EQ (out.size(), 0u) << "what the host set is not sent back to it";

    // The same through flush while inactive.
    host.deactivate();
    ClapEventList flushed;
    in.addParamValue (0, idOf ("drive"), 2.0);
    host.flush (in, flushed);
    EXPECT_EQ (processor->apvts.getRawParameterValue ("drive")->load(), 2.0f);
    EXPECT_EQ (flushed.size(), 0u);
    EXPECT_EQ (host.requests().flush, 0);
    processor->apvts.removeParameterListener ("drive", &listener);
}

TEST_F (InProcessPluginTest, ChangesMadeInsideReachTheHostInOrderWithTheirGestures)
{
    // Stopped: the plug-in asks for a flush once, and the flush carries everything.
    processor->setBoolParameter ("delta", true);
    processor->setBoolParameter ("autogain", true);
    EXPECT_EQ (host.requests().flush, 1);
    host.idle (0);
    EXPECT_EQ (describe (host.flushedEvents()),
               (std::vector<std::string> { "begin delta", "value delta 1.000", "end delta", "begin autogain",
                                           "value autogain 1.000", "end autogain" }));

    // Playing: the next block carries them. The flush is asked for all the same, once, as CLAP
    // wants of every change the plug-in makes: a host may hold its blocks back.
    ASSERT_TRUE (host.activate (48000.0, 1, kBlock));
    ASSERT_TRUE (host.startProcessing());
    // A gesture holding two values, followed by a change made inside; the flush count rises from 1
    // to 2, so the whole batch asks once.
    auto* output = processor->apvts.getParameter ("output");
    output->beginChangeGesture();
    output->setValueNotifyingHost (output->convertTo0to1 (-6.0f));
    output->setValueNotifyingHost (output->convertTo0to1 (-3.0f));
    output->endChangeGesture();
    processor->switchDeltaOff();
    EXPECT_EQ (host.requests().flush, 2);

    ClapEventList in;
    // One block carries every queued event in order, with values in plain units.
    run (in);
    EXPECT_EQ (describe (out),
               (std::vector<std::string> { "begin output", "value output -6.000", "value output -3.000", "end output",
                                           "begin delta", "value delta 0.000", "end delta" }));
    run (in);
    EXPECT_EQ (out.size(), 0u) << "each change is sent once";
}

TEST_F (InProcessPluginTest, ChangesBeyondTheQueueArriveAsTheCurrentValues)
{
    auto* drive = processor->apvts.getParameter ("drive");
    // 3000 changes outrun the queue, so some are dropped, and only the final value is checked.
    constexpr int kChanges = 3000; // more than the queue holds
    for (int i = 1; i <= kChanges; ++i)
        drive->setValueNotifyingHost ((float) (i % 1000) / 1000.0f);

    host.idle (0);
    const auto& events = host.flushedEvents();
    ASSERT_GT (events.size(), 0u);
    double lastDrive = -1.0;
    // Takes the last drive value flushed rather than counting events, since the number that
    // survives the queue is not fixed.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].header.type == CLAP_EVENT_PARAM_VALUE && events[i].paramValue.param_id == idOf ("drive"))
            lastDrive = events[i].paramValue.value;
    // The expectation maps normalised to plain by ×10: (3000 % 1000) / 1000 × 10 = 0.0.
    EXPECT_NEAR (lastDrive, 10.0 * (kChanges % 1000) / 1000.0, 1.0e-6) << "the host ends on the value the plug-in has";
}

// Sizes a host may ask for but whose buffers cannot be had: activating fails, nothing escapes to
// the host, and the plug-in works at a sane size afterwards. The address space is limited so that
// the allocations fail at once, as they would on a machine with less memory, rather than
// succeed slowly on this one.
TEST_F (InProcessPluginTest, AnActivationWhoseBuffersCannotBeHadFailsAndLeavesThePluginUsable)
{
    // 256 << 20 = 268,435,456 bytes, the headroom left above current use.
    constexpr std::size_t kMarginBytes = 256u << 20;
    struct Row
    {
        const char* name;
        std::uint32_t frames;
    };
    // 0x7fffffff is 2,147,483,647 frames and 1 << 26 is 67,108,864. The 16M row, 1 << 24 =
    // 16,777,216, runs only where a failed new does not end the process.
    std::vector<Row> rows { { "2^31 - 1 frames", 0x7fffffffu }, { "64M frames", 1u << 26 } };
    // The wrapper's own buffers fit in the margin, the processor's do not.
    if (!ostrel::test::kFailedNewEndsTheProcess)
        rows.push_back ({ "16M frames", 1u << 24 });

    for (const auto& row : rows)
    {
        bool activated = true;
        {
            // Scoped to the activation alone, so the limit is lifted before the checks and the
            // later activation at a normal size.
            const ostrel::test::AddressSpaceLimit limit (kMarginBytes);
            ASSERT_TRUE (limit.isLimiting());
            activated = host.activate (48000.0, 1, row.frames);
        }
        EXPECT_FALSE (activated) << row.name;
        EXPECT_FALSE (host.isActive()) << row.name;
    }

    // A normal activation after the failed ones must succeed and report a latency of 16.
    ASSERT_TRUE (host.activate (48000.0, 1, kBlock));
    ASSERT_TRUE (host.startProcessing());
    EXPECT_EQ (host.latency(), 16u);
    std::vector<float> left (kBlock), right (kBlock);
    for (std::uint32_t i = 0; i < kBlock; ++i)
    {
        left[i] = 0.5f * std::sin (0.05f * (float) i);
        right[i] = -left[i];
    }
    // A copy of the input, since the block is processed in place.
    const auto input = left;
    float* channels[2] { left.data(), right.data() };
    ClapEventList none;
    ASSERT_EQ (host.process (channels, channels, 2, kBlock, none, out), CLAP_PROCESS_CONTINUE);
    EXPECT_NE (left, input) << "processed";
    for (const float sample : left)
        ASSERT_TRUE (std::isfinite (sample));
}

// The parameter's own reading of a text never fails: what it cannot read comes out as 0 or the
// first choice. Those texts are refused; the texts that do mean that value are read.
TEST_F (InProcessPluginTest, TextsTheParameterCannotReadAreRefused)
{
    const struct
    {
        const char* id;
        const char* text;
    } refused[] = {
        { "drive", "" },       { "drive", "  " },    { "drive", "abc" },    { "drive", "nan" },     { "output", "dB" },
        { "output", "+ 1" },   { "stage", "STEEL" }, { "stage", "2" },      { "lowFreq", "75 Hz" }, { "lowFreq", "20" },
        { "bypass", "maybe" }, { "os", "8x" },       { "dipFreq2", "kHz" },
    };
    for (const auto& row : refused)
    {
        // Preset to -100, a value no text below should produce.
        double value = -100.0;
        EXPECT_FALSE (host.textToValue (idOf (row.id), row.text, value)) << row.id << " \"" << row.text << "\"";
    }

    const struct
    {
        const char* id;
        const char* text;
        double value;
    } read[] = {
        { "drive", "0", 0.0 },     { "drive", " 0.0 ", 0.0 }, { "drive", "-3", 0.0 },      { "drive", ".5", 0.5 },
        { "drive", "7.5", 7.5 },   { "output", "0 dB", 0.0 }, { "output", "0.0 dB", 0.0 }, { "output", "-40", -12.0 },
        { "stage", "CLEAN", 0.0 }, { "stage", "clean", 0.0 }, { "stage", "TUBE", 1.0 },    { "lowFreq", "20 Hz", 0.0 },
        { "bypass", "Off", 0.0 },  { "bypass", "0", 0.0 },    { "bypass", "On", 1.0 },     { "os", "1x", 0.0 },
    };
    for (const auto& row : read)
    {
        // -100 lies outside every expected value, so EXPECT_NEAR fails if textToValue reports
        // success without writing a value.
        double value = -100.0;
        EXPECT_TRUE (host.textToValue (idOf (row.id), row.text, value)) << row.id << " \"" << row.text << "\"";
        EXPECT_NEAR (value, row.value, 1.0e-6) << row.id << " \"" << row.text << "\"";
    }
}
