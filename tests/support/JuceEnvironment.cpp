#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
// The framework's message manager for the whole test run, on the main thread: the host calls
// the plug-in from there and collects the plug-in's notices there.
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juceInit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

[[maybe_unused]] auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace
