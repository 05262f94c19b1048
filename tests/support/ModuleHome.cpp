// The plug-in under test keeps its settings, presets and logs in a temporary home folder
// rather than the user's own, and never reaches the network: the update check is pointed at a
// closed port on this machine. Child processes (the render tool) inherit the same home.

#include "tests/support/ModuleSettings.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class ModuleHomeEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto pattern = (base.getFullPathName() + "/ostrel-module-XXXXXX").toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
        {
            std::fprintf (stderr, "module tests: no temporary folder; refusing to run against the real home folder\n");
            std::abort();
        }
        home = juce::File (pattern);
        ::setenv ("HOME", pattern.c_str(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");

        ostrel::test::writeModuleSettings();
    }

    void TearDown() override { home.deleteRecursively(); }

private:
    juce::File home;
};

[[maybe_unused]] const auto* const moduleHomeEnvironment =
    ::testing::AddGlobalTestEnvironment (new ModuleHomeEnvironment);
} // namespace
