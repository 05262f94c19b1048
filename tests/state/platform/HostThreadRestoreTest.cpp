// A host restoring its state on a thread of its own while the message thread works: change
// gestures, undo and redo, the platform's and the parameter tree's timers. The restore must never
// deadlock with them, must leave the message thread's objects (the tree, the undo history, the
// fade wait) to the message thread, and must be complete for the host and the audio at once.
// Under ThreadSanitizer these also check that nothing is shared without synchronisation.

#include "state/Platform.h"

#include "tests/state/StateBlock.h"
#include "tests/state/TempHome.h"
#include "tests/state/platform/PlatformRig.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
using ostrel::test::describe;
using ostrel::test::differences;
using ostrel::test::parameterValues;
using ostrel::test::ProcessorRig;
using ostrel::test::restoreState;
using ostrel::test::saveState;
using ostrel::test::stateText;

namespace RestoreConstants
{
constexpr int restores = 200;
// A deadlock shows as a test that never ends; the watchdog turns it into a failure with a
// message well before the test runner's own time-out.
constexpr double watchdogSeconds = 20.0;
// The platform's timer period: its turns run the queue.
constexpr int platformTimerMs = 33;
constexpr int waitMs = 5000;
} // namespace RestoreConstants

// A state as an instance writes it, with these parameters moved (normalised values) and this
// identity.
juce::MemoryBlock stateOf (std::initializer_list<std::pair<const char*, float>> moves, const char* presetName)
{
    ProcessorRig source;
    for (const auto& [id, value] : moves)
        source.set (id, value);
    source.platform.setIdentity ({ presetName, kelvra::Platform::Bank::file, 0 }, false);
    return saveState (source.processor);
}

// Aborts the process with a message when the guarded scope outlives its limit: a deadlocked
// thread can be neither joined nor failed any other way.
class Watchdog
{
public:
    explicit Watchdog (const char* what)
        : thread ([this, what] { watch (what); })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            finished = true;
        }
        woken.notify_all();
        thread.join();
    }

private:
    void watch (const char* what)
    {
        std::unique_lock<std::mutex> guard (mutex);
        const auto limit =
            std::chrono::duration<double> (RestoreConstants::watchdogSeconds * ostrel::test::testTimeScale());
        if (!woken.wait_for (guard, limit, [this] { return finished; }))
        {
            std::fprintf (stderr, "deadlock: %s did not finish\n", what);
            std::abort();
        }
    }

    std::mutex mutex;
    std::condition_variable woken;
    bool finished = false;
    std::thread thread;
};

class HostThreadRestoreTest : public ::testing::Test
{
protected:
    HostThreadRestoreTest() { ostrel::test::resetLibraryState(); }

    ProcessorRig rig;
    OstrelProcessor& processor = rig.processor;
    kelvra::Platform& platform = rig.platform;
};

TEST_F (HostThreadRestoreTest, RestoresAgainstGesturesUndoAndTimersWithoutDeadlock)
{
    const std::array<juce::MemoryBlock, 2> blocks { stateOf ({ { "drive", 0.9f }, { "lowBoost", 0.6f } }, "First"),
                                                    stateOf ({ { "drive", 0.1f }, { "air", 0.7f } }, "Second") };

    std::atomic<bool> hostDone { false };
    {
        const Watchdog watchdog ("a host thread restoring against the message thread");
        std::thread host (
            [&]
            {
                for (int i = 0; i < RestoreConstants::restores; ++i)
                {
                    restoreState (processor, blocks[(size_t) (i % 2)]);
                    (void) saveState (processor);
                }
                hostDone.store (true);
            });

        // The message thread: knob drags with their gestures, undo and redo, and the timers.
        for (int turn = 0; !hostDone.load(); ++turn)
        {
            rig.set ("hmPeak", (float) (turn % 10) / 10.0f);
            rig.set ("drive", (float) (turn % 7) / 7.0f);
            if (turn % 3 == 0)
                platform.undo();
            if (turn % 5 == 0)
                platform.redo();
            ostrel::test::pumpMessages (1);
        }
        host.join();
    }

    // The last restore (of the second block) stands once the message thread has done its half,
    // apart from the message thread's own edits made after it: those are not in any block. The
    // host's last restore posted its message-thread half before this; a turn of the platform's
    // timer after the last restore would run anything left queued.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    restoreState (processor, blocks[1]);
    ASSERT_TRUE (ostrel::test::pumpUntilTimersHaveRun (RestoreConstants::platformTimerMs));
    EXPECT_EQ (stateText (saveState (processor)), stateText (blocks[1]));
    EXPECT_EQ (describe (platform.identity()), "Second/file/A");
    EXPECT_FALSE (platform.canUndo());
}

TEST_F (HostThreadRestoreTest, IsCompleteForTheHostAndTheAudioAtOnceAndLeavesTheHistoryToTheMessageThread)
{
    const auto block = stateOf ({ { "drive", 0.8f }, { "os", 1.0f }, { "highBoost", 0.5f } }, "Restored");
    rig.set ("air", 0.4f);
    ASSERT_TRUE (platform.canUndo());

    juce::MemoryBlock savedOnHostThread;
    std::thread host (
        [&]
        {
            restoreState (processor, block);
            savedOnHostThread = saveState (processor);
        });
    host.join();

    EXPECT_EQ (stateText (savedOnHostThread), stateText (block)) << "getState right after setState";
    EXPECT_EQ (describe (platform.identity()), "Restored/file/A");

    // The next block plays the restored values.
    rig.block (512);
    EXPECT_EQ (processor.engine.settings.drive, 8.0f);
    EXPECT_EQ (processor.engine.factor(), 4);

    EXPECT_TRUE (platform.canUndo())
        << "the undo history belongs to the message thread and is not touched from the host's";

    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return !platform.canUndo(); }, RestoreConstants::waitMs))
        << "cleared once the message thread turned";
    EXPECT_EQ ((float) processor.apvts.state.getChildWithProperty ("id", "drive").getProperty ("value"), 8.0f)
        << "the parameter tree follows the restore";

    // The tree took the restore without recording it: an edit now is the only undo step, and
    // undoing it goes back to the restored sound.
    const auto restored = parameterValues (processor);
    rig.set ("air", 0.9f);
    platform.undo();
    EXPECT_EQ (differences (restored, parameterValues (processor)), "");
    EXPECT_FALSE (platform.canUndo());
}
} // namespace
