#pragma once

#include "tools/host/Vst3Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ostrel::test
{
// The bundle this build produced, not whatever is installed for the user.
inline juce::File builtVst3Module()
{
    return juce::File (OSTREL_VST3_MODULE);
}

// The host program of that name, or -1.
inline int programIndex (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName (i) == name)
            return i;
    return -1;
}

// The longest run of exact zeros in [from, to): how long a fade held the output silent.
inline int longestSilence (const std::vector<float>& samples, size_t from, size_t to)
{
    int longest = 0, run = 0;
    for (size_t i = from; i < to; ++i)
    {
        run = samples[i] == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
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
