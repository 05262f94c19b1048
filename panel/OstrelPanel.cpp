/*
 * Builds the panel from a layout of image parts, animates its lamps and tube glow on a timer and
 * repaints only what visibly changed. The constructor reads each part's box and frame count into
 * parts, creates one Control per parameter key found, and fills controlParts index by index
 * alongside controls; these pointers into parts stay valid because parts is not changed
 * afterwards. On each tick animate advances brightness and glow, then repaintChanged asks
 * takeChangedArea for the rectangles whose drawn look differs from the record in shown. paint
 * layers background and shadows, glow, lit keys, knob frames, clip lamp, learn rings and CC
 * labels, value bubbles and the curve card, in that order.
 */
#include "panel/OstrelPanel.h"

#include "panel/Resources.h"
#include "processor/OstrelProcessor.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

#include <cmath>

namespace kelvra::ui
{
namespace
{
using Kind = OstrelPanel::Control::Kind;

// About 60 ticks a second.
constexpr int kTimerMs = 16;
// The step used on the very first tick, when there is no earlier time.
constexpr double kFirstTickSeconds = 1.0 / 60.0;
// Caps one tick's step after a stall: with kBrightnessSeconds it covers about 81% of the remaining
// distance at most.
constexpr double kLongestTickSeconds = 0.1;
// Lamp and key brightness while bypassed.
constexpr float kBypassedBrightness = 0.15f;
constexpr double kBrightnessSeconds = 0.06;
// The glow rises faster than it falls.
constexpr double kGlowRiseSeconds = 0.25;
constexpr double kGlowFallSeconds = 0.9;
// Opacities at or below this draw nothing and skip the image.
constexpr float kInvisibleOpacity = 0.002f;
const juce::Colour kBubbleFill { 0xe6061630 };

// Pairs a layout part name with the parameter id its knob controls.
struct KnobPart
{
    const char* part;
    const char* id;
};

// Creation order is also paint order, so later knobs are drawn over earlier knobs and their
// shadows.
constexpr KnobPart kKnobs[] {
    { "low_freq", "lowFreq" },     { "low_boost", "lowBoost" },
    { "low_atten", "lowAtten" },   { "high_freq", "highFreq" },
    { "high_bw", "highBw" },       { "high_boost", "highBoost" },
    { "high_atten", "highAtten" }, { "high_atsel", "highAttSel" },
    { "lm_freq", "lmFreq" },       { "lm_peak", "lmPeak" },
    { "dip_freq", "dipFreq" },     { "dip", "dip" },
    { "hm_freq", "hmFreq" },       { "hm_peak", "hmPeak" },
    { "air_freq", "airFreq" },     { "air", "air" },
    { "drive", "drive" },          { "output", "output" },
};

// The alpha byte the renderer makes of an opacity, and 0 where the panel draws nothing at all:
// two opacities with the same byte give the same pixels, so only a change of byte is repainted.
int alphaByte (float opacity)
{
    // For example 0.5 gives 128, and 0.002 gives 0.
    if (opacity <= kInvisibleOpacity)
        return 0;
    return opacity >= 1.0f ? 255 : juce::roundToInt (opacity * 255.0f);
}

// A missing id reads as 0.
float rawValue (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    const auto* raw = tree.getRawParameterValue (id);
    return raw != nullptr ? raw->load() : 0.0f;
}

juce::Font bubbleFont()
{
    return vesk::uiFont (1, 11.0f, 0.04f);
}

// Fraction of the remaining distance covered in dt by exponential smoothing with the given time
// constant: dt = 1/60 and 0.06 s give about 0.24.
float smoothingStep (double dt, double seconds)
{
    return (float) (1.0 - std::exp (-dt / seconds));
}
} // namespace

// Panel coordinates: clicks on the logo go to onLogoClick, and clicks on the shown curve card
// close it.
const juce::Rectangle<int> OstrelPanel::logoArea { 84, 12, 230, 62 };
const juce::Rectangle<int> OstrelPanel::curveCardArea { 594, 9, 330, 64 };

// Closes the value editor after the key or focus callback that asked for it has returned; only
// the editor it was posted for, so a late message never closes one opened since.
class OstrelPanel::CloseEditorMessage : public juce::MessageManager::MessageBase
{
public:
    CloseEditorMessage (OstrelPanel& panel, juce::TextEditor* editor)
        : target (&panel)
        , editorToClose (editor)
    {
    }

    // The editor pointer is only compared, never used, and a panel already destroyed is caught by
    // the weak reference.
    void messageCallback() override
    {
        if (auto* panel = target.get(); panel != nullptr && panel->valueEditor.get() == editorToClose)
            panel->valueEditor.reset();
    }

private:
    juce::WeakReference<OstrelPanel> target;
    const juce::TextEditor* editorToClose;
};

OstrelPanel::OstrelPanel (OstrelProcessor& owner, const TooltipProvider& tooltipFor)
    : processor (owner)
{
    setOpaque (true);

    const auto& layoutParts = panelLayout()["parts"];
    if (auto* object = layoutParts.getDynamicObject())
        for (const auto& [name, part] : object->getProperties())
        {
            Part p;
            p.name = name.toString();
            // At least one frame, so the frame-height divisions in drawing never divide by zero.
            p.frames = juce::jmax (1, (int) part["frames"]);
            const auto box = boxFromVar (part["box"]);
            p.box = { juce::roundToInt (box.getX()), juce::roundToInt (box.getY()), juce::roundToInt (box.getWidth()),
                      juce::roundToInt (box.getHeight()) };
            if (part.hasProperty ("shadowBox"))
                p.shadowBox = boxFromVar (part["shadowBox"]);
            parts.push_back (std::move (p));
        }
    // Looked up only after every part is stored, so no later push_back moves what these point to.
    glowPart = findPart ("glow");
    clipPart = findPart ("clip");

    // addControl skips ids with no parameter, so controls may hold fewer entries than the keys
    // listed here.
    for (const auto& knob : kKnobs)
        addControl (knob.id, Kind::knob, knob.part, knobHitBox (layoutParts, knob.part), -1);
    addRadioKeys ("stage", "stage");
    // Five channel keys, each carrying its index 0 to 4 as its value.
    for (int key = 0; key < 5; ++key)
        addControl ("chan", Kind::channelKey, "chan" + juce::String (key),
                    partBox (layoutParts, "chan" + juce::String (key)), key);
    addRadioKeys ("os", "os");
    addControl ("autogain", Kind::toggle, "autogain", partBox (layoutParts, "autogain"), -1);
    addControl ("eqin", Kind::toggle, "eqin", partBox (layoutParts, "eqin"), -1);
    addControl ("delta", Kind::instantToggle, "delta", partBox (layoutParts, "delta"), -1);
    // The tube window is a control too, a menu key for "stage" covering the glow part.
    addControl ("stage", Kind::menuKey, "glow", partBox (layoutParts, "glow"), -1);

    for (auto& control : controls)
    {
        // Tooltips are set only when a provider was given; the menu key gets the stage tooltip
        // followed by a hint.
        if (tooltipFor)
            control->setTooltip (control->kind == Kind::menuKey
                                     ? tooltipFor ("stage") + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) +
                                           "click the tube window to pick one"
                                     : tooltipFor (control->paramId));
        // controlParts stays parallel to controls by index; an entry is null when the layout has
        // no such part.
        controlParts.push_back (findPart (control->partName));
    }

    // Binds the knobs to the edited side and records the current look as shown, so the first tick
    // repaints only later changes.
    bindEditedSide();
    markAllShown();
    startTimer (kTimerMs);
}

OstrelPanel::~OstrelPanel()
{
    // The timer stops first so no tick touches members being torn down; the editor goes before the
    // controls it sits among.
    stopTimer();
    valueEditor.reset();
    controls.clear();
}

// Null for an id the tree does not hold.
juce::RangedAudioParameter* OstrelPanel::parameterFor (const juce::String& parameterId) const
{
    return processor.apvts.getParameter (parameterId);
}

// Null when no part has that name; the result points into parts.
const OstrelPanel::Part* OstrelPanel::findPart (const juce::String& name) const
{
    for (const auto& part : parts)
        if (part.name == name)
            return &part;
    return nullptr;
}

void OstrelPanel::addControl (const juce::String& parameterId, Control::Kind kind, const juce::String& partName,
                              juce::Rectangle<float> area, int value)
{
    auto* parameter = parameterFor (parameterId);
    if (parameter == nullptr)
        return;
    auto control = std::make_unique<Control> (*this, *parameter, kind, partName, value);
    control->setBounds (area.getSmallestIntegerContainer());
    addAndMakeVisible (*control);
    controls.push_back (std::move (control));
}

// Three keys with values 0 to 2, whose parts are prefix0 to prefix2.
void OstrelPanel::addRadioKeys (const juce::String& parameterId, const juce::String& prefix)
{
    const auto& layoutParts = panelLayout()["parts"];
    for (int i = 0; i < 3; ++i)
        addControl (parameterId, Kind::radio, prefix + juce::String (i),
                    partBox (layoutParts, prefix + juce::String (i)), i);
}

// The bound id is tried first and the home id second, so a set-B id finds the knob now bound to it
// and a set-A id still finds its band knob on either side.
OstrelPanel::Control* OstrelPanel::findControl (const juce::String& parameterId) const
{
    for (const auto& control : controls)
        if (control->parameter->getParameterID() == parameterId)
            return control.get();
    for (const auto& control : controls)
        if (control->paramId == parameterId)
            return control.get();
    return nullptr;
}

// Flips across the middle of the normalised range: 0.3 becomes 1 and 0.7 becomes 0.
void OstrelPanel::toggleParameter (const juce::String& parameterId)
{
    if (auto* parameter = parameterFor (parameterId))
    {
        const auto current = parameter->getValue();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (current < 0.5f ? 1.0f : 0.0f);
        parameter->endChangeGesture();
        repaintChanged();
    }
}

//==============================================================================
void OstrelPanel::showValueEditor (const juce::String& parameterId)
{
    auto* control = findControl (parameterId);
    auto* parameter = parameterFor (parameterId);
    // Needs both a control to place the editor over and the parameter to read and write.
    if (control == nullptr || parameter == nullptr)
        return;

    // Assigning replaces any editor already open, destroying it.
    valueEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *valueEditor;
    editor.setFont (vesk::uiFont (1, 14.0f, 0.04f));
    editor.setJustification (juce::Justification::centred);
    editor.setText (parameter->getCurrentValueAsText(), false);
    editor.selectAll();
    const auto bounds = control->getBounds();
    // An 80 by 22 box centred on the control.
    editor.setBounds (bounds.getX() + bounds.getWidth() / 2 - 40, bounds.getY() + bounds.getHeight() / 2 - 11, 80, 22);

    editor.onReturnKey = [this, parameterId]
    {
        // The text is committed before the close is posted, so the editor closes whether or not
        // the text was accepted.
        if (valueEditor != nullptr)
            commitValueText (parameterId, valueEditor->getText());
        closeValueEditorLater();
    };
    editor.onEscapeKey = [this] { closeValueEditorLater(); };
    // Losing focus closes without committing.
    editor.onFocusLost = [this] { closeValueEditorLater(); };

    addAndMakeVisible (editor);
    editor.grabKeyboardFocus();
}

void OstrelPanel::closeValueEditorLater()
{
    (new CloseEditorMessage (*this, valueEditor.get()))->post();
}

bool OstrelPanel::setValueFromText (const juce::String& parameterId, const juce::String& text)
{
    // Same rules as Return in the editor: refused text leaves the parameter as it was.
    return commitValueText (parameterId, text);
}

bool OstrelPanel::commitValueText (const juce::String& parameterId, const juce::String& text)
{
    auto* parameter = parameterFor (parameterId);
    const auto trimmed = text.trim();
    // Empty or whitespace-only text is refused.
    if (parameter == nullptr || trimmed.isEmpty())
        return false;

    // The framework reads "nan" and "inf" as numbers, and "1e999" overflows to infinity: none of
    // them names a setting, so they are refused rather than turned into an end of the range.
    if (!std::isfinite (trimmed.getDoubleValue()))
        return false;
    // The parameter's own text parser reads the text; its result is clamped into 0 to 1 before it
    // is sent.
    const auto normalised = parameter->getValueForText (text);
    if (!std::isfinite (normalised))
        return false;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    parameter->endChangeGesture();
    repaintChanged();
    return true;
}

//==============================================================================
void OstrelPanel::setMidiLearnState (const juce::String& learningParameterId, std::vector<CcMapping> mappings)
{
    learningParamId = learningParameterId;
    ccLabels = std::move (mappings);
    // Rings and labels may change on any control, so the whole panel is repainted.
    repaintAll();
}

void OstrelPanel::setCurveVisible (bool shouldShow)
{
    setCurveShown (shouldShow);
}

void OstrelPanel::setCurveShown (bool shouldShow)
{
    showCurves = shouldShow;
    // -1 is never a channel mode, so the next updateCurves always recomputes both curves.
    curveChannelMode = -1;
    repaintAll();
}

void OstrelPanel::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (logoArea.contains (e.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                        : juce::MouseCursor::NormalCursor);
}

void OstrelPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // A right click on the logo is not taken as a logo click.
    if (logoArea.contains (p) && !e.mods.isRightButtonDown())
    {
        if (onLogoClick)
            onLogoClick();
        return;
    }
    // A click inside the shown card hides it and tells the owner through onCurveClosed.
    if (showCurves && curveCardArea.contains (p))
    {
        setCurveShown (false);
        if (onCurveClosed)
            onCurveClosed();
    }
}

//==============================================================================
void OstrelPanel::timerCallback()
{
    // Seconds from the high-resolution millisecond counter.
    animate (juce::Time::getMillisecondCounterHiRes() / 1000.0);
    repaintChanged();
}

void OstrelPanel::animate (double nowSeconds)
{
    // Later steps are clamped to 0 to kLongestTickSeconds, so a counter going backwards moves
    // nothing.
    const double dt = lastTickSeconds > 0.0 ? juce::jlimit (0.0, kLongestTickSeconds, nowSeconds - lastTickSeconds)
                                            : kFirstTickSeconds;
    lastTickSeconds = nowSeconds;

    const auto& tree = processor.apvts;
    const float brightnessTarget = rawValue (tree, "bypass") >= 0.5f ? kBypassedBrightness : 1.0f;
    brightness += smoothingStep (dt, kBrightnessSeconds) * (brightnessTarget - brightness);

    // Called every tick, so a change of edited side made other than through the keys still rebinds
    // the knobs.
    bindEditedSide();

    // Maps input level from -42 dB (0) to -6 dB (1).
    const float level = juce::jlimit (0.0f, 1.0f, (processor.inputLevelDb() + 42.0f) / 36.0f);
    const float drive = rawValue (tree, "drive");
    // The level factor runs from 0.8 to 1 and the drive factor is 0.38 at drive 0: level 0 and
    // drive 0 give 0.8 × 0.38 = 0.304, then scaled by lamp brightness; with "stage" at 0 the glow
    // goes out.
    float glowTarget = juce::jlimit (0.0f, 1.0f, (level * 0.2f + 0.8f) * (drive / 10.0f * 0.62f + 0.38f)) * brightness;
    if (juce::roundToInt (rawValue (tree, "stage")) == 0)
        glowTarget = 0.0f;
    // The time constant depends on direction; the floor keeps the division in smoothingStep away
    // from zero.
    const double tau = juce::jmax (1.0e-4, glowTarget > glow ? kGlowRiseSeconds : kGlowFallSeconds);
    glow += smoothingStep (dt, tau) * (glowTarget - glow);

    // Counts ticks for the learn ring's pulse.
    ++tickCount;
}

//==============================================================================
bool OstrelPanel::clipLit() const
{
    // Lit until the processor's hold time, in milliseconds, has passed.
    return clipPart != nullptr && juce::Time::getMillisecondCounterHiRes() < processor.clipHoldUntilMs.load();
}

int OstrelPanel::ringAlpha (const Control& control) const
{
    // Only the control bound to the parameter being learned has a ring.
    if (learningParamId.isEmpty() || control.parameter->getParameterID() != learningParamId)
        return 0;
    // The pulse runs from 0.10 to 0.80, alpha bytes 26 to 204, once every 2π / 0.15 ≈ 42 ticks,
    // about 0.67 s at 16 ms.
    const auto a = std::sin ((float) tickCount * 0.15f) * 0.35f + 0.45f;
    // Never 0 while learning: the ring's own pulse never reaches it, and 0 means "no ring".
    return juce::jmax (1, a <= 0.0f ? 0 : (a >= 1.0f ? 255 : juce::roundToInt (a * 255.0f)));
}

juce::Rectangle<int> OstrelPanel::bubbleArea (const Control& control, const juce::String& text) const
{
    if (text.isEmpty())
        return {};
    // The same bubble paint draws: 12 units wider than the text, 15 tall, 17 above the control,
    // plus one unit for smoothing.
    const auto width = bubbleFont().getStringWidthFloat (text) + 12.0f;
    const auto bounds = control.getBounds().toFloat();
    return juce::Rectangle<float> (bounds.getX() + bounds.getWidth() / 2.0f - width / 2.0f, bounds.getY() - 17.0f,
                                   width, 15.0f)
        .getSmallestIntegerContainer()
        .expanded (1);
}

juce::Rectangle<int> OstrelPanel::controlArea (const Control& control) const
{
    // The ring is drawn 4 units outside the control with a 2-unit line, the controller label
    // below it; one more unit for smoothing.
    const auto bounds = control.getBounds();
    return bounds.expanded (6).getUnion (ccLabelArea (bounds).expanded (1));
}

juce::Rectangle<int> OstrelPanel::ccLabelArea (juce::Rectangle<int> bounds)
{
    // A 12-unit strip starting 2 units above the control's bottom edge.
    return { bounds.getX(), bounds.getBottom() - 2, bounds.getWidth(), 12 };
}

void OstrelPanel::markAllShown()
{
    // Discards the area so that shown matches the current state.
    juce::ignoreUnused (takeChangedArea());
}

void OstrelPanel::repaintAll()
{
    // The flag makes the next takeChangedArea return the whole panel.
    wholeChanged = true;
    repaintChanged();
}

// Compares each drawn quantity with its record in shown, updates the record and adds the rectangle
// to repaint; the changes are consumed, so a second call with nothing new returns an empty list,
// and each result has to be repainted.
juce::RectangleList<int> OstrelPanel::takeChangedArea()
{
    juce::RectangleList<int> area;
    // One record per control.
    shown.controls.resize (controls.size());

    const int lampAlpha = alphaByte (brightness);
    // Lit keys and the clip lamp are drawn at lamp brightness, so a change of its byte repaints
    // the lit ones.
    const bool lampsChanged = lampAlpha != shown.lampAlpha;
    shown.lampAlpha = lampAlpha;

    // Without a glow part the byte stays 0 and nothing is added.
    if (const int glowAlpha = glowPart != nullptr ? alphaByte (glow) : 0; glowAlpha != shown.glowAlpha)
    {
        shown.glowAlpha = glowAlpha;
        if (glowPart != nullptr)
            area.add (glowPart->box.expanded (1));
    }

    if (const bool lit = clipLit(); lit != shown.clipLit || (lit && lampsChanged))
    {
        shown.clipLit = lit;
        area.add (clipPart->box.expanded (1));
    }

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& control = *controls[i];
        const auto* part = controlParts[i];
        auto& look = shown.controls[i];

        // A knob's frame is its normalised value spread over its frames, so with 101 frames 0.25
        // gives frame 25; keys use frame 1 when lit and 0 when not.
        int frame = 0;
        if (control.kind == Kind::knob)
        {
            if (part != nullptr)
                frame = juce::roundToInt (juce::jlimit (0.0f, 1.0f, control.parameter->getValue()) *
                                          (float) (part->frames - 1));
        }
        else
        {
            frame = control.isLit() ? 1 : 0;
        }
        // Lit keys also repaint on a change of lamp brightness; knobs are drawn at full opacity
        // and need not.
        if (frame != look.frame || (frame == 1 && control.kind != Kind::knob && lampsChanged))
        {
            look.frame = frame;
            if (part != nullptr)
                area.add (part->box.expanded (1));
        }

        // Rebinding moves the ring and the controller labels, which follow the bound id.
        const auto& id = control.parameter->getParameterID();
        if (const int ring = ringAlpha (control); ring != look.ringAlpha || id != look.boundId)
        {
            look.ringAlpha = ring;
            look.boundId = id;
            area.add (controlArea (control));
        }

        // Both the old and the new bubble area are repainted, clearing one and drawing the other.
        if (auto text = bubbleText (control); text != look.bubble)
        {
            area.add (look.bubbleArea);
            look.bubbleArea = bubbleArea (control, text);
            area.add (look.bubbleArea);
            look.bubble = std::move (text);
        }
    }

    // Curves are recomputed only while shown; setCurveShown forces a full recompute and repaint
    // when the card returns.
    if (showCurves)
        updateCurves();
    if (curveGeneration != shown.curveGeneration)
    {
        shown.curveGeneration = curveGeneration;
        if (showCurves)
            area.add (curveCardArea.expanded (1));
    }

    // Reads and clears the flag in one step.
    if (std::exchange (wholeChanged, false))
        area = getLocalBounds();
    // Rings and bubbles can reach past the panel's edge.
    area.clipTo (getLocalBounds());
    return area;
}

void OstrelPanel::repaintChanged()
{
    if (auto area = takeChangedArea(); !area.isEmpty())
        repaintArea (area);
}

void OstrelPanel::repaintArea (const juce::RectangleList<int>& area)
{
    // Each rectangle is repainted on its own rather than as one enclosing box.
    for (const auto& r : area)
        repaint (r);
}

//==============================================================================
void OstrelPanel::drawPartFrame (juce::Graphics& g, const Part& part, int frameIndex, float opacity, bool hiDpi) const
{
    // The part's image is a vertical strip of equal frames: frame i starts at row i × frameHeight,
    // and the index is clamped into the strip.
    if (opacity <= kInvisibleOpacity || !g.clipRegionIntersects (part.box))
        return;
    const auto image = panelImage (part.name, "png", hiDpi);
    if (!image.isValid())
        return;
    const int frameHeight = image.getHeight() / part.frames;
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
    g.drawImage (image, part.box.getX(), part.box.getY(), part.box.getWidth(), part.box.getHeight(), 0,
                 juce::jlimit (0, part.frames - 1, frameIndex) * frameHeight, image.getWidth(), frameHeight);
    // Restores full opacity for whatever is drawn next.
    g.setOpacity (1.0f);
}

void OstrelPanel::drawBackground (juce::Graphics& g, bool hiDpi)
{
    if (const auto bg = panelImage ("bg", "jpg", hiDpi); bg.isValid())
    {
        // s is image pixels per panel unit, 2 for an image twice kWidth wide; the drawn height is
        // capped at kHeight.
        const auto s = (float) bg.getWidth() / (float) kWidth;
        const int h = juce::jmin (juce::roundToInt ((float) bg.getHeight() / s), kHeight);
        g.drawImage (bg, 0, 0, kWidth, h, 0, 0, bg.getWidth(), juce::roundToInt ((float) h * s));
    }
}

void OstrelPanel::drawShadow (juce::Graphics& g, const Part& part, bool hiDpi)
{
    // The shadow image is stretched to fill shadowBox.
    if (const auto shadow = panelImage (part.name + "_shadow", "png", hiDpi); shadow.isValid())
        g.drawImage (shadow, part.shadowBox, juce::RectanglePlacement::stretchToFit);
}

// Whether some pixel of the area is drawn by both images, each given with where its pixels lie.
static bool overlapsOpaque (const juce::Image& a, juce::Rectangle<int> aArea, const juce::Image& b,
                            juce::Rectangle<int> bArea)
{
    // Only the shared rectangle is scanned, pixel by pixel, with each image read at its own
    // offset; one pixel with non-zero alpha in both is enough.
    const auto common = aArea.getIntersection (bArea);
    if (common.isEmpty())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = common.getY(); y < common.getBottom(); ++y)
        for (int x = common.getX(); x < common.getRight(); ++x)
            if (pa.getPixelColour (x - aArea.getX(), y - aArea.getY()).getAlpha() != 0 &&
                pb.getPixelColour (x - bArea.getX(), y - bArea.getY()).getAlpha() != 0)
                return true;
    return false;
}

juce::Image OstrelPanel::baseLayer (bool hiDpi) const
{
    // The background with every knob's shadow on it never changes, and the shadows are most of a
    // whole paint's cost, so they are drawn once per process and resolution. That gives the same
    // pixels only while no shadow falls on the tube window or on a knob drawn before it; with
    // artwork where one does, the panel draws them one by one instead.
    const auto key = juce::String (hiDpi ? "base_2x" : "base_1x");
    auto& cache = panelImageCache();
    // The result is cached even when invalid, so a failed check is not repeated and paint keeps
    // drawing each part itself.
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    const int scale = hiDpi ? 2 : 1;
    const auto pixels = [scale] (juce::Rectangle<int> r) { return r * scale; };
    bool exact = true;
    std::vector<const Part*> knobs;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->kind == Kind::knob && controlParts[i] != nullptr)
            knobs.push_back (controlParts[i]);
    // Stops at the first knob that breaks exactness; knobs without a shadow image are skipped.
    for (size_t i = 0; i < knobs.size() && exact; ++i)
    {
        const auto shadow = panelImage (knobs[i]->name + "_shadow", "png", hiDpi);
        if (!shadow.isValid())
            continue;
        const auto shadowArea = pixels (knobs[i]->shadowBox.toNearestInt());
        // The shadow must already be the size of its box in pixels, so that drawing it is a
        // one-to-one copy in both ways of painting.
        exact = shadow.getBounds() == shadowArea.withZeroOrigin();
        // The glow is drawn over the base layer, so no opaque shadow pixel may lie under an opaque
        // pixel of the glow strip placed at the glow's box.
        if (glowPart != nullptr && exact)
            if (const auto glowStrip = panelImage (glowPart->name, "png", hiDpi); glowStrip.isValid())
                exact = !pixels (glowPart->box).intersects (shadowArea) ||
                        !overlapsOpaque (shadow, shadowArea, glowStrip,
                                         pixels (glowPart->box).withHeight (glowStrip.getHeight()));
        // Drawn one by one, shadow i would cover the earlier knobs j, while in the layer it lies
        // beneath them; any overlap with any of their frames, or a frame height unequal to the box
        // in pixels, ends exactness.
        for (size_t j = 0; j < i && exact; ++j)
            if (const auto strip = panelImage (knobs[j]->name, "png", hiDpi); strip.isValid())
                for (int frame = 0; frame < knobs[j]->frames && exact; ++frame)
                {
                    const auto box = pixels (knobs[j]->box);
                    const int frameHeight = strip.getHeight() / knobs[j]->frames;
                    exact = frameHeight != box.getHeight()
                                ? false
                                : !overlapsOpaque (
                                      shadow, shadowArea,
                                      strip.getClippedImage ({ 0, frame * frameHeight, strip.getWidth(), frameHeight }),
                                      box);
                }
    }

    juce::Image base;
    if (exact)
    {
        // Opaque, so that painting it is a copy rather than a blend.
        base = juce::Image (juce::Image::RGB, kWidth * scale, kHeight * scale, true, juce::SoftwareImageType());
        juce::Graphics g (base);
        // The scale lets drawing in panel units fill the pixel-sized image.
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        drawBackground (g, hiDpi);
        for (const auto* knob : knobs)
            drawShadow (g, *knob, hiDpi);
    }
    cache.emplace (key, base);
    return base;
}

void OstrelPanel::paint (juce::Graphics& g)
{
    // Physical pixels per panel unit; anything above 1.01 uses the 2x images.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool hiDpi = pixelScale > 1.01f;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // At a whole scale the cached layer maps pixel for pixel; anywhere else each image is
    // resampled on its own, as the layer would not be.
    const auto base = pixelScale == (hiDpi ? 2.0f : 1.0f) ? baseLayer (hiDpi) : juce::Image();
    // Without a valid base layer only the background is drawn here, and each knob's shadow is
    // drawn with its knob below.
    if (base.isValid())
        g.drawImage (base, 0, 0, kWidth, kHeight, 0, 0, base.getWidth(), base.getHeight());
    else
        drawBackground (g, hiDpi);

    // The glow is frame 1 of its strip at the animated glow opacity.
    if (glowPart != nullptr)
        drawPartFrame (g, *glowPart, 1, glow, hiDpi);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& control = *controls[i];
        const auto* part = controlParts[i];
        if (!control.isVisible() || part == nullptr)
            continue;
        if (control.kind != Kind::knob)
        {
            // Keys draw only their lit frame, at lamp brightness; their unlit look is part of the
            // background.
            if (g.clipRegionIntersects (part->box) && control.isLit())
                drawPartFrame (g, *part, 1, brightness, hiDpi);
            continue;
        }
        // A knob is skipped only when neither its box nor its shadow meets the clip region.
        if (!g.clipRegionIntersects (part->box.getUnion (part->shadowBox.getSmallestIntegerContainer())))
            continue;
        if (!base.isValid())
            drawShadow (g, *part, hiDpi);
        const auto v = control.parameter->getValue();
        // The same frame index takeChangedArea records; drawPartFrame clamps it into the strip.
        drawPartFrame (g, *part, juce::roundToInt (v * (float) (part->frames - 1)), 1.0f, hiDpi);
    }

    if (clipLit())
        drawPartFrame (g, *clipPart, 1, brightness, hiDpi);

    for (const auto& control : controls)
    {
        const auto id = control->parameter->getParameterID();
        const auto bounds = control->getBounds();
        // The ring follows the bound id, so after a rebind it sits on the knob now bound to the
        // learned parameter.
        if (id == learningParamId)
        {
            g.setColour (vesk::palette::amber.withAlpha ((juce::uint8) ringAlpha (*control)));
            g.drawEllipse (bounds.expanded (4).toFloat(), 2.0f);
        }
        // Radio keys get no CC label.
        if (control->kind == Kind::radio)
            continue;
        for (const auto& mapping : ccLabels)
            if (mapping.paramId == id)
            {
                g.setColour (vesk::palette::amber);
                g.setFont (vesk::uiFont (1, 10.0f, 0.06f));
                g.drawText ("CC " + juce::String (mapping.cc), ccLabelArea (bounds), juce::Justification::centred,
                            true);
            }
    }

    // Bubbles come after rings and labels so they sit over them; only the curve card is drawn
    // later.
    for (const auto& control : controls)
    {
        const auto text = bubbleText (*control);
        if (text.isEmpty())
            continue;
        const auto font = bubbleFont();
        const auto width = font.getStringWidthFloat (text) + 12.0f;
        const auto bounds = control->getBounds().toFloat();
        const juce::Rectangle<float> bubble (bounds.getX() + bounds.getWidth() / 2.0f - width / 2.0f,
                                             bounds.getY() - 17.0f, width, 15.0f);
        g.setColour (kBubbleFill);
        g.fillRoundedRectangle (bubble, 3.0f);
        g.setColour (vesk::palette::cream);
        g.setFont (font);
        g.drawText (text, bubble, juce::Justification::centred, true);
    }

    if (showCurves)
    {
        // Recomputed here as well, so the card matches the current settings even between ticks.
        updateCurves();
        drawCurveCard (g);
    }
}
} // namespace kelvra::ui
