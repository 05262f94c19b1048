// Editors start the daily update check when they open. In-process tests must never reach the
// network: the checker's fetch answers as an unreachable server would, unless a test puts its own.

#include "online/UpdateChecker.h"

#include <gtest/gtest.h>

namespace
{
class OfflineUpdatesEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        vesk::online::UpdateChecker::instance().fetch = [] (const juce::URL&, const juce::String&, int)
        { return juce::String(); };
    }
};

[[maybe_unused]] const auto* const offlineUpdatesEnvironment =
    ::testing::AddGlobalTestEnvironment (new OfflineUpdatesEnvironment);
} // namespace
