// The plug-in as hosts create it, against the processor below it: the plug-in type adds the
// editor, this instance's share of the process-wide online jobs and panel image cache, and the
// log lines support reads; the processor alone has none of them, so it can be tested without the
// views and the online services.

#include "plugin/OstrelPlugin.h"
#include "online/Jobs.h"
#include "online/Log.h"
#include "panel/Resources.h"

#include "tests/state/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
// "2026-11-06 14:03:59 ": the local time and a space before each message.
constexpr int kTimeChars = 20;
constexpr int kWaitMs = 5000;

// The log's messages without their times.
juce::StringArray loggedMessages()
{
    juce::StringArray messages;
    for (const auto& line : juce::StringArray::fromLines (vesk::diagnostics::logFile().loadFileAsString()))
        if (line.isNotEmpty())
            messages.add (line.substring (kTimeChars));
    return messages;
}

class OstrelPluginTest : public ::testing::Test
{
protected:
    const juce::ScopedJuceInitialiser_GUI juceInit;

    void SetUp() override
    {
        ostrel::test::resetLibraryState();
        vesk::diagnostics::logFolder().deleteRecursively();
        kelvra::ui::clearPanelImageCache();
    }
    void TearDown() override { kelvra::ui::clearPanelImageCache(); }
};

TEST_F (OstrelPluginTest, HostsCreateThePluginTypeWithItsEditorAndItsSharesOfTheProcessWideServices)
{
    const auto jobUsers = vesk::online::processorCount.load();
    const auto imageUsers = kelvra::ui::panelImageCacheUsers.load();

    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    ASSERT_NE (dynamic_cast<OstrelPlugin*> (plugin.get()), nullptr);
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (vesk::online::processorCount.load(), jobUsers + 1);
    EXPECT_EQ (kelvra::ui::panelImageCacheUsers.load(), imageUsers + 1);

    plugin.reset();
    EXPECT_EQ (vesk::online::processorCount.load(), jobUsers);
    EXPECT_EQ (kelvra::ui::panelImageCacheUsers.load(), imageUsers);
}

TEST_F (OstrelPluginTest, TheProcessorAloneHasNoEditorSharesNothingAndLogsNothing)
{
    const auto jobUsers = vesk::online::processorCount.load();
    const auto imageUsers = kelvra::ui::panelImageCacheUsers.load();
    {
        OstrelProcessor processor;
        EXPECT_FALSE (processor.hasEditor());
        EXPECT_EQ (processor.createEditor(), nullptr);
        EXPECT_EQ (vesk::online::processorCount.load(), jobUsers);
        EXPECT_EQ (kelvra::ui::panelImageCacheUsers.load(), imageUsers);

        processor.prepareToPlay (48000.0, 256);
        const char junk[] = "not a state";
        processor.setStateInformation (junk, (int) sizeof (junk));
        EXPECT_FALSE (processor.lastStateAccepted());
    }
    EXPECT_FALSE (vesk::diagnostics::logFile().exists());
}

// What support reads first: which format and version was loaded, at which rate, and a project
// state that did not load; nothing from the audio thread.
TEST_F (OstrelPluginTest, ThePluginLogsItsLifeOutsideTheAudioThread)
{
    OstrelPlugin plugin;
    plugin.prepareToPlay (48000.0, 256);
    const char junk[] = "not a state";
    plugin.setStateInformation (junk, (int) sizeof (junk));

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);

    const juce::StringArray expected {
        "Plug-in created: OSTREL 1.1.1, CLAP",
        "Prepared: 48000 Hz, block 256, oversampling 2x, latency 16 samples",
        "Host state not restored: the block of 12 bytes could not be read",
    };
    EXPECT_EQ (loggedMessages(), expected);
}

TEST_F (OstrelPluginTest, OnlyTheLastPluginToGoStopsTheOnlineJobs)
{
    auto first = std::make_unique<OstrelPlugin>();
    auto second = std::make_unique<OstrelPlugin>();

    juce::WaitableEvent started;
    std::atomic<bool> ended { false };
    ASSERT_TRUE (vesk::online::runJob (vesk::online::updateJobSlot,
                                       [&started, &ended]
                                       {
                                           started.signal();
                                           while (!juce::Thread::currentThreadShouldExit())
                                               juce::Thread::sleep (5);
                                           ended = true;
                                       }));
    ASSERT_TRUE (started.wait (kWaitMs));

    first.reset();
    EXPECT_FALSE (ended);
    EXPECT_FALSE (vesk::online::runJob (vesk::online::updateJobSlot, [] {})) << "the slot is still busy";

    second.reset();
    EXPECT_TRUE (ended) << "the last plug-in returns once its jobs have stopped";
}

TEST_F (OstrelPluginTest, PluginsShareThePanelImageCacheAndTheLastOneToGoClearsIt)
{
    auto& users = kelvra::ui::panelImageCacheUsers;
    ASSERT_EQ (users.load(), 0) << "a plug-in outlived its test";
    const auto& cache = kelvra::ui::panelImageCache();

    auto first = std::make_unique<OstrelPlugin>();
    auto second = std::make_unique<OstrelPlugin>();
    EXPECT_EQ (users.load(), 2);
    const auto glow = kelvra::ui::panelImage ("glow", "png", false);
    ASSERT_TRUE (glow.isValid());

    first.reset();
    EXPECT_EQ (users.load(), 1);
    ASSERT_EQ (cache.count ("glow_1x.png"), 1u) << "the first plug-in to go cleared the cache";
    EXPECT_EQ (kelvra::ui::panelImage ("glow", "png", false).getPixelData(), glow.getPixelData());

    second.reset();
    EXPECT_EQ (users.load(), 0);
    EXPECT_TRUE (cache.empty());

    // A plug-in made afterwards starts the count again, and its panels decode afresh.
    auto third = std::make_unique<OstrelPlugin>();
    EXPECT_EQ (users.load(), 1);
    EXPECT_NE (kelvra::ui::panelImage ("glow", "png", false).getPixelData(), glow.getPixelData());
    third.reset();
    EXPECT_TRUE (cache.empty());
}
} // namespace
