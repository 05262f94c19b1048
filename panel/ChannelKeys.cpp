/*
 * Maps the five channel keys onto the "chan" parameter and keeps the band knobs bound to the band
 * set being edited. channelMode reads "chan" as 0, 1 or 2, and editedSide picks set A or set B
 * from processor.editSide, always A in mode 0; bindEditedSide then rebinds each knob whose home id
 * is in bandParamIdsA to the same index of the chosen set. selectChannelKey sets side and mode
 * before rebinding, while copySide, swapSides and resetSide write whole sets through
 * setParameterGestured, one gesture per parameter that would actually move.
 */
#include "panel/OstrelPanel.h"

#include "processor/OstrelProcessor.h"

#include <cmath>

namespace kelvra::ui
{
namespace
{
// How close to its default a normalised set-B value must be to count as never touched.
constexpr float kDefaultTolerance = 1.0e-6f;

// Linear search of set A's ids; a knob counts as a band knob when its home id is found here.
bool isBandIdA (const juce::String& id)
{
    for (const auto* bandId : bandParamIdsA)
        if (id == bandId)
            return true;
    return false;
}
} // namespace

// True only when both the requested value and the value the parameter would actually keep differ
// from the current one by more than kSendThreshold, so a stepped parameter asked for a value that
// rounds back to its current position is left alone.
bool wouldMoveParameter (const juce::RangedAudioParameter& parameter, float value)
{
    // The parameter stores what its range makes of the value: a stepped one its nearest position.
    const auto current = parameter.getValue();
    const auto stored = parameter.convertTo0to1 (parameter.convertFrom0to1 (value));
    return std::abs (value - current) > OstrelPanel::kSendThreshold &&
           std::abs (stored - current) > OstrelPanel::kSendThreshold;
}

// Unchanged writes are skipped, so the host sees no empty gestures.
void setParameterGestured (juce::RangedAudioParameter& parameter, float value)
{
    if (!wouldMoveParameter (parameter, value))
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

// A missing "chan" reads as 0, and the rounded value is clamped: a raw 1.6 gives mode 2, and
// out-of-range values give 0 or 2.
int OstrelPanel::channelMode() const
{
    const auto* raw = processor.apvts.getRawParameterValue ("chan");
    const auto mode = raw != nullptr ? (int) std::nearbyint (raw->load()) : 0;
    return juce::jlimit (0, 2, mode);
}

// 0 means set A and 1 set B; in mode 0 only set A is edited, whatever editSide holds.
int OstrelPanel::editedSide() const
{
    return channelMode() == 0 ? 0 : juce::jlimit (0, 1, processor.editSide.load());
}

juce::String OstrelPanel::sideLetter (bool second) const
{
    switch (channelMode())
    {
        case 1:
            return second ? "R" : "L";
        case 2:
            return second ? "S" : "M";
        default:
            return {};
    }
}

void OstrelPanel::bindEditedSide()
{
    const int side = editedSide();
    // Rebinding only on a change of side lets the timer call this every tick at little cost.
    if (side == boundSide)
        return;
    boundSide = side;

    // Knobs are matched by their home id, which stays a set-A id, so the same loop rebinds them to
    // A or to B.
    for (auto& control : controls)
        for (size_t i = 0; i < bandParamIdsA.size(); ++i)
            if (control->paramId == bandParamIdsA[i])
                if (auto* parameter = parameterFor (side == 0 ? bandParamIdsA[i] : bandParamIdsB[i]))
                    control->bindParameter (*parameter);

    // The open editor shows the value of the parameter the knob was bound to before, so it is
    // closed.
    valueEditor.reset();
}

void OstrelPanel::selectChannelKey (int key)
{
    // Key 0 selects mode 0, keys 1 and 2 mode 1, keys 3 and 4 mode 2.
    const int target = key == 0 ? 0 : (key <= 2 ? 1 : 2);
    if (target != 0)
    {
        if (channelMode() == 0)
        {
            bool setBUntouched = true;
            for (const auto* id : bandParamIdsB)
                if (const auto* b = parameterFor (id))
                    setBUntouched =
                        setBUntouched && std::abs (b->getValue() - b->getDefaultValue()) < kDefaultTolerance;

            // Leaving STEREO for the first time starts both sides from the same curve.
            if (setBUntouched)
                copySide (false);
        }
        // Odd keys edit side 0 and even keys side 1: key 3 gives (3 - 1) % 2 = 0, key 4 gives 1.
        processor.editSide.store ((key - 1) % 2);
    }

    // Within the same mode only the side changes and "chan" is not written.
    if (target != channelMode())
        if (auto* chan = parameterFor ("chan"))
        {
            chan->beginChangeGesture();
            chan->setValueNotifyingHost (chan->convertTo0to1 ((float) target));
            chan->endChangeGesture();
        }

    // Rebinds and repaints at once rather than on the next timer tick.
    bindEditedSide();
    repaintChanged();
}

// Key 0 is lit in mode 0; any other key is lit when its mode is current and its side is the edited
// one, so in mode 2 with side 1 only key 4 is lit.
bool OstrelPanel::isChannelKeyLit (int key) const
{
    const int mode = channelMode();
    if (key == 0)
        return mode == 0;
    const int keyMode = key <= 2 ? 1 : 2;
    return keyMode == mode && (key - 1) % 2 == editedSide();
}

// fromSecond copies set B into set A, otherwise A into B; pairs with either parameter absent are
// skipped.
void OstrelPanel::copySide (bool fromSecond)
{
    for (size_t i = 0; i < bandParamIdsA.size(); ++i)
    {
        auto* a = parameterFor (bandParamIdsA[i]);
        auto* b = parameterFor (bandParamIdsB[i]);
        if (a == nullptr || b == nullptr)
            continue;
        if (fromSecond)
            setParameterGestured (*a, b->getValue());
        else
            setParameterGestured (*b, a->getValue());
    }
    repaintChanged();
}

void OstrelPanel::swapSides()
{
    for (size_t i = 0; i < bandParamIdsA.size(); ++i)
    {
        auto* a = parameterFor (bandParamIdsA[i]);
        auto* b = parameterFor (bandParamIdsB[i]);
        if (a == nullptr || b == nullptr)
            continue;
        // Both values are read before either write, so B receives A's old value, not the one just
        // written.
        const auto valueA = a->getValue();
        const auto valueB = b->getValue();
        setParameterGestured (*a, valueB);
        setParameterGestured (*b, valueA);
    }
    repaintChanged();
}

void OstrelPanel::resetSide (bool second)
{
    for (const auto* id : second ? bandParamIdsB : bandParamIdsA)
        if (auto* parameter = parameterFor (id))
            setParameterGestured (*parameter, parameter->getDefaultValue());
    repaintChanged();
}

juce::String OstrelPanel::bubbleText (const Control& control) const
{
    // The side letter is shown only on band knobs in modes 1 and 2; a knob bound to a set-B id
    // shows the second letter.
    if (!control.isVisible() || control.kind != Control::Kind::knob || !(control.hover || control.moved))
        return {};
    auto text = control.parameter->getCurrentValueAsText();
    // The letter of the set the knob is bound to: a drag keeps its parameter until the release,
    // even when the edited side changed under it.
    if (channelMode() != 0 && isBandIdA (control.paramId))
        text = sideLetter (!isBandIdA (control.parameter->getParameterID())) + "  " + text;
    return text;
}
} // namespace kelvra::ui
