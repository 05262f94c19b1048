// The host's dirty mark through the built OSTREL.clap, its editor open in our host's window and
// used as a user uses it: clicks, the wheel, a control's menu by its keys, a MIDI controller.
// State that is no parameter (a learned controller, the preset's name) marks the session as
// changed, once per change and from the main thread; a parameter moved from the editor reaches
// the host as that parameter and needs no mark, and the host's own restore makes none.

#include "ClapModuleFixture.h"

#include "tests/formats/EditorPoints.h"
#include "tests/support/MessagePump.h"

namespace
{
using ostrel::host::ClapEventList;
using ostrel::test::idOf;

constexpr std::uint32_t kBlock = 256;
constexpr int kTurnMs = 2;
using ostrel::test::kPatienceMs;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kController = 74;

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
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            if (out[i].header.type == CLAP_EVENT_PARAM_VALUE)
                valuesSent.emplace_back (out[i].paramValue.param_id, out[i].paramValue.value);
            if (out[i].header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
                ++gestureBegins[out[i].gesture.param_id];
            if (out[i].header.type == CLAP_EVENT_PARAM_GESTURE_END)
                ++gestureEnds[out[i].gesture.param_id];
        }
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

    bool sentValueOf (const char* id) const
    {
        for (const auto& [param, value] : valuesSent)
            if (param == idOf (id))
                return true;
        return false;
    }

    int dirtyMarks() const { return host->requests().markDirty; }
    ostrel::host::X11Window& window() { return *host->guiWindow(); }

    std::vector<std::pair<clap_id, double>> valuesSent;
    std::map<clap_id, int> gestureBegins, gestureEnds;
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
    EXPECT_TRUE (turnUntil ([this] { return !valuesSent.empty(); })) << "the preset's values reached the host";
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
    ASSERT_TRUE (turnUntil ([&] { return gestureBegins[drive] == 1 && sentValueOf ("drive"); }))
        << "the drag never moved the knob";
    host->closeGui();
    EXPECT_TRUE (turnUntil ([&] { return gestureEnds[drive] == 1; })) << "the cut-short drag's gesture stays open";

    std::string error;
    ASSERT_TRUE (host->openGui (error)) << error;
    ASSERT_TRUE (turnUntil ([this] { return window().looksPainted(); })) << "the editor never painted again";
    valuesSent.clear();
    ASSERT_TRUE (window().pressLeft (knob.x, knob.y));
    ASSERT_TRUE (window().dragLeftTo (knob.x, knob.y + kDragPixels));
    ASSERT_TRUE (window().releaseLeft (knob.x, knob.y + kDragPixels));
    EXPECT_TRUE (turnUntil ([&] { return gestureEnds[drive] == 2; }))
        << "the next drag sent begin " << gestureBegins[drive] - 1 << ", values " << valuesSent.size() << ", end "
        << gestureEnds[drive] - 1;
    EXPECT_EQ (gestureBegins[drive], 2);
    EXPECT_TRUE (sentValueOf ("drive"));
}
