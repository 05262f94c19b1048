// The host's dirty mark through the built OSTREL.clap, its editor open in our host's window and
// used as a user uses it: clicks, the wheel, a control's menu by its keys, a MIDI controller.
// State that is no parameter (a learned controller, the preset's name) marks the session as
// changed, once per change and from the main thread; a parameter moved from the editor reaches
// the host as that parameter and needs no mark, and the host's own restore makes none.

#include "ClapModuleFixture.h"

#include "tests/formats/EditorPoints.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ModuleSettings.h"

namespace
{
using ostrel::host::ClapEventList;
using ostrel::test::idOf;

constexpr std::uint32_t kBlock = 256;
constexpr int kTurnMs = 2;
using ostrel::test::kPatienceMs;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kController = 74;

// What an instance sent the host as it played: the parameters' values in order, and the gestures
// begun and ended on each parameter.
struct Sent
{
    std::vector<std::pair<clap_id, double>> values;
    std::map<clap_id, int> begins, ends;

    void note (const ClapEventList& out)
    {
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            if (out[i].header.type == CLAP_EVENT_PARAM_VALUE)
                values.emplace_back (out[i].paramValue.param_id, out[i].paramValue.value);
            if (out[i].header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
                ++begins[out[i].gesture.param_id];
            if (out[i].header.type == CLAP_EVENT_PARAM_GESTURE_END)
                ++ends[out[i].gesture.param_id];
        }
    }

    int valuesOf (clap_id id) const
    {
        return (int) std::count_if (values.begin(), values.end(),
                                    [id] (const auto& value) { return value.first == id; });
    }
};

class ClapSessionTest : public ostrel::test::ClapModuleTest
{
protected:
    void SetUp() override
    {
        ClapModuleTest::SetUp();
        if (host->gui() == nullptr)
            GTEST_SKIP() << "the module offers no editor yet (no clap.gui extension)";
        start (48000.0, kBlock);
        std::string error;
        ASSERT_TRUE (host->openGui (error)) << error;
        ASSERT_TRUE (turnUntil ([this] { return host->guiWindow()->looksPainted(); })) << "the editor never painted";
    }

    // One block as a host plays it, with the events given, then a turn of the host's main loop.
    // What the plug-in sends back is kept.
    void turn (ClapEventList& in)
    {
        ostrel::test::Audio audio (kBlock);
        run (audio, in);
        sent.note (out);
        host->idle (kTurnMs);
    }

    template <typename Condition>
    bool turnUntil (Condition&& holds, const std::function<void (ClapEventList&)>& eachBlock = {})
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + kPatienceMs * ostrel::test::testTimeScale();
        while (!holds())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            ClapEventList in;
            if (eachBlock)
                eachBlock (in);
            turn (in);
        }
        return true;
    }

    bool sentValueOf (const char* id) const { return sent.valuesOf (idOf (id)) > 0; }

    int dirtyMarks() const { return host->requests().markDirty; }
    ostrel::host::X11Window& window() { return *host->guiWindow(); }

    Sent sent;
};
} // namespace

TEST_F (ClapSessionTest, AKnobMovedInTheEditorReachesTheHostAsItsParameterWithoutADirtyMark)
{
    const auto drive = ostrel::test::knobCentre ("drive");
    const auto flushes = host->requests().flush.load();
    ASSERT_TRUE (window().click (drive.x, drive.y, ostrel::test::kWheelUp));
    ASSERT_TRUE (turnUntil ([this] { return sentValueOf ("drive"); })) << "the wheel's move never reached the host";
    // The plug-in asks for a flush even while processing: CLAP wants it for every change the
    // plug-in makes, as a host may hold its blocks back.
    EXPECT_GT (host->requests().flush.load(), flushes);

    // A mark the move owed would have been asked for in the same call: one more turn serves it.
    host->idle (0);
    EXPECT_EQ (dirtyMarks(), 0);
}

TEST_F (ClapSessionTest, LearningAControllerMarksTheSessionChangedOnce)
{
    const auto drive = ostrel::test::knobCentre ("drive");
    const auto before = window().otherScreenWindows();
    ASSERT_TRUE (window().click (drive.x, drive.y, ostrel::test::kRightButton));
    ASSERT_TRUE (turnUntil ([&] { return ostrel::test::aMenuOpened (before, window().otherScreenWindows()); }))
        << "the control's menu never opened";
    // The keys queue behind one another and reach the open menu in turn.
    for (const auto& key : ostrel::test::keysToMidiLearn())
        ASSERT_TRUE (window().pressKey (drive.x, drive.y, key.toStdString())) << key;

    // The controller moves until learning has taken it; its first message completes the learn.
    ASSERT_TRUE (turnUntil ([this] { return dirtyMarks() > 0; },
                            [] (ClapEventList& in) { in.addMidi (0, kControlChange, kController, 127); }))
        << "learning the controller never marked the session";
    EXPECT_TRUE (turnUntil ([this] { return sentValueOf ("drive"); })) << "the learning message moved drive";
    host->idle (0);
    EXPECT_EQ (dirtyMarks(), 1);
    EXPECT_EQ (host->requests().markDirtyOffMainThread, 0);

    // The host restoring a state (the learned controller's own) marks nothing.
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE (host->saveState (saved, 4096));
    ASSERT_TRUE (host->loadState (saved, 4096));
    host->idle (0);
    EXPECT_EQ (dirtyMarks(), 1);
}

TEST_F (ClapSessionTest, LoadingAPresetMarksTheSessionChangedOnce)
{
    const auto next = ostrel::test::nextPresetKey();
    ASSERT_TRUE (window().click (next.x, next.y));
    ASSERT_TRUE (turnUntil ([this] { return dirtyMarks() > 0; })) << "the preset's load never marked the session";
    EXPECT_TRUE (turnUntil ([this] { return !sent.values.empty(); })) << "the preset's values reached the host";
    host->idle (0);
    EXPECT_EQ (dirtyMarks(), 1);
    EXPECT_EQ (host->requests().markDirtyOffMainThread, 0);
}

// A host may close the editor while the user still holds a knob. The framework's mouse source
// would then keep the button down, and the next editor's first press would count as part of that
// old drag and send nothing.
TEST_F (ClapSessionTest, ADragCutShortByTheHostClosingTheEditorLeavesTheNextDragWhole)
{
    const auto knob = ostrel::test::knobCentre ("drive");
    const auto drive = idOf ("drive");
    constexpr int kDragPixels = 40;

    ASSERT_TRUE (window().pressLeft (knob.x, knob.y));
    ASSERT_TRUE (window().dragLeftTo (knob.x, knob.y - kDragPixels));
    ASSERT_TRUE (turnUntil ([&] { return sent.begins[drive] == 1 && sentValueOf ("drive"); }))
        << "the drag never moved the knob";
    host->closeGui();
    EXPECT_TRUE (turnUntil ([&] { return sent.ends[drive] == 1; })) << "the cut-short drag's gesture stays open";

    std::string error;
    ASSERT_TRUE (host->openGui (error)) << error;
    ASSERT_TRUE (turnUntil ([this] { return window().looksPainted(); })) << "the editor never painted again";
    sent.values.clear();
    ASSERT_TRUE (window().pressLeft (knob.x, knob.y));
    ASSERT_TRUE (window().dragLeftTo (knob.x, knob.y + kDragPixels));
    ASSERT_TRUE (window().releaseLeft (knob.x, knob.y + kDragPixels));
    EXPECT_TRUE (turnUntil ([&] { return sent.ends[drive] == 2; }))
        << "the next drag sent begin " << sent.begins[drive] - 1 << ", values " << sent.values.size() << ", end "
        << sent.ends[drive] - 1;
    EXPECT_EQ (sent.begins[drive], 2);
    EXPECT_TRUE (sentValueOf ("drive"));
}

// The same cut short on a key of the top bar, with a user preset loaded: the host closes the
// editor while the user holds SAVE, the previous preset or slot B, and the release comes with no
// editor there. The press began nothing, so nothing ends: no key acts, no file is written and the
// host hears nothing. Opened again, the editor takes the next click on that key as a click.
TEST_F (ClapSessionTest, AKeyHeldWhileTheHostClosesTheEditorDoesNothing)
{
    const auto file = ostrel::test::writeModuleUserPreset ("A", 3.0);
    const auto original = file.loadFileAsString();
    const auto fileChanged = [&] { return file.loadFileAsString() != original; };

    for (const auto& row : ostrel::test::kPresetAndSlotKeyClicks)
    {
        SCOPED_TRACE (row.key.name);
        // A fresh instance on the user preset, in a host that destroys a shown editor without
        // hiding it first: hiding takes the key's focus, and with it the key's pressed state.
        host->closeGui();
        ostrel::host::ClapHostOptions destroysShownEditors;
        destroysShownEditors.hideGuiBeforeDestroying = false;
        create (destroysShownEditors);
        start (48000.0, kBlock);
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE (host->saveState (saved, SIZE_MAX));
        const auto loaded =
            ostrel::test::withReplaced (ostrel::test::blockOf (saved), "presetName=\"Init\" presetBank=\"factory\"",
                                        "presetName=\"A\" presetBank=\"user\"");
        ASSERT_TRUE (host->loadState (ostrel::test::bytesOf (loaded), SIZE_MAX));
        bindTimerWitness();
        std::string error;
        ASSERT_TRUE (host->openGui (error)) << error;
        ASSERT_TRUE (turnUntil ([this] { return window().looksPainted(); })) << "the editor never painted";
        ostrel::host::X11Pixels before;
        ASSERT_TRUE (window().capture (before, error)) << error;

        // The pointer rests on the key, as the user's hand does.
        const auto at = row.key.centre();
        ASSERT_TRUE (window().movePointerTo (at.x, at.y));
        ASSERT_TRUE (window().pressLeft (at.x, at.y));
        ASSERT_TRUE (turnUntil ([&] { return ostrel::test::areaChanged (window(), before, row.key.area); }))
            << "the key never showed the press";
        host->closeGui();
        // By then whatever the closing set off has reached the host.
        ASSERT_TRUE (waitForPluginTimerTurns())
            << "the plug-in's timers never turned; the session was marked " << dirtyMarks() << " times";
        EXPECT_FALSE (fileChanged()) << "the preset's file was written";
        EXPECT_EQ (dirtyMarks(), 0);

        ASSERT_TRUE (host->openGui (error)) << error;
        ASSERT_TRUE (turnUntil ([this] { return window().looksPainted(); })) << "the editor never painted again";
        ASSERT_TRUE (window().click (at.x, at.y));
        if (row.marksTheSession)
            EXPECT_TRUE (turnUntil ([this] { return dirtyMarks() == 1; })) << "the click did nothing";
        else
            EXPECT_TRUE (turnUntil (fileChanged)) << "the click saved nothing";
        ASSERT_TRUE (file.replaceWithText (original, false, false, "\n"));
    }
    file.deleteFile();
}

namespace
{
// One block through the instance, keeping what it sends, then a turn of the loop.
void playOneBlock (ostrel::host::ClapHost& instance, Sent& sent)
{
    ostrel::test::Audio audio (kBlock);
    ClapEventList in, out;
    instance.process (audio.pointers, audio.pointers, audio.channels, audio.frames(), in, out);
    sent.note (out);
    instance.idle (kTurnMs);
}
} // namespace

// Two instances with their editors open, as a host shows them side by side. The host closes one
// editor while the user drags a knob in the other: the drag goes on, every move reaching the host,
// whichever of the two goes.
TEST_F (ClapSessionTest, ADragGoesOnWhileTheHostClosesAnotherInstancesEditor)
{
    const auto knob = ostrel::test::knobCentre ("drive");
    const auto drive = idOf ("drive");
    constexpr int kMoves = 7;
    constexpr int kCloseBeforeMove = 4;
    constexpr int kPixelsPerMove = 5;

    for (const bool dragInTheFirst : { true, false })
    {
        SCOPED_TRACE (dragInTheFirst ? "dragged in the first, the second closed"
                                     : "dragged in the second, the first closed");
        ostrel::host::ClapHost second;
        std::string error;
        ASSERT_TRUE (second.create (ostrel::test::builtClapModule(), ostrel::test::kPluginId, error)) << error;
        ASSERT_TRUE (second.activate (48000.0, 1, kBlock) && second.startProcessing());
        ASSERT_TRUE (second.openGui (error)) << error;
        if (host->guiWindow() == nullptr)
            ASSERT_TRUE (host->openGui (error)) << error;
        auto& dragged = dragInTheFirst ? *host : second;
        auto& closed = dragInTheFirst ? second : *host;
        Sent heard, ofTheOther;
        const auto turnUntilHeard = [&] (auto&& holds)
        {
            return ostrel::test::waitUntil (
                holds,
                [&]
                {
                    playOneBlock (dragged, heard);
                    playOneBlock (closed, ofTheOther);
                },
                kPatienceMs);
        };
        ASSERT_TRUE (
            turnUntilHeard ([&] { return host->guiWindow()->looksPainted() && second.guiWindow()->looksPainted(); }))
            << "the editors never painted";

        auto& window = *dragged.guiWindow();
        ASSERT_TRUE (window.pressLeft (knob.x, knob.y));
        for (int move = 1; move <= kMoves; ++move)
        {
            if (move == kCloseBeforeMove)
                closed.closeGui();
            ASSERT_TRUE (window.dragLeftTo (knob.x, knob.y - move * kPixelsPerMove));
            ASSERT_TRUE (turnUntilHeard ([&] { return heard.valuesOf (drive) == move; }))
                << "move " << move << " never reached the host: begin " << heard.begins[drive] << ", values "
                << heard.valuesOf (drive) << ", end " << heard.ends[drive];
        }
        ASSERT_TRUE (window.releaseLeft (knob.x, knob.y - kMoves * kPixelsPerMove));
        EXPECT_TRUE (turnUntilHeard ([&] { return heard.ends[drive] == 1; })) << "the drag's gesture never ended";
        EXPECT_EQ (heard.begins[drive], 1);
        EXPECT_EQ (heard.valuesOf (drive), kMoves);
        second.closeGui();
        second.destroy();
    }
}
