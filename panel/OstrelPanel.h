#pragma once

#include "state/MidiLearnMap.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class OstrelProcessor;

namespace kelvra::ui
{
// Whether sending the normalised value would move the parameter: the value, and what the
// parameter would store of it (a stepped one snaps to its nearest position), both differ from
// the parameter's own by more than 1e-7.
bool wouldMoveParameter (const juce::RangedAudioParameter& parameter, float value);

// Begins a gesture, sends the normalised value and ends the gesture, but only when that would
// move the parameter: a write that changes nothing reaches no host and no undo history.
void setParameterGestured (juce::RangedAudioParameter& parameter, float value);

// The skinned front panel: a 1000 x 460 design surface painted from the embedded artwork, with
// one transparent control over each knob, key and lamp. The owner scales it as a whole. Message
// thread only.
class OstrelPanel : public juce::Component, private juce::Timer
{
public:
    using CcMapping = MidiLearnMap::CcMapping;
    using TooltipProvider = std::function<juce::String (const juce::String& parameterId)>;

    static constexpr int kCurvePoints = 160;
    // A move smaller than this reaches no host: holding still or dragging along a clamp sends
    // nothing.
    static constexpr float kSendThreshold = 1.0e-7f;
    static constexpr int kBandValues = 16;

    // One interactive part of the artwork. It draws nothing itself: it turns the mouse into
    // parameter changes and tells the panel what to draw for it.
    class Control : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        enum class Kind
        {
            knob,
            toggle,
            radio,
            channelKey,
            instantToggle,
            menuKey
        };

        Control (OstrelPanel& panel, juce::RangedAudioParameter& parameter, Kind kind, juce::String partName,
                 int value);
        // Ends a gesture the mouse left open, so that closing the editor mid-drag leaves the
        // host's gesture count where it found it.
        ~Control() override;

        // Sends the value to the host only when it would move the parameter (wouldMoveParameter).
        // During a drag the first value that does opens the drag's gesture.
        void setValue (float normalisedValue);
        // The same in a gesture of its own, and neither when the value would move nothing.
        void setValueInOwnGesture (float normalisedValue);
        bool isLit() const;

        // Points the control at another parameter (the band knobs follow the edited set). While
        // a drag is open the change waits for the release, so that every step of the drag and
        // its gesture's end reach the parameter the press began on.
        void bindParameter (juce::RangedAudioParameter& newParameter);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool hitTest (int x, int y) override;

        OstrelPanel& panel;
        juce::RangedAudioParameter* parameter;
        const juce::String paramId;
        const Kind kind;
        const juce::String partName;
        const int value;
        bool dragging = false;
        bool moved = false;
        bool hover = false;
        float startValue = 0.0f;

    private:
        // The gesture opens with the first value that moves the parameter.
        void beginDrag();
        void endDrag();

        juce::RangedAudioParameter* pendingParameter = nullptr;
        bool gestureOpen = false;
    };

    OstrelPanel (OstrelProcessor& processor, const TooltipProvider& tooltipFor);
    ~OstrelPanel() override;

    std::function<void (const juce::String& parameterId)> onControlMenu;
    std::function<void()> onLogoClick;
    std::function<void()> onCurveClosed;

    // Value entry over the control of that parameter; nothing when there is none.
    void showValueEditor (const juce::String& parameterId);
    juce::TextEditor* getValueEditor() const noexcept { return valueEditor.get(); }
    // Sets a parameter from typed text in one gesture. False, sending nothing, when the parameter
    // does not exist, the text is blank, or it reads as a number that is not finite ("nan",
    // "inf", "1e999").
    bool setValueFromText (const juce::String& parameterId, const juce::String& text);

    void setMidiLearnState (const juce::String& learningParameterId, std::vector<CcMapping> mappings);
    const juce::String& getLearningParameterId() const noexcept { return learningParamId; }
    void setCurveVisible (bool shouldShow);
    bool isCurveVisible() const noexcept { return showCurves; }

    // The control bound to that parameter now, else the one created for that id; null for none.
    Control* findControl (const juce::String& parameterId) const;
    const std::vector<std::unique_ptr<Control>>& getControls() const noexcept { return controls; }
    void toggleParameter (const juce::String& parameterId);

    // Channel mode (0 STEREO, 1 L/R, 2 M/S), the set the band knobs edit (0 A, 1 B) and the
    // letter of a side ("L", "R", "M", "S"; empty in STEREO).
    int channelMode() const;
    int editedSide() const;
    juce::String sideLetter (bool second) const;
    void bindEditedSide();
    void selectChannelKey (int key);
    bool isChannelKeyLit (int key) const;
    // The value bubble over a hovered or dragged knob ("R  2.5" over a band knob in L/R); empty
    // when the control shows none.
    juce::String bubbleText (const Control&) const;
    void copySide (bool fromSecond);
    void swapSides();
    void resetSide (bool second);

    // Brings the curves up to date with the band values and the channel mode; true when they
    // had to be computed again.
    bool updateCurves();
    void drawCurveCard (juce::Graphics&) const;
    const std::array<float, kCurvePoints>& getCurve (bool second) const noexcept { return second ? curveB : curveA; }
    int getCurveChannelMode() const noexcept { return curveChannelMode; }

    // One animation step at that time on the millisecond clock, in seconds: lamp brightness, tube
    // glow, the learn pulse and the band knobs' binding. The timer passes the real clock and then
    // repaints what changed; tests pass their own clock and ask what changed.
    void animate (double nowSeconds);
    float getBrightness() const noexcept { return brightness; }
    float getGlow() const noexcept { return glow; }
    int getTickCount() const noexcept { return tickCount; }

    // The areas whose pixels differ from what was last asked to be painted, now marked as asked
    // for; empty when nothing changed. Every tick and every control event repaints exactly these.
    juce::RectangleList<int> takeChangedArea();
    void repaintChanged();

protected:
    // Asks the window to repaint the area; a test records it instead.
    virtual void repaintArea (const juce::RectangleList<int>& area);

public:
    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 460;
    static const juce::Rectangle<int> logoArea;
    static const juce::Rectangle<int> curveCardArea;

private:
    struct Part
    {
        juce::String name;
        int frames = 1;
        juce::Rectangle<int> box;         // where a strip frame is drawn
        juce::Rectangle<float> shadowBox; // knobs only; empty for lamps
    };

    // What a control's pixels depend on, as last asked to be painted.
    struct ControlLook
    {
        int frame = -1;    // knob frame, or lamp lit (1) / unlit (0)
        int ringAlpha = 0; // MIDI-learn ring; 0 when none
        juce::String boundId;
        juce::String bubble;
        juce::Rectangle<int> bubbleArea;
    };

    struct Look
    {
        int glowAlpha = -1;
        int lampAlpha = -1;
        bool clipLit = false;
        int curveGeneration = -1;
        std::vector<ControlLook> controls;
    };

    class CloseEditorMessage;

    void timerCallback() override;
    void addControl (const juce::String& parameterId, Control::Kind, const juce::String& partName,
                     juce::Rectangle<float> area, int value);
    void addRadioKeys (const juce::String& parameterId, const juce::String& prefix);
    juce::RangedAudioParameter* parameterFor (const juce::String& parameterId) const;
    const Part* findPart (const juce::String& name) const;
    void drawPartFrame (juce::Graphics&, const Part&, int frameIndex, float opacity, bool hiDpi) const;
    static void drawBackground (juce::Graphics&, bool hiDpi);
    static void drawShadow (juce::Graphics&, const Part&, bool hiDpi);
    // The background with every knob's shadow, cached per resolution; null where caching them
    // would change pixels.
    juce::Image baseLayer (bool hiDpi) const;
    bool commitValueText (const juce::String& parameterId, const juce::String& text);
    void closeValueEditorLater();
    void setCurveShown (bool shouldShow);

    // The look of one control now, and the areas it covers.
    int ringAlpha (const Control&) const;
    juce::Rectangle<int> bubbleArea (const Control&, const juce::String& text) const;
    juce::Rectangle<int> controlArea (const Control&) const;
    static juce::Rectangle<int> ccLabelArea (juce::Rectangle<int> controlBounds);
    bool clipLit() const;
    void markAllShown();
    void repaintAll();

    OstrelProcessor& processor;
    std::vector<Part> parts;
    std::vector<const Part*> controlParts; // the part of each control, in control order
    const Part* glowPart = nullptr;
    const Part* clipPart = nullptr;

    std::vector<std::unique_ptr<Control>> controls;
    std::unique_ptr<juce::TextEditor> valueEditor;
    juce::String learningParamId;
    std::vector<CcMapping> ccLabels;
    int boundSide = -1;
    bool showCurves = false;
    std::array<float, kCurvePoints> curveA {};
    std::array<float, kCurvePoints> curveB {};
    std::array<float, 2 * kBandValues> curveInputs {};
    int curveChannelMode = -1;
    int curveGeneration = 0; // counts the computations, so a paint that computed them is no excuse
    float brightness = 1.0f;
    float glow = 0.0f;
    double lastTickSeconds = 0.0;
    int tickCount = 0;
    Look shown;
    bool wholeChanged = false; // a change that touches more than its own parts (the learn marks)

    JUCE_DECLARE_WEAK_REFERENCEABLE (OstrelPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelPanel)
};
} // namespace kelvra::ui
