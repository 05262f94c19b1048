#include "state/SettingsStore.h"
#include "tests/state/TempHome.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <thread>

namespace
{
juce::File settingsFile()
{
    return vesk::settings::options().getDefaultFile();
}

// The file as another process would see it.
juce::String valueOnDisk (const juce::String& key)
{
    juce::PropertiesFile fromDisk (vesk::settings::options());
    return fromDisk.getValue (key, "<absent>");
}

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ostrel::test::resetLibraryState(); }
};
} // namespace

TEST_F (SettingsStoreTest, FileIsSettingsXmlInVeskDspOstrelAndFolderCreatesNothing)
{
    const auto expectedFolder = ostrel::test::tempHome().getChildFile ("Vesk DSP").getChildFile ("OSTREL");
    expectedFolder.getParentDirectory().deleteRecursively();

    EXPECT_EQ (vesk::settings::folder(), expectedFolder);
    EXPECT_EQ (settingsFile(), expectedFolder.getChildFile ("settings.xml"));
    EXPECT_FALSE (expectedFolder.exists()) << "asking for the folder must not create it";

    const auto o = vesk::settings::options();
    EXPECT_EQ (o.millisecondsBeforeSaving, 0) << "every change is saved at once";
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.doNotSave);
    EXPECT_EQ (o.processLock, nullptr);
}

TEST_F (SettingsStoreTest, OneWriteCreatesTheFileAndFoldersWithoutWaiting)
{
    vesk::settings::folder().getParentDirectory().deleteRecursively();
    auto* settings = vesk::settings::properties();
    EXPECT_FALSE (settings->containsKey ("tooltips"))
        << "a first start has no values, so every reader gets its default";

    settings->setValue ("tooltips", false);

    ASSERT_TRUE (settingsFile().existsAsFile()) << "no timer may stand between a change and the file";
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    auto* value = xml->getChildByAttribute ("name", "tooltips");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("val"), "0") << "booleans are stored as 1 and 0";
}

TEST_F (SettingsStoreTest, KeysDifferingOnlyInCaseAreDifferentKeys)
{
    auto* settings = vesk::settings::properties();
    settings->setValue ("Tooltips", false);
    settings->saveIfNeeded();

    EXPECT_TRUE (settings->getBoolValue ("tooltips", true));
    EXPECT_FALSE (settings->containsKey ("tooltips"));
    EXPECT_EQ (valueOnDisk ("tooltips"), "<absent>");
    EXPECT_EQ (valueOnDisk ("Tooltips"), "0");
}

TEST_F (SettingsStoreTest, EveryCallerInTheProcessSharesOneFileObject)
{
    juce::PropertiesFile* fromOtherThread = nullptr;
    std::thread other (
        [&]
        {
            fromOtherThread = vesk::settings::properties();
            fromOtherThread->setValue ("eqCurve", true);
        });
    other.join();

    auto* here = vesk::settings::properties();
    EXPECT_EQ (here, fromOtherThread);
    EXPECT_TRUE (here->getBoolValue ("eqCurve", false)) << "a change by one instance is seen by the other at once";
}

TEST_F (SettingsStoreTest, FrameworkShutDownReleasesTheFileAndTheNextCallReloadsItFromDisk)
{
    {
        juce::ScopedJuceInitialiser_GUI framework;
        vesk::settings::properties()->setValue ("presetKeepOpen", true);
    } // the shut-down list runs here and must let go of the file

    // Another process changes the file meanwhile; a file object kept alive would not see it.
    juce::PropertiesFile elsewhere (vesk::settings::options());
    elsewhere.setValue ("quickStartSeen", true);
    elsewhere.saveIfNeeded();

    auto* reloaded = vesk::settings::properties();
    EXPECT_TRUE (reloaded->getBoolValue ("presetKeepOpen", false)) << "the value saved at release";
    EXPECT_TRUE (reloaded->getBoolValue ("quickStartSeen", false)) << "read again from disk";
}

TEST_F (SettingsStoreTest, WithoutFrameworkShutDownTheSameObjectStays)
{
    // No message manager, so there is no shut-down list to hook: the file lives on.
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    auto* first = vesk::settings::properties();
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_EQ (vesk::settings::properties(), first);
}
