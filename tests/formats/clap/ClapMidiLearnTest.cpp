// MIDI learn through the CLAP wrapper, with the real plug-in compiled into this program. Nothing
// in the shipped module arms learning without an editor or a stored host state, so the test arms
// it on the processor's platform directly; everything after that goes the way a host sees it:
// controller events in, parameter gestures and values out.

#include "InProcessPlugin.h"

#include "tests/support/MessagePump.h"

#include <string>
#include <vector>

namespace
{
using ostrel::host::ClapEventList;

namespace Constants
{
constexpr std::uint8_t controlChange = 0xB0;
constexpr std::uint8_t controller = 74;
// Bound to "output" throughout: it moves in every block a test sends, so that its change shows
// when the plug-in's timer has taken that block's controllers.
constexpr std::uint8_t witness = 75;
constexpr const char* witnessParameter = "output";
// A turn of the host's main loop, which runs the plug-in's timers.
constexpr int stepMs = 2;
// For the plug-in's 33 ms timer on a loaded machine; a pass never waits this long.
constexpr int patienceMs = 10000;
} // namespace Constants

class ClapMidiLearnTest : public ostrel::test::InProcessPluginTest
{
protected:
    void SetUp() override
    {
        InProcessPluginTest::SetUp();
        ASSERT_NE (processor, nullptr);
        juce::ValueTree bindings ("MIDI");
        bindings.appendChild (
            juce::ValueTree ("CC", { { "cc", (int) Constants::witness }, { "param", Constants::witnessParameter } }),
            nullptr);
        processor->platform.midiLearn.restore (bindings);
        ASSERT_TRUE (host.activate (48000.0, 1, kBlock));
        ASSERT_TRUE (host.startProcessing());
    }

    // A controller message in one block, the host's main loop until the plug-in's timer has taken
    // it, then the next block, which carries what the plug-in made of it (the witness's changes
    // left out). The timer takes every controller that moved in one call, so once the witness,
    // which moves behind the controller in the same block, has moved its parameter, the controller
    // has been dealt with too, whether it moved anything or not.
    std::vector<std::string> sendController (std::uint8_t channel, std::uint8_t value)
    {
        ClapEventList in;
        in.addMidi (0, (std::uint8_t) (Constants::controlChange | channel), Constants::controller, value);
        witnessValue = witnessValue == 0 ? 127 : 0;
        in.addMidi (1, Constants::controlChange, Constants::witness, witnessValue);
        const auto* witnessed = processor->apvts.getRawParameterValue (Constants::witnessParameter);
        const auto before = witnessed->load();
        run (in);
        EXPECT_TRUE (ostrel::test::waitUntil ([witnessed, before] { return witnessed->load() != before; },
                                              [this] { host.idle (Constants::stepMs); }, Constants::patienceMs))
            << "the plug-in's timer never took the block's controllers";
        run (in);

        std::vector<std::string> lines;
        for (auto& line : describe (out))
            if (line.find (Constants::witnessParameter) == std::string::npos)
                lines.push_back (std::move (line));
        return lines;
    }

    float drive() const { return processor->apvts.getRawParameterValue ("drive")->load(); }

    std::uint8_t witnessValue = 0;
};
} // namespace

TEST_F (ClapMidiLearnTest, ALearnedControllersChangeReachesTheHostAsAGesture)
{
    processor->platform.midiLearn.startLearning ("drive");

    EXPECT_EQ (sendController (0, 127),
               (std::vector<std::string> { "begin drive unrecorded", "value drive 10.000 unrecorded",
                                           "end drive unrecorded" }))
        << "the message that completes learning moves the parameter; the host records the controller, not both";
    EXPECT_EQ (processor->platform.midiLearn.ccOf ("drive"), Constants::controller);
    EXPECT_EQ (drive(), 10.0f);

    ClapEventList in;
    run (in);
    EXPECT_TRUE (describe (out).empty()) << "each change is sent once";
}

TEST_F (ClapMidiLearnTest, AMidiControllerDrivesTheLearnedParameter)
{
    processor->platform.midiLearn.startLearning ("drive");
    sendController (0, 127);

    const struct
    {
        const char* name;
        std::uint8_t channel;
        std::uint8_t value;
        std::vector<std::string> events;
        float drive;
    } rows[] = {
        { "to the bottom",
          0,
          0,
          { "begin drive unrecorded", "value drive 0.000 unrecorded", "end drive unrecorded" },
          0.0f },
        { "on channel 16",
          15,
          127,
          { "begin drive unrecorded", "value drive 10.000 unrecorded", "end drive unrecorded" },
          10.0f },
        { "the value it already has", 3, 127, {}, 10.0f },
        { "half way",
          0,
          64,
          { "begin drive unrecorded", "value drive 5.039 unrecorded", "end drive unrecorded" },
          640.0f / 127.0f },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (sendController (row.channel, row.value), row.events) << row.name;
        EXPECT_FLOAT_EQ (drive(), row.drive) << row.name;
    }

    // Unbound, the controller moves nothing.
    processor->platform.midiLearn.forget ("drive");
    EXPECT_TRUE (sendController (0, 10).empty());
    EXPECT_FLOAT_EQ (drive(), 640.0f / 127.0f);

    // A change the user makes meanwhile is recorded as ever.
    processor->setBoolParameter ("delta", true);
    ClapEventList in;
    run (in);
    EXPECT_EQ (describe (out), (std::vector<std::string> { "begin delta", "value delta 1.000", "end delta" }));
}

// The controller moves in the last block before the host stops: the plug-in applies it on the
// main thread after that block, and no block follows to carry it. The host is asked for a flush
// again once processing stops.
TEST_F (ClapMidiLearnTest, AControllersMoveInTheLastBlockReachesTheHostWhenProcessingStops)
{
    const struct
    {
        const char* name;
        bool stopBeforeDeactivating;
        bool deactivate;
    } rows[] = {
        { "processing stops", true, false },
        { "the host stops and deactivates", true, true },
        { "the host deactivates without stopping first", false, true },
    };
    // Each row's host runs the plug-in's timers; the fixture's would otherwise.
    host.destroy();
    for (const auto& row : rows)
    {
        ostrel::host::ClapHostOptions options;
        options.stopBeforeDeactivating = row.stopBeforeDeactivating;
        ostrel::host::ClapHost stopping (options);
        std::string error;
        ASSERT_TRUE (stopping.create (*module, "com.veskdsp.ostrel", error)) << error;
        ASSERT_TRUE (stopping.activate (48000.0, 1, kBlock));
        ASSERT_TRUE (stopping.startProcessing());
        processorOf (stopping).platform.midiLearn.startLearning ("drive");

        ClapEventList in, ignored;
        in.addMidi (0, Constants::controlChange, Constants::controller, 127);
        std::vector<float> left (kBlock, 0.0f), right (kBlock, 0.0f);
        float* channels[2] { left.data(), right.data() };
        ASSERT_EQ (stopping.process (channels, channels, 2, kBlock, in, ignored), CLAP_PROCESS_CONTINUE);
        // Asked at once, as CLAP wants of every change the plug-in makes, once its timer has taken
        // the controller; while processing, this host leaves the change to the next block.
        ASSERT_TRUE (ostrel::test::waitUntil ([&stopping] { return stopping.requests().flush > 0; },
                                              [&stopping] { stopping.idle (Constants::stepMs); },
                                              Constants::patienceMs))
            << row.name << ": the plug-in's timer never took the controller";
        ASSERT_EQ (stopping.requests().flush, 1) << row.name;
        ASSERT_TRUE (stopping.flushedEvents().size() == 0) << row.name;

        if (row.deactivate)
            stopping.deactivate();
        else
            stopping.stopProcessing();
        // Stopping asks for the main thread's callback there and then, and one turn of the loop
        // runs it and the flush it asks for.
        stopping.idle (0);
        EXPECT_EQ (stopping.requests().flush, 2) << row.name << ": asked again, since no block comes now";
        EXPECT_EQ (describe (stopping.flushedEvents()),
                   (std::vector<std::string> { "begin drive unrecorded", "value drive 10.000 unrecorded",
                                               "end drive unrecorded" }))
            << row.name;
    }
}
