/*
 * Gives the state tests a home folder of their own. A global test environment makes a temporary
 * folder, points HOME at it and clears the XDG folder variables, and it aborts unless the settings
 * folder then lies inside that folder. The folder is deleted after the last test. The other
 * helpers find the home trash inside that folder, block the trash, return settings and presets to
 * a first start, and write raw files. They all go through homeFolder, which stays a default File
 * until SetUp has run.
 */
#include "tests/state/TempHome.h"

#include "state/SettingsStore.h"
#include "state/UserPresetFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdlib.h>

namespace ostrel::test
{
namespace
{
juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}

// Aborting, rather than failing one test, keeps any test from running with HOME still set to the
// user's own folder.
[[noreturn]] void refuseToRun (const char* why)
{
    std::fprintf (stderr, "state tests: %s; refusing to run against the real home folder\n", why);
    std::abort();
}

// Runs before the first test (not when the tests are only listed) and moves HOME away from the
// user's own before anything asks where the settings live.
class TempHomeEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // mkdtemp replaces the six X's in place, so afterwards pattern holds the path of the
        // folder it created.
        auto pattern = (base.getFullPathName() + "/ostrel-state-XXXXXX").toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            refuseToRun ("no temporary folder");

        homeFolder() = juce::File (pattern);
        if (setenv ("HOME", pattern.c_str(), 1) != 0)
            refuseToRun ("HOME could not be set");
        unsetenv ("XDG_CONFIG_HOME");
        unsetenv ("XDG_DATA_HOME");

        // This catches a settings location that ignores HOME and would otherwise write into the
        // user's real settings.
        if (!vesk::settings::folder().isAChildOf (homeFolder()))
            refuseToRun ("the settings folder is not inside the temporary home");
    }

    void TearDown() override { homeFolder().deleteRecursively(); }
};

// Registered during static initialisation, before main runs; Google Test owns and deletes the
// environment.
[[maybe_unused]] const auto* const tempHomeEnvironment = ::testing::AddGlobalTestEnvironment (new TempHomeEnvironment);
} // namespace

juce::File tempHome()
{
    return homeFolder();
}

juce::File trashFolder()
{
    return tempHome().getChildFile (".local/share/Trash/files");
}

namespace
{
juce::File trashParent()
{
    // Going two levels up from .local/share/Trash/files gives .local/share.
    return trashFolder().getParentDirectory().getParentDirectory();
}
} // namespace

BlockedTrash::BlockedTrash()
{
    // Earlier tests leave the folder behind, empty once their trash has gone.
    trashFolder().getParentDirectory().deleteRecursively();
    // deleteFile removes only an empty folder, so this expectation fails if anything other than
    // the trash is left in .local/share.
    EXPECT_TRUE (!trashParent().exists() || trashParent().deleteFile()) << trashParent().getFullPathName();
    writeRawText (trashParent(), "in the way");
}

BlockedTrash::~BlockedTrash()
{
    trashParent().deleteFile();
}

void resetLibraryState()
{
    auto* settings = vesk::settings::properties();
    settings->clear();
    // Saving after clear also empties the settings file on disk, not just the values in memory.
    vesk::settings::save();
    kelvra::presets::presetsFolder().deleteRecursively();
    trashFolder().getParentDirectory().deleteRecursively();
}

void writeRawText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr)) << file.getFullPathName();
}
} // namespace ostrel::test
