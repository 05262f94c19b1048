#pragma once

#include "ParameterIdOf.h"

#include "tests/state/StateBlock.h"
#include "tests/support/MessagePump.h"
#include "tools/host/ClapHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ostrel::test
{
constexpr char kPluginId[] = "com.veskdsp.ostrel";
// How long a module test waits for what the plug-in does in its own time (its timers, the first
// editor's artwork, the host's restart) on a loaded machine or in a sanitizer build; a pass never
// waits this long.
constexpr int kPatienceMs = 10000;

// The module this build produced, opened once for the whole run as a host keeps it loaded.
inline host::ClapModule& builtClapModule()
{
    static const std::unique_ptr<host::ClapModule> module = []
    {
        std::string error;
        auto opened = host::ClapModule::open (OSTREL_CLAP_MODULE, error);
        if (opened == nullptr)
            ADD_FAILURE() << error;
        return opened;
    }();
    return *module;
}

// Two channels of audio with the pointer table a CLAP buffer needs.
struct Audio
{
    explicit Audio (std::uint32_t frames, std::uint32_t channelCount = 2)
        : channels (channelCount)
        , samples (channelCount, std::vector<float> (frames, 0.0f))
    {
        for (std::uint32_t c = 0; c < channels; ++c)
            pointers[c] = samples[c].data();
    }

    void fillNoise (float amplitude, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
        for (auto& channel : samples)
            for (auto& sample : channel)
                sample = uniform (random);
    }

    std::uint32_t frames() const { return (std::uint32_t) samples[0].size(); }

    std::uint32_t channels;
    std::vector<std::vector<float>> samples;
    float* pointers[2] {};
};

// One instance of the built module, created afresh for each test.
class ClapModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { create(); }

    void create (host::ClapHostOptions options = {})
    {
        host = std::make_unique<host::ClapHost> (options);
        std::string error;
        ASSERT_TRUE (host->create (builtClapModule(), kPluginId, error)) << error;
    }

    void start (double sampleRate = 48000.0, std::uint32_t maxFrames = 512)
    {
        ASSERT_TRUE (host->activate (sampleRate, 1, maxFrames));
        ASSERT_TRUE (host->startProcessing());
    }

    // Processes in place; events at the block's sample times.
    clap_process_status run (Audio& audio, host::ClapEventList& in)
    {
        out.clear();
        const auto status = host->process (audio.pointers, audio.pointers, audio.channels, audio.frames(), in, out);
        in.clear();
        return status;
    }

    clap_process_status run (Audio& audio)
    {
        host::ClapEventList none;
        return run (audio, none);
    }

    // The plug-in's timers as the host sees them turn: a controller bound to "drive" in the
    // plug-in's state (loaded here with the instance's other settings) moves it in a block, and the
    // plug-in's 33 ms timer applies the move on the main thread and asks for a flush.
    void bindTimerWitness()
    {
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE (host->saveState (saved, SIZE_MAX));
        const auto bound =
            withReplaced (blockOf (saved), "<MIDI/>",
                          "<MIDI><CC cc=\"" + juce::String (kWitnessController) + "\" param=\"drive\"/></MIDI>");
        ASSERT_TRUE (host->loadState (bytesOf (bound), SIZE_MAX));
    }

    // Runs the host's main loop until the witness has seen the plug-in's timer turn twice since
    // the call, which takes a block each (the instance must be processing, and no preset load
    // waiting for its fade, when that timer runs faster). The plug-in's timers all turn on one
    // thread, in the order of what is left of their periods: every other timer of 33 ms or less
    // (the editor's, the latency's) has then turned at least once since the call, however late a
    // loaded machine runs them. False when that has not happened within the patience.
    bool waitForPluginTimerTurns()
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            // To the end of the range away from where drive is, so that it moves.
            double drive = 0.0;
            if (!host->paramValue (idOf ("drive"), drive))
                return false;
            const int flushes = host->requests().flush;
            host::ClapEventList in;
            in.addMidi (0, 0xB0, kWitnessController, drive < 5.0 ? 127 : 0);
            Audio audio (kWitnessBlock);
            run (audio, in);
            if (!waitUntil ([this, flushes] { return host->requests().flush > flushes; },
                            [this] { host->idle (kWitnessStepMs); }, kWitnessPatienceMs))
                return false;
        }
        return true;
    }

    // What the plug-in lists, by CLAP id, as a host reads it.
    std::map<clap_id, clap_param_info_t> listedParameters() const
    {
        std::map<clap_id, clap_param_info_t> listed;
        for (std::uint32_t index = 0; index < host->paramCount(); ++index)
            if (clap_param_info_t info {}; host->paramInfo (index, info))
                listed.emplace (info.id, info);
        return listed;
    }

    std::unique_ptr<host::ClapHost> host;
    host::ClapEventList out;

private:
    static constexpr std::uint8_t kWitnessController = 7;
    static constexpr std::uint32_t kWitnessBlock = 256;
    static constexpr int kWitnessStepMs = 2;
    // For the plug-in's timer on a loaded machine; a pass never waits this long.
    static constexpr int kWitnessPatienceMs = 10000;
};
} // namespace ostrel::test
