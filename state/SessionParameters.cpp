/*
 * Keeps the fixed list of session parameter ids and a case-sensitive test of membership against
 * it.
 */
#include "state/SessionParameters.h"

namespace kelvra::presets
{
const juce::StringArray& sessionParameterIds()
{
    static const juce::StringArray ids { "bypass", "delta", "os" };
    return ids;
}

bool isSessionParameter (const juce::String& paramId)
{
    return sessionParameterIds().contains (paramId, false);
}
} // namespace kelvra::presets
