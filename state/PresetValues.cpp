/*
 * Converts between stored preset values and live parameters, with every path walking the same
 * parameter filter so that session parameters are always skipped. captureValues reads real values,
 * and targetValue picks each load's real target. setOrCountChanges compares snapped normalised
 * targets with current values, and either sets those that differ or only counts them.
 */
#include "state/PresetValues.h"

#include "state/SessionParameters.h"

#include <cmath>

namespace kelvra::presets
{
namespace
{
// In normalised units; below this a load leaves the parameter alone.
constexpr double kChangeThreshold = 1.0e-6;

template <typename Function>
void forEachPresetParameter (juce::AudioProcessorValueTreeState& tree, Function&& function)
{
    // Only ranged parameters have a normalisable range to convert with, so others are passed over,
    // as are session ids.
    for (auto* parameter : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (!isSessionParameter (ranged->paramID))
                function (*ranged);
}

float realValueOf (const juce::RangedAudioParameter& parameter, float normalised)
{
    const auto& range = parameter.getNormalisableRange();
    // Clamping first keeps an out-of-range normalised value from mapping outside the range.
    // Snapping then lands on a legal step, as a stored value would.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

bool readsAsNumber (const juce::var& stored)
{
    // Booleans and texts are let through to the var's own numeric conversion in targetValue.
    return stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool() || stored.isString();
}

// The normalised target of a load, snapped like a value the user could set.
float normalisedTarget (const juce::RangedAudioParameter& parameter, const juce::NamedValueSet& values)
{
    const auto& range = parameter.getNormalisableRange();
    // Snapping in real units before normalising makes the comparison use the legal value a load
    // would set. For example, with a step of 1, a stored 2.4 targets the normalised place of 2.
    return range.convertTo0to1 (range.snapToLegalValue (targetValue (parameter, values)));
}

int setOrCountChanges (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values, bool set)
{
    int count = 0;
    forEachPresetParameter (tree,
                            [&] (juce::RangedAudioParameter& parameter)
                            {
                                const auto target = normalisedTarget (parameter, values);
                                const auto difference = std::abs (static_cast<double> (target) -
                                                                  static_cast<double> (parameter.getValue()));
                                // Written so that a difference that is not a number counts as a change.
                                if (difference <= kChangeThreshold)
                                    return;

                                if (set)
                                {
                                    // The gesture brackets a single set, so a host records each
                                    // parameter's load as its own change.
                                    parameter.beginChangeGesture();
                                    parameter.setValueNotifyingHost (target);
                                    parameter.endChangeGesture();
                                }
                                // This counts whether or not the parameter was set, so
                                // countChangedParameters gives what applyValues would set for the
                                // same values and state.
                                ++count;
                            });
    return count;
}
} // namespace

juce::NamedValueSet captureValues (juce::AudioProcessorValueTreeState& tree)
{
    juce::NamedValueSet values;
    forEachPresetParameter (
        tree, [&] (juce::RangedAudioParameter& parameter)
        { values.set (parameter.paramID, static_cast<double> (realValueOf (parameter, parameter.getValue()))); });
    return values;
}

float targetValue (const juce::RangedAudioParameter& parameter, const juce::NamedValueSet& values)
{
    // Starts from the default in real units, which is kept when the id is missing, not numeric, or
    // not finite.
    auto value = static_cast<double> (realValueOf (parameter, parameter.getDefaultValue()));

    if (const auto* stored = values.getVarPointer (parameter.paramID); stored != nullptr && readsAsNumber (*stored))
        if (const auto number = static_cast<double> (*stored); std::isfinite (number))
            value = number;

    // Clamped in double precision: a huge finite value must not become infinite on the way.
    const auto& range = parameter.getNormalisableRange();
    // Clamps to the range ends but does not snap; callers that compare or set snap afterwards.
    return static_cast<float> (
        juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value));
}

juce::NamedValueSet resolveValues (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values)
{
    juce::NamedValueSet resolved;
    forEachPresetParameter (tree,
                            [&] (juce::RangedAudioParameter& parameter) {
                                resolved.set (parameter.paramID, static_cast<double> (targetValue (parameter, values)));
                            });
    return resolved;
}

int applyValues (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values)
{
    return setOrCountChanges (tree, values, true);
}

int countChangedParameters (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values)
{
    return setOrCountChanges (tree, values, false);
}
} // namespace kelvra::presets
