/*
 * Looks the id up in the processor's parameter tree and returns that parameter's own value text,
 * else a fallback.
 */
#include "style/ParameterText.h"

#include "processor/OstrelProcessor.h"

namespace kelvra::ui
{
juce::String parameterText (const OstrelProcessor& processor, const juce::String& parameterId)
{
    if (const auto* parameter = processor.apvts.getParameter (parameterId))
        return parameter->getCurrentValueAsText();
    return "?";
}
} // namespace kelvra::ui
