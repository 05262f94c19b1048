// The host's dirty mark through the built OSTREL.vst3 as the framework's VST3 hosting sees it
// (IComponentHandler2::setDirty), its editor open in a host window and used as a user uses it:
// clicks, the wheel, a control's menu by its keys, a MIDI controller. State that is no
// parameter (a learned controller, the preset's name) marks the session as changed, once per
// change; a knob moved in the editor reaches the host as its parameter and needs no mark.

#include "tests/formats/EditorPoints.h"
#include "tests/formats/vst3/ModuleFixture.h"
#include "tests/support/MessagePump.h"

#include <atomic>

namespace
{
using ostrel::test::Vst3ModuleTest;

constexpr int kBlock = 256;
constexpr int kTurnMs = 2;
// The first editor in the process decodes the artwork; a pass never waits this long.
constexpr int kPatienceMs = 10000;
constexpr int kController = 74;

class Vst3SessionTest : public Vst3ModuleTest
{
protected:
    void SetUp() override
    {
        Vst3ModuleTest::SetUp();
        if (!plugin->instance().hasEditor())
            GTEST_SKIP() << "the module reports no editor yet";
        ASSERT_TRUE (plugin->prepare (48000.0, kBlock, 2));
        juce::String error;
        editor = plugin->openEditor (error, 0, 0);
        ASSERT_NE (editor, nullptr) << error;
        ASSERT_TRUE (editor->waitForPaint ((int) (kPatienceMs * ostrel::test::testTimeScale())))
            << "the editor never painted: " << editor->describeWindow();
    }

    void TearDown() override
    {
        editor.reset();
        Vst3ModuleTest::TearDown();
    }

    // One block as a host plays it, then a turn of the host's message loop, until the condition
    // holds or the patience runs out. eachBlock may queue MIDI for the block.
    template <typename Condition>
    bool turnUntil (Condition&& holds, const std::function<void()>& eachBlock = {})
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + kPatienceMs * ostrel::test::testTimeScale();
        juce::AudioBuffer<float> audio (2, kBlock);
        while (!holds())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            if (eachBlock)
                eachBlock();
            audio.clear();
            plugin->process (audio);
            plugin->idle (kTurnMs);
        }
        return true;
    }

    ostrel::host::X11Window& window() { return editor->window(); }
    int dirtyMarks() const { return plugin->dirtyMarks(); }

    std::unique_ptr<ostrel::host::HostedEditor> editor;
};
} // namespace

TEST_F (Vst3SessionTest, AKnobMovedInTheEditorNeedsNoMarkButAPresetLoadedMarksTheSessionOnce)
{
    auto* drive = plugin->findParameter ("drive");
    ASSERT_NE (drive, nullptr);
    const auto before = drive->getValue();
    const auto knob = ostrel::test::knobCentre ("drive");
    ASSERT_TRUE (window().click (knob.x, knob.y, ostrel::test::kWheelUp));
    ASSERT_TRUE (turnUntil ([&] { return drive->getValue() != before; })) << "the wheel's move never reached the host";

    // The plug-in handles the click after the wheel, and tells the host in the same order: once
    // the load's mark has come, one the move owed would have come before it.
    const auto next = ostrel::test::nextPresetKey();
    ASSERT_TRUE (window().click (next.x, next.y));
    ASSERT_TRUE (turnUntil ([this] { return dirtyMarks() > 0; })) << "the preset's load never marked the session";
    EXPECT_EQ (dirtyMarks(), 1);
}

TEST_F (Vst3SessionTest, LearningAControllerMarksTheSessionChangedOnce)
{
    const auto knob = ostrel::test::knobCentre ("drive");
    const auto before = window().otherScreenWindows();
    ASSERT_TRUE (window().click (knob.x, knob.y, ostrel::test::kRightButton));
    ASSERT_TRUE (turnUntil ([&] { return ostrel::test::aMenuOpened (before, window().otherScreenWindows()); }))
        << "the control's menu never opened";
    // The keys queue behind one another and reach the open menu in turn.
    for (const auto& key : ostrel::test::keysToMidiLearn())
        ASSERT_TRUE (window().pressKey (knob.x, knob.y, key.toStdString())) << key;

    // The controller moves until learning has taken it; its first message completes the learn.
    auto* drive = plugin->findParameter ("drive");
    ASSERT_NE (drive, nullptr);
    ASSERT_TRUE (turnUntil ([this] { return dirtyMarks() > 0; },
                            [this] { plugin->addMidi (juce::MidiMessage::controllerEvent (1, kController, 127)); }))
        << "learning the controller never marked the session";
    EXPECT_TRUE (turnUntil ([drive] { return drive->getValue() == 1.0f; })) << "the learning message moved drive";

    // Then a preset load: the plug-in tells the host in order, so once that mark has come, a
    // second one the learn owed would have come before it.
    const auto next = ostrel::test::nextPresetKey();
    ASSERT_TRUE (window().click (next.x, next.y));
    ASSERT_TRUE (turnUntil ([this] { return dirtyMarks() > 1; })) << "the preset's load never marked the session";
    EXPECT_EQ (dirtyMarks(), 2);
}

namespace
{
// What the host hears of one parameter: each gesture's begin and end, and each value.
class ParameterWitness final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterWitness (juce::AudioProcessorParameter& watched)
        : parameter (watched)
    {
        parameter.addListener (this);
    }
    ~ParameterWitness() override { parameter.removeListener (this); }

    std::atomic<int> begins { 0 }, ends { 0 }, values { 0 };

private:
    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
};
} // namespace

// A host may close the editor while the user still holds a knob. The framework's mouse source
// would then keep the button down, and the next editor's first press would count as part of that
// old drag and send nothing.
TEST_F (Vst3SessionTest, ADragCutShortByTheHostClosingTheEditorLeavesTheNextDragWhole)
{
    auto* drive = plugin->findParameter ("drive");
    ASSERT_NE (drive, nullptr);
    ParameterWitness heard (*drive);
    const auto knob = ostrel::test::knobCentre ("drive");
    constexpr int kDragPixels = 40;

    ASSERT_TRUE (window().pressLeft (knob.x, knob.y));
    ASSERT_TRUE (window().dragLeftTo (knob.x, knob.y - kDragPixels));
    ASSERT_TRUE (turnUntil ([&] { return heard.begins == 1 && heard.values > 0; })) << "the drag never moved the knob";
    editor.reset();
    EXPECT_TRUE (turnUntil ([&] { return heard.ends == 1; })) << "the cut-short drag's gesture stays open";

    juce::String error;
    editor = plugin->openEditor (error, 0, 0);
    ASSERT_NE (editor, nullptr) << error;
    ASSERT_TRUE (editor->waitForPaint ((int) (kPatienceMs * ostrel::test::testTimeScale())))
        << "the editor never painted again: " << editor->describeWindow();
    const int valuesBefore = heard.values;
    ASSERT_TRUE (window().pressLeft (knob.x, knob.y));
    ASSERT_TRUE (window().dragLeftTo (knob.x, knob.y + kDragPixels));
    ASSERT_TRUE (window().releaseLeft (knob.x, knob.y + kDragPixels));
    EXPECT_TRUE (turnUntil ([&] { return heard.ends == 2; }))
        << "the next drag sent begin " << heard.begins - 1 << ", values " << heard.values - valuesBefore << ", end "
        << heard.ends - 1;
    EXPECT_EQ (heard.begins, 2);
    EXPECT_GT (heard.values, valuesBefore);
}
