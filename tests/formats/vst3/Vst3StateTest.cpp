// The host state through the built OSTREL.vst3, as a host stores and restores it: our block with
// the framework client's trailer behind it, read back whole, and a restore that arrives while a
// program change waits for the fade-out.

#include "tests/formats/vst3/ModuleFixture.h"
#include "tests/state/StateBlock.h"
#include "tests/support/MessagePump.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using ostrel::test::clientTrailer;
using ostrel::test::componentState;
using ostrel::test::longestSilence;
using ostrel::test::ownLength;
using ostrel::test::programIndex;
using ostrel::test::setComponentState;
using ostrel::test::stateBlock;
using ostrel::test::stateText;
using ostrel::test::Vst3ModuleTest;
using ostrel::test::withTrailer;

namespace Constants
{
constexpr double rate = 48000.0;
// One block this long keeps the plug-in counting audio as running for four of its lengths, and
// a change queued meanwhile waiting for three of them, so there is time to restore in between.
constexpr int longBlock = 8192;
constexpr int block = 256;
constexpr double toneHz = 440.0;
constexpr float toneLevel = 0.25f;
// For the plug-in's own message thread to take the program change the host hands it and queue
// its load behind the fade, which takes it a millisecond on an idle machine. The plug-in gives no
// sign of that; on a loaded machine the restore may come first and drop the change before it is
// queued, which ends the same.
constexpr int programQueueMs = 150;
constexpr int idleMsPerBlock = 4;
constexpr int stepMs = 2;
// For the host to see the restored values on a loaded machine; a pass never waits this long.
constexpr int restorePatienceMs = 10000;
// What the plug-in's message thread does after a restore could spoil the restored state within
// this. A loaded machine that runs that thread later can only let a fault pass, never fail a
// sound plug-in; the plug-in shows no sign of having caught up that could be waited for instead.
constexpr int catchUpMs = 100;
constexpr double secondsAfterRestore = 1.0;
constexpr double tailSeconds = 0.2;
constexpr const char* programName = "Vocals - Vocal Radio Sheen";
} // namespace Constants

float peak (const std::vector<float>& samples, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = from; i < to; ++i)
        largest = std::max (largest, std::abs (samples[i]));
    return largest;
}

// A tone played block by block, the host idling between blocks as a real host's loop would.
class TonePlayer
{
public:
    explicit TonePlayer (ostrel::host::Vst3Plugin& p)
        : plugin (p)
    {
    }

    void play (int blockSize, int blocks, std::vector<float>& output)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++sampleIndex)
            {
                const auto sample =
                    Constants::toneLevel * (float) std::sin (juce::MathConstants<double>::twoPi * Constants::toneHz *
                                                             (double) sampleIndex / Constants::rate);
                audio.setSample (0, i, sample);
                audio.setSample (1, i, sample);
            }
            plugin.process (audio);
            output.insert (output.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSize);
            plugin.idle (Constants::idleMsPerBlock);
        }
    }

private:
    ostrel::host::Vst3Plugin& plugin;
    long long sampleIndex = 0;
};
} // namespace

TEST_F (Vst3ModuleTest, OurBlockTravelsWithTheClientsTrailerAndComesBackWhole)
{
    setParameters ("drive=7 stage=IRON output=-3");
    auto& instance = plugin->instance();

    const auto saved = componentState (instance);
    const auto length = ownLength (saved);
    ASSERT_GT (length, 0u);
    ASSERT_EQ (saved.getSize(), length + clientTrailer().getSize()) << "our block, then the trailer";
    EXPECT_EQ (std::memcmp (saved.getData(), "VC2!", 4), 0);
    EXPECT_TRUE (juce::MemoryBlock (static_cast<const char*> (saved.getData()) + length, saved.getSize() - length) ==
                 clientTrailer());
    const auto text = stateText (saved);
    EXPECT_TRUE (text.contains ("<PARAM id=\"drive\" value=\"7.0\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"stage\" value=\"2.0\"/>")) << text;
    EXPECT_TRUE (text.endsWith ("<MIDI/></OSTREL>")) << text;

    juce::MemoryBlock hosted;
    instance.getStateInformation (hosted);

    // A new instance restored from it saves the very same bytes.
    reload();
    plugin->instance().setStateInformation (hosted.getData(), (int) hosted.getSize());
    EXPECT_EQ (plugin->findParameter ("drive")->getValue(), 0.7f);
    EXPECT_TRUE (componentState (plugin->instance()) == saved);
    juce::MemoryBlock again;
    plugin->instance().getStateInformation (again);
    EXPECT_TRUE (again == hosted) << "the host's whole state";

    // Read back whole: the last entries of a block, just before the trailer, survive. A client
    // that cut the block short would make it unreadable, one that read too far would spoil the
    // XML with the trailer.
    const auto edited = ostrel::test::withReplaced (
        juce::MemoryBlock (saved.getData(), length), "<MIDI/></OSTREL>",
        "<PARAM id=\"tilt\" value=\"0.5\"/><MIDI><CC cc=\"7\" param=\"drive\"/></MIDI></OSTREL>");
    reload();
    setComponentState (plugin->instance(), withTrailer (edited));
    EXPECT_TRUE (componentState (plugin->instance()) == withTrailer (edited));
    EXPECT_EQ (plugin->findParameter ("drive")->getValue(), 0.7f);
}

TEST_F (Vst3ModuleTest, AStateRestoredWhileAProgramChangeWaitsDropsIt)
{
    auto& instance = plugin->instance();
    const int program = programIndex (instance, Constants::programName);
    ASSERT_GT (program, 0) << "no program " << Constants::programName;
    ASSERT_TRUE (plugin->prepare (Constants::rate, Constants::longBlock, 2));

    // The state to restore: the defaults with drive at 7.
    setParameters ("drive=7");
    juce::MemoryBlock restored;
    instance.getStateInformation (restored);
    setParameters ("drive=3");

    std::vector<float> output;
    TonePlayer player (*plugin);
    player.play (Constants::longBlock, 1, output);

    // The program's load is queued behind a fade-out that has not begun: no block has come since.
    instance.setCurrentProgram (program);
    plugin->idle (Constants::programQueueMs);
    instance.setStateInformation (restored.getData(), (int) restored.getSize());

    player.play (Constants::block, (int) (Constants::secondsAfterRestore * Constants::rate / Constants::block), output);
    auto* drive = plugin->findParameter ("drive");
    ASSERT_TRUE (ostrel::test::waitUntil ([drive] { return std::abs (drive->getValue() - 0.7f) <= 1.0e-6f; },
                                          [this] { plugin->idle (Constants::stepMs); }, Constants::restorePatienceMs))
        << "the host never saw the restored drive";

    // Whether the fade-out had begun by the time the plug-in's message thread took up the restore
    // and ended the wait is up to the two threads; either way the output opens again in full.
    EXPECT_EQ (instance.getCurrentProgram(), 0) << "the program change was dropped";
    EXPECT_NEAR (plugin->findParameter ("drive")->getValue(), 0.7f, 1.0e-6f);
    EXPECT_NEAR (plugin->findParameter ("stage")->getValue(), plugin->findParameter ("stage")->getDefaultValue(),
                 1.0e-6f)
        << "not the program's stage";

    // Faded back in: the tail plays as a fresh instance with the restored state plays.
    juce::String error;
    auto reference = ostrel::host::Vst3Plugin::load (ostrel::test::builtVst3Module(), error);
    ASSERT_NE (reference, nullptr) << error;
    ASSERT_TRUE (reference->prepare (Constants::rate, Constants::longBlock, 2));
    reference->instance().setStateInformation (restored.getData(), (int) restored.getSize());
    std::vector<float> expected;
    TonePlayer referencePlayer (*reference);
    referencePlayer.play (Constants::block, (int) (output.size() / Constants::block), expected);

    const auto tail = (size_t) (Constants::tailSeconds * Constants::rate);
    const auto playedPeak = peak (output, output.size() - tail, output.size());
    const auto expectedPeak = peak (expected, expected.size() - tail, expected.size());
    ASSERT_GT (expectedPeak, 0.0f);
    EXPECT_NEAR (playedPeak / expectedPeak, 1.0f, 0.01f) << "played " << playedPeak << ", expected " << expectedPeak;
    EXPECT_EQ (longestSilence (output, output.size() - tail, output.size()), 0);
}

// The client restores on the host's thread, not on the plug-in's message thread: the restore must
// be complete there and then for the host's next save and for the very next block, however the
// plug-in's message thread catches up afterwards.
TEST_F (Vst3ModuleTest, ARestoreOnTheHostsThreadHoldsForTheNextSaveAndTheNextBlock)
{
    constexpr int kRounds = 20;
    auto& instance = plugin->instance();
    ASSERT_TRUE (plugin->prepare (Constants::rate, Constants::block, 2));

    // Delta listen of a transparent path plays exact silence from its first block; the defaults
    // play the tone coloured.
    const auto defaults = componentState (instance);
    setParameters ("delta=On stage=CLEAN os=1x");
    const auto silent = componentState (instance);
    setComponentState (instance, defaults);

    std::vector<float> output;
    TonePlayer player (*plugin);
    player.play (Constants::block, 8, output);

    for (int round = 0; round < kRounds; ++round)
    {
        const bool toSilent = round % 2 == 0;
        const auto& block = toSilent ? silent : defaults;
        setComponentState (instance, block);
        EXPECT_TRUE (componentState (instance) == block) << "round " << round << ": the save right after";

        output.clear();
        player.play (Constants::block, 1, output);
        const auto loudest = peak (output, 0, output.size());
        if (toSilent)
            EXPECT_EQ (loudest, 0.0f) << "round " << round << ": the next block plays the restored delta";
        else
            EXPECT_GT (loudest, 0.1f) << "round " << round << ": the next block plays the restored defaults";
    }

    plugin->idle (Constants::catchUpMs);
    EXPECT_TRUE (componentState (instance) == defaults);
}
