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

#include <memory>

namespace
{
class OstrelPluginTest : public ::testing::Test
{
protected:
    const juce::ScopedJuceInitialiser_GUI juceInit;

    void SetUp() override
    {
        ostrel::test::resetLibraryState();
        vesk::diagnostics::logFile().getParentDirectory().deleteRecursively();
    }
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
    EXPECT_TRUE (vesk::diagnostics::logFile().existsAsFile()) << "its creation is logged";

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
} // namespace
