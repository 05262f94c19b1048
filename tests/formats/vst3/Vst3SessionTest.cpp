// The host's dirty mark through the built OSTREL.vst3 as the framework's VST3 hosting sees it
// (IComponentHandler2::setDirty), its editor open in a host window and used as a user uses it:
// clicks, the wheel, a control's menu by its keys, a MIDI controller. State that is no
// parameter (a learned controller, the preset's name) marks the session as changed, once per
// change; a knob moved in the editor reaches the host as its parameter and needs no mark.

#include "tests/formats/EditorPoints.h"
#include "tests/formats/vst3/ModuleFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ModuleSettings.h"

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

// The same cut short on a key of the top bar, with a user preset loaded: the host closes the
// editor while the user holds SAVE, the previous preset or slot B, and the release comes with no
// editor there. The press began nothing, so nothing ends: no key acts, no file is written and the
// host hears nothing. Opened again, the editor takes the next click on that key as a click.
TEST_F (Vst3SessionTest, AKeyHeldWhileTheHostClosesTheEditorDoesNothing)
{
    const auto file = ostrel::test::writeModuleUserPreset ("A", 3.0);
    const auto original = file.loadFileAsString();
    const auto fileChanged = [&] { return file.loadFileAsString() != original; };
    const auto patience = (int) (kPatienceMs * ostrel::test::testTimeScale());

    for (const auto& row : ostrel::test::kPresetAndSlotKeyClicks)
    {
        SCOPED_TRACE (row.key.name);
        editor.reset();
        reload();
        ASSERT_TRUE (plugin->prepare (48000.0, kBlock, 2));
        restoreEdited ("presetName=\"Init\" presetBank=\"factory\"", "presetName=\"A\" presetBank=\"user\"");
        bindTimerWitness();
        juce::String error;
        editor = plugin->openEditor (error, 0, 0);
        ASSERT_NE (editor, nullptr) << error;
        ASSERT_TRUE (editor->waitForPaint (patience)) << "the editor never painted: " << editor->describeWindow();
        ostrel::host::X11Pixels before;
        std::string captureError;
        ASSERT_TRUE (window().capture (before, captureError)) << captureError;

        // The pointer rests on the key, as the user's hand does.
        const auto at = row.key.centre();
        ASSERT_TRUE (window().movePointerTo (at.x, at.y));
        ASSERT_TRUE (window().pressLeft (at.x, at.y));
        ASSERT_TRUE (turnUntil ([&] { return ostrel::test::areaChanged (window(), before, row.key.area); }))
            << "the key never showed the press";
        editor.reset();
        // By then whatever the closing set off has reached the host.
        ASSERT_TRUE (waitForPluginTimerTurns())
            << "the plug-in's timers never turned; the session was marked " << dirtyMarks() << " times";
        EXPECT_FALSE (fileChanged()) << "the preset's file was written";
        EXPECT_EQ (dirtyMarks(), 0);

        editor = plugin->openEditor (error, 0, 0);
        ASSERT_NE (editor, nullptr) << error;
        ASSERT_TRUE (editor->waitForPaint (patience)) << "the editor never painted again: " << editor->describeWindow();
        ASSERT_TRUE (window().click (at.x, at.y));
        if (row.marksTheSession)
            EXPECT_TRUE (turnUntil ([this] { return dirtyMarks() == 1; })) << "the click did nothing";
        else
            EXPECT_TRUE (turnUntil (fileChanged)) << "the click saved nothing";
        ASSERT_TRUE (file.replaceWithText (original, false, false, "\n"));
    }
    file.deleteFile();
}

// Two instances with their editors open, as a host shows them side by side. The host closes one
// editor while the user drags a knob in the other: the drag goes on, every move reaching the host,
// whichever of the two goes.
TEST_F (Vst3SessionTest, ADragGoesOnWhileTheHostClosesAnotherInstancesEditor)
{
    const auto knob = ostrel::test::knobCentre ("drive");
    constexpr int kMoves = 7;
    constexpr int kCloseBeforeMove = 4;
    constexpr int kPixelsPerMove = 5;
    const auto patience = (int) (kPatienceMs * ostrel::test::testTimeScale());

    for (const bool dragInTheFirst : { true, false })
    {
        SCOPED_TRACE (dragInTheFirst ? "dragged in the first, the second closed"
                                     : "dragged in the second, the first closed");
        juce::String error;
        auto second = ostrel::host::Vst3Plugin::load (ostrel::test::builtVst3Module(), error);
        ASSERT_NE (second, nullptr) << error;
        ASSERT_TRUE (second->prepare (48000.0, kBlock, 2));
        auto secondEditor = second->openEditor (error, 0, 0);
        ASSERT_NE (secondEditor, nullptr) << error;
        if (editor == nullptr)
            editor = plugin->openEditor (error, 0, 0);
        ASSERT_NE (editor, nullptr) << error;
        ASSERT_TRUE (editor->waitForPaint (patience) && secondEditor->waitForPaint (patience))
            << "the editors never painted";

        auto& dragged = dragInTheFirst ? *plugin : *second;
        auto& draggedWindow = (dragInTheFirst ? editor : secondEditor)->window();
        auto& closed = dragInTheFirst ? secondEditor : editor;
        auto* drive = dragged.findParameter ("drive");
        ASSERT_NE (drive, nullptr);
        ParameterWitness heard (*drive);

        ASSERT_TRUE (draggedWindow.pressLeft (knob.x, knob.y));
        for (int move = 1; move <= kMoves; ++move)
        {
            if (move == kCloseBeforeMove)
                closed.reset();
            ASSERT_TRUE (draggedWindow.dragLeftTo (knob.x, knob.y - move * kPixelsPerMove));
            ASSERT_TRUE (turnUntil ([&] { return heard.values == move; }))
                << "move " << move << " never reached the host: begin " << heard.begins << ", values " << heard.values
                << ", end " << heard.ends;
        }
        ASSERT_TRUE (draggedWindow.releaseLeft (knob.x, knob.y - kMoves * kPixelsPerMove));
        EXPECT_TRUE (turnUntil ([&] { return heard.ends == 1; })) << "the drag's gesture never ended";
        EXPECT_EQ (heard.begins, 1);
        EXPECT_EQ (heard.values, kMoves);
        secondEditor.reset();
    }
}
