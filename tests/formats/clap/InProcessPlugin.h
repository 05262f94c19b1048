#pragma once

// The real plug-in through the CLAP module's entry, compiled into the test program and hosted by
// our small CLAP host, for tests that must also reach the processor behind the wrapper.
#include "ParameterIdOf.h"

#include "formats/clap/ClapWrapper.h"
#include "processor/OstrelProcessor.h"
#include "tools/host/ClapHost.h"

#include <clap/entry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::test
{
class InProcessPluginTest : public ::testing::Test
{
protected:
    static constexpr std::uint32_t kBlock = 512;

    void SetUp() override
    {
        std::string error;
        module = ostrel::host::ClapModule::fromEntry (clap_entry, "in-process", error);
        ASSERT_NE (module, nullptr) << error;
        ASSERT_TRUE (host.create (*module, "com.veskdsp.ostrel", error)) << error;
        processor = &processorOf (host);
    }

    // The processor behind the wrapper of a host's instance.
    static OstrelProcessor& processorOf (ostrel::host::ClapHost& someHost)
    {
        return dynamic_cast<OstrelProcessor&> (
            static_cast<ostrel::clap::ClapWrapper*> (someHost.plugin()->plugin_data)->audioProcessor());
    }

    void TearDown() override
    {
        host.destroy();
        module.reset();
    }

    // One block with these events in; what the plug-in sent back is in `out`.
    void run (ostrel::host::ClapEventList& in)
    {
        std::vector<float> left (kBlock, 0.25f), right (kBlock, -0.25f);
        float* channels[2] { left.data(), right.data() };
        out.clear();
        EXPECT_EQ (host.process (channels, channels, 2, kBlock, in, out), CLAP_PROCESS_CONTINUE);
        in.clear();
    }

    // The parameter events as lines, by the parameters' id strings: "begin drive",
    // "value drive 10.000", "end drive", each followed by " unrecorded" when the plug-in asks the
    // host not to record it.
    static std::vector<std::string> describe (const ostrel::host::ClapEventList& events)
    {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            const auto& event = events[i];
            const auto id = parameterIdOf (event.gesture.param_id);
            std::string line;
            switch (event.header.type)
            {
                case CLAP_EVENT_PARAM_GESTURE_BEGIN:
                    line = "begin " + id;
                    break;
                case CLAP_EVENT_PARAM_GESTURE_END:
                    line = "end " + id;
                    break;
                case CLAP_EVENT_PARAM_VALUE:
                    line = "value " + parameterIdOf (event.paramValue.param_id) + " " +
                           juce::String (event.paramValue.value, 3).toStdString();
                    break;
                default:
                    line = "other";
                    break;
            }
            if ((event.header.flags & CLAP_EVENT_DONT_RECORD) != 0)
                line += " unrecorded";
            lines.push_back (line);
        }
        return lines;
    }

    std::unique_ptr<ostrel::host::ClapModule> module;
    ostrel::host::ClapHost host;
    OstrelProcessor* processor = nullptr;
    ostrel::host::ClapEventList out;
};
} // namespace ostrel::test
