/*
 * Turns mouse, wheel and double-click input over each transparent control into normalised
 * parameter writes. A press on a knob, toggle or radio key starts a drag that records the value at
 * the press. The host gesture opens only at the first value that would move the parameter. The
 * release closes that gesture and then applies any rebinding that arrived mid-drag. Alt-click,
 * double-click and wheel steps each write in a gesture of their own, and every write asks the
 * panel to repaint what changed.
 */
#include "panel/OstrelPanel.h"

#include <cmath>

namespace kelvra::ui
{
namespace
{
// Pixels of vertical travel that cover the whole 0..1 range, or 1000 with shift held: dragging 50
// px up from 0.3 gives 0.3 + 50/200 = 0.55.
constexpr float kDragRange = 200.0f;
constexpr float kFineDragRange = 1000.0f;
constexpr float kWheelStep = 0.02f;
constexpr float kFineWheelStep = 0.004f;
// Fewer positions than this make a stepped knob; continuous parameters report far more.
constexpr int kManyPositions = 1000;
} // namespace

using Control = OstrelPanel::Control;

Control::Control (OstrelPanel& owner, juce::RangedAudioParameter& p, Kind k, juce::String part, int v)
    : panel (owner)
    , parameter (&p)
    , paramId (p.getParameterID())
    , kind (k)
    , partName (std::move (part))
    , value (v)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Control::~Control()
{
    if (gestureOpen)
        parameter->endChangeGesture();
}

void Control::setValue (float normalisedValue)
{
    if (wouldMoveParameter (*parameter, normalisedValue))
    {
        // A press opens its gesture with its first move: a press that moves nothing (a key
        // already lit, a knob held still), or a drag too short to reach a stepped knob's next
        // position, tells the host nothing.
        if (dragging && !gestureOpen)
        {
            parameter->beginChangeGesture();
            gestureOpen = true;
        }
        parameter->setValueNotifyingHost (normalisedValue);
    }
    panel.repaintChanged();
}

void Control::setValueInOwnGesture (float normalisedValue)
{
    setParameterGestured (*parameter, normalisedValue);
    panel.repaintChanged();
}

bool Control::isLit() const
{
    switch (kind)
    {
        case Kind::toggle:
        case Kind::instantToggle:
            // Toggles read as lit at half or above, the same threshold mouseDown uses to decide
            // which way to flip.
            return parameter->getValue() >= 0.5f;
        case Kind::radio:
        {
            const auto& range = parameter->getNormalisableRange();
            // The stored value is clamped, mapped to the plain range and snapped before rounding.
            // With a 0..2 range, 0.5 becomes 1, which lights the key whose value is 1.
            const auto plain =
                range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
            return juce::roundToInt (plain) == value;
        }
        case Kind::channelKey:
            return panel.isChannelKeyLit (value);
        case Kind::knob:
        case Kind::menuKey:
            return false;
    }
    return false;
}

void Control::bindParameter (juce::RangedAudioParameter& newParameter)
{
    if (dragging)
        pendingParameter = &newParameter;
    else
        parameter = &newParameter;
}

void Control::beginDrag()
{
    // Clearing the flag before dragging is set lets the first moving setValue of this press open a
    // fresh gesture.
    gestureOpen = false;
    dragging = true;
    startValue = parameter->getValue();
}

void Control::endDrag()
{
    if (gestureOpen)
        parameter->endChangeGesture();
    gestureOpen = false;
    dragging = false;
    moved = false;
    // The pending parameter is swapped in only after the old one's gesture has ended, so begin and
    // end reach the same parameter.
    if (pendingParameter != nullptr)
        parameter = std::exchange (pendingParameter, nullptr);
}

void Control::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    panel.repaintChanged();
}

void Control::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    panel.repaintChanged();
}

void Control::mouseDown (const juce::MouseEvent& e)
{
    // A right-click on any kind, or any click on a menu key, only calls the menu callback: no drag
    // starts and no value is sent.
    if (e.mods.isRightButtonDown() || kind == Kind::menuKey)
    {
        if (panel.onControlMenu)
            panel.onControlMenu (parameter->getParameterID());
        return;
    }

    switch (kind)
    {
        case Kind::knob:
            if (e.mods.isCommandDown())
            {
                panel.showValueEditor (parameter->getParameterID());
            }
            else if (e.mods.isAltDown())
            {
                setValueInOwnGesture (parameter->getDefaultValue());
            }
            else
            {
                beginDrag();
            }
            break;

        case Kind::instantToggle:
            panel.toggleParameter (parameter->getParameterID());
            break;

        case Kind::channelKey:
            panel.selectChannelKey (value);
            break;

        case Kind::toggle:
            beginDrag();
            // The target is chosen from the value at the press, and the write happens inside the
            // drag. A key that is already in that state therefore sends nothing, and mouseUp
            // closes whatever gesture opened.
            setValue (startValue >= 0.5f ? 0.0f : 1.0f);
            break;

        case Kind::radio:
            beginDrag();
            setValue (parameter->convertTo0to1 ((float) value));
            break;

        case Kind::menuKey:
            break;
    }
}

void Control::mouseDrag (const juce::MouseEvent& e)
{
    if (kind != Kind::knob || !dragging)
        return;
    moved = true;
    // Distance from the press point, rounded to whole pixels; upward is negative, so subtracting
    // it raises the value.
    const auto dy = (float) juce::roundToInt ((double) e.getDistanceFromDragStartY());
    const auto range = e.mods.isShiftDown() ? kFineDragRange : kDragRange;
    setValue (juce::jlimit (0.0f, 1.0f, startValue - dy / range));
}

void Control::mouseUp (const juce::MouseEvent&)
{
    if (!dragging)
        return;
    endDrag();
    panel.repaintChanged();
}

void Control::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (kind != Kind::knob || e.mods.isRightButtonDown())
        return;
    setValueInOwnGesture (parameter->getDefaultValue());
}

void Control::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (kind != Kind::knob)
        return;
    auto d = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (wheel.isReversed)
        d = -d;
    if (d == 0.0f)
        return;

    // One step per event whatever its size: a trackpad's many small deltas and a mouse's notch
    // both move by the same amount per event.
    // A stepped knob (the frequency selectors) moves by at least one position: a smaller step
    // would snap back to where it was, and the wheel would do nothing there.
    auto step = e.mods.isShiftDown() ? kFineWheelStep : kWheelStep;
    // Five positions give a step of max(0.02, 1/4) = 0.25, one whole position. Counts of 1000 or
    // more keep the small step.
    if (const int positions = parameter->getNumSteps(); positions > 1 && positions < kManyPositions)
        step = juce::jmax (step, 1.0f / (float) (positions - 1));
    setValueInOwnGesture (juce::jlimit (0.0f, 1.0f, parameter->getValue() + (d > 0.0f ? step : -step)));
}

bool Control::hitTest (int x, int y)
{
    if (kind != Kind::knob)
        return true;
    // The hit area is the circle whose diameter is the control's width, centred in its bounds;
    // corners outside it fall through to what lies beneath.
    const auto radius = (float) getWidth() / 2.0f;
    const auto dx = (float) x - radius;
    const auto dy = (float) y - (float) getHeight() / 2.0f;
    return dx * dx + dy * dy <= radius * radius;
}
} // namespace kelvra::ui
