#pragma once

#include "tools/host/Vst3Plugin.h"

#include <gtest/gtest.h>

namespace ostrel::test
{
// The bundle this build produced, not whatever is installed for the user.
inline juce::File builtVst3Module()
{
    return juce::File (OSTREL_VST3_MODULE);
}

// A fresh instance of the built module for each test, hosted on this thread, which the test
// environment made the host's message thread.
class Vst3ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { reload(); }

    // A new instance in place of the old one, which goes first.
    void reload()
    {
        plugin.reset();
        juce::String error;
        plugin = host::Vst3Plugin::load (builtVst3Module(), error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    // Sets parameters written as on the render tool's command line, "os=4x stage=IRON", failing
    // the test on a refusal.
    void setParameters (const juce::String& settings)
    {
        for (const auto& setting : juce::StringArray::fromTokens (settings, " ", ""))
            ASSERT_TRUE (plugin->setParameterText (setting.upToFirstOccurrenceOf ("=", false, false),
                                                   setting.fromFirstOccurrenceOf ("=", false, false)))
                << setting;
    }

    std::unique_ptr<host::Vst3Plugin> plugin;
};
} // namespace ostrel::test
