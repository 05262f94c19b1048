// The panel's controls: what the mouse, the wheel and typed values send to the host, and the
// gestures around it.

#include "tests/panel/PanelFixture.h"
#include "tests/support/MessagePump.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using Control = kelvra::ui::OstrelPanel::Control;
using ostrel::test::HostLog;
using ostrel::test::mouseDragBy;
using ostrel::test::mouseEventOn;
using ostrel::test::mousePress;
using ostrel::test::mouseRelease;

// Modifier flags that the cases OR into a mouse event's modifiers. kCtrl is JUCE's command
// modifier, which is Ctrl except on macOS, where it is Cmd.
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;
constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kCtrl = juce::ModifierKeys::commandModifier;
constexpr int kAlt = juce::ModifierKeys::altModifier;
// Normalised values are compared to within 1e-5. That is far below the smallest step any case
// expects, the 0.004 of a Shift wheel notch.
constexpr float kTolerance = 1.0e-5f;

// Runs the value editor's key message, the panel's close message and what they post.
void runPostedMessages()
{
    // Runs what the value editor and the panel have posted. Tests call this after anything that
    // closes the editor, because the close only happens when its message runs.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
}

// Each test gets a panel, its processor and a log of what the panel sends to the host. The log is
// read back per parameter id as a trace such as "begin set end".
struct PanelControls : ostrel::test::PanelFixture
{
    // Built on the processor so that it hears the processor's parameters. Tests clear it after
    // setup, so each trace starts empty.
    HostLog host { processor };

    // A starting value that the host log does not count.
    void preset (const juce::String& id, float normalised)
    {
        param (id).setValueNotifyingHost (normalised);
        // Clearing after the set keeps the preset's own change out of the case's trace.
        host.clear();
    }

    // Puts the band knobs on set B the way the host would: "chan" to L/R, the second side, one tick.
    void bindBandKnobsToSetB()
    {
        // The side is stored before chan goes to L/R. Then the tick below binds the band knobs to
        // the second side's ids, such as lowBoost2.
        processor.editSide.store (1);
        param ("chan").setValueNotifyingHost (param ("chan").convertTo0to1 (1.0f));
        // The binding follows on this panel tick, not on the parameter change itself; the
        // rebinding tests further down rely on the same order.
        panel->animate (1.0);
        host.clear();
    }

    void wheel (Control& c, float deltaX, float deltaY, bool reversed, int mods = 0)
    {
        // The event sits at the control's centre, in its own coordinates, so it lands inside a
        // knob's round hit area.
        const auto centre = c.getLocalBounds().toFloat().getCentre();
        c.mouseWheelMove (mouseEventOn (c, centre, mods, centre),
                          juce::MouseWheelDetails { deltaX, deltaY, reversed, false, false });
    }
};

TEST_F (PanelControls, DragMovesTheKnobFromThePressPosition)
{
    // Each case presses, drags one or more times, and releases. The value is checked while the
    // button is still down, and the trace after the release.
    struct Case
    {
        const char* name;
        float start;
        std::vector<float> dys; // each drag event's distance below the press
        int mods;
        float expected;
        const char* trace; // what the host hears, press to release
    };
    // Drag speed, read from the cases: 100 units up moves 0.30 to 0.80, so 0.005 per unit, and
    // Shift gives 0.001 per unit (0.30 to 0.40). Each event's value comes from its whole distance
    // below the press, not from the event before it. So -50 followed by -100 ends at 0.80, and
    // -100.4 rounds to 100 units.
    const Case cases[] {
        { "100 up", 0.30f, { -100.0f }, 0, 0.80f, "begin set end" },
        { "200 up stops at the top", 0.30f, { -200.0f }, 0, 1.0f, "begin set end" },
        { "Shift 100 up", 0.30f, { -100.0f }, kShift, 0.40f, "begin set end" },
        { "100 down stops at the bottom", 0.30f, { 100.0f }, 0, 0.0f, "begin set end" },
        { "fractions of a unit round", 0.30f, { -100.4f }, 0, 0.80f, "begin set end" },
        { "steps do not accumulate", 0.30f, { -50.0f, -100.0f }, 0, 0.80f, "begin set set end" },
        { "Shift held for part of the drag", 0.30f, { -100.0f, -100.0f }, -1, 0.80f, "begin set set end" },
        { "back to the start", 0.30f, { -50.0f, 0.0f }, 0, 0.30f, "begin set set end" },
        // A drag that moves nothing opens no gesture.
        { "along the clamp", 1.0f, { -50.0f, -120.0f }, 0, 1.0f, "" },
    };

    auto& knob = control ("drive");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        preset ("drive", c.start);
        mousePress (knob);
        for (size_t i = 0; i < c.dys.size(); ++i)
        {
            // mods -1: Shift on the first event only.
            const int mods = c.mods >= 0 ? c.mods : (i == 0 ? kShift : 0);
            // In the "Shift held for part" case, the second event drops Shift and lands at 0.80,
            // the same as a plain 100-unit drag. The current event's modifier scales the whole
            // distance, not just the part since the last event.
            mouseDragBy (knob, c.dys[i], kLeft | mods);
        }
        EXPECT_NEAR (param ("drive").getValue(), c.expected, kTolerance);
        // The flag stays set while the button is held, even when the clamp kept the value where it
        // was.
        EXPECT_TRUE (knob.moved);
        mouseRelease (knob);
        // In "along the clamp", a knob already at 1.0 is dragged upwards, so nothing changes; no
        // begin is ever sent and the trace stays empty.
        EXPECT_EQ (host.of ("drive"), c.trace);
        // The release clears both flags, whatever the drag did.
        EXPECT_FALSE (knob.moved);
        EXPECT_FALSE (knob.dragging);
    }
}

TEST_F (PanelControls, ADragThatMovesNothingSendsNothingButStaysMovedUntilTheRelease)
{
    auto& knob = control ("drive");
    preset ("drive", 0.30f);
    mousePress (knob);
    // 0.3 units rounds to no movement at all, so no value changes and no gesture opens.
    mouseDragBy (knob, 0.3f);
    mouseDragBy (knob, 0.0f);
    EXPECT_EQ (host.of ("drive"), "");
    // Any drag event marks the knob as moved, even one that changed nothing. Only the release
    // clears the flag.
    EXPECT_TRUE (knob.moved);
    mouseRelease (knob);
    EXPECT_EQ (host.of ("drive"), "");
    EXPECT_FALSE (knob.moved);
}

// A stepped knob (five positions, a quarter of the range apart) moves only when the drag reaches
// the next position's half way; until then the host hears nothing, no gesture either.
TEST_F (PanelControls, ASteppedKnobTellsTheHostNothingUntilItsPositionChanges)
{
    auto& knob = control ("low_freq");
    const auto& range = param ("lowFreq").getNormalisableRange();
    // Reads the stored value back through the parameter's range to its position index, 0 to 4.
    const auto position = [this, &range]
    { return juce::roundToInt (range.convertFrom0to1 (param ("lowFreq").getValue())); };
    preset ("lowFreq", range.convertTo0to1 (1.0f));

    // At 0.005 per unit, one position is 50 units and half of one is 25 units. So -24 keeps
    // position 1 and -26 reaches 2. -80 is 0.40, or 1.6 positions above 1, which rounds to 3; -76
    // is 1.52 and also gives 3.
    const struct
    {
        float dy; // below the press
        int position;
        const char* trace; // what the host heard since the press
    } steps[] = {
        { -10.0f, 1, "" },
        { -20.0f, 1, "" },
        { -24.0f, 1, "" },
        { -26.0f, 2, "begin set" },
        { -40.0f, 2, "begin set" },
        { -80.0f, 3, "begin set set" },
        { -76.0f, 3, "begin set set" },
    };
    mousePress (knob);
    for (const auto& step : steps)
    {
        mouseDragBy (knob, step.dy);
        EXPECT_EQ (position(), step.position) << "dragged " << step.dy;
        // Only a change of position reaches the host. The gesture begins together with the first
        // set, at -26.
        EXPECT_EQ (host.of ("lowFreq"), step.trace) << "dragged " << step.dy;
    }
    mouseRelease (knob);
    // The release closes the gesture that was opened at -26.
    EXPECT_EQ (host.of ("lowFreq"), "begin set set end");

    // A short drag, released before the next position: nothing at all.
    host.clear();
    mousePress (knob);
    mouseDragBy (knob, -5.0f);
    mouseDragBy (knob, 5.0f);
    // The farthest point, 12 units, is 0.24 of a position, well short of the 25-unit half way. So
    // the press, the drags and the release send nothing.
    mouseDragBy (knob, -12.0f);
    mouseRelease (knob);
    EXPECT_EQ (position(), 3);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
}

TEST_F (PanelControls, EachWheelEventMovesOneStepInItsOwnGesture)
{
    // One wheel event moves 0.02, or 0.004 with Shift, however large or small the delta. The
    // direction follows deltaY's sign, or deltaX's when deltaY is zero, and reversed flips it. An
    // event that changes the value opens and closes its own gesture; one that changes nothing
    // sends nothing.
    struct Case
    {
        const char* name;
        float start;
        float deltaX, deltaY;
        bool reversed;
        int mods;
        float expected;
        const char* trace;
    };
    const Case cases[] {
        { "notch up stops at the top", 0.99f, 0.0f, 0.1f, false, 0, 1.0f, "begin set end" },
        { "Shift notch up", 0.99f, 0.0f, 0.1f, false, kShift, 0.994f, "begin set end" },
        { "notch down", 0.50f, 0.0f, -0.1f, false, 0, 0.48f, "begin set end" },
        { "a large delta is still one step", 0.50f, 0.0f, 5.0f, false, 0, 0.52f, "begin set end" },
        { "a tiny delta is still one step", 0.50f, 0.0f, 0.0001f, false, 0, 0.52f, "begin set end" },
        { "horizontal only", 0.50f, 0.1f, 0.0f, false, 0, 0.52f, "begin set end" },
        { "vertical wins over horizontal", 0.50f, 0.1f, -0.1f, false, 0, 0.48f, "begin set end" },
        { "reversed", 0.50f, 0.0f, 0.1f, true, 0, 0.48f, "begin set end" },
        { "reversed horizontal", 0.50f, 0.1f, 0.0f, true, 0, 0.48f, "begin set end" },
        { "zero delta", 0.50f, 0.0f, 0.0f, false, 0, 0.50f, "" },
        { "at the bottom already", 0.0f, 0.0f, -0.1f, false, 0, 0.0f, "" },
    };

    auto& knob = control ("drive");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        preset ("drive", c.start);
        wheel (knob, c.deltaX, c.deltaY, c.reversed, c.mods);
        EXPECT_NEAR (param ("drive").getValue(), c.expected, kTolerance);
        EXPECT_EQ (host.of ("drive"), c.trace);
    }

    preset ("drive", 0.50f);
    wheel (knob, 0.0f, 0.1f, false);
    wheel (knob, 0.0f, 0.1f, false);
    // Two notches from 0.50 reach 0.54, and each one is its own gesture.
    EXPECT_NEAR (param ("drive").getValue(), 0.54f, kTolerance);
    EXPECT_EQ (host.of ("drive"), "begin set end begin set end");

    // A stepped knob moves one position per event, up and down: a plain 0.02 step would snap
    // back to where it was and the wheel would do nothing.
    auto& frequency = control ("low_freq"); // five positions
    const auto& range = param ("lowFreq").getNormalisableRange();
    preset ("lowFreq", range.convertTo0to1 (1.0f));
    // On a stepped knob one event moves a whole position, a quarter of the range: here from 1 to
    // 2.
    wheel (frequency, 0.0f, 0.1f, false);
    EXPECT_EQ (juce::roundToInt (range.convertFrom0to1 (param ("lowFreq").getValue())), 2);
    EXPECT_EQ (host.of ("lowFreq"), "begin set end");
    // Shift does not shrink a stepped knob's step: these two events take it from 2 through 1 to 0.
    wheel (frequency, 0.0f, -0.1f, false, kShift);
    wheel (frequency, 0.0f, -0.1f, false);
    EXPECT_EQ (juce::roundToInt (range.convertFrom0to1 (param ("lowFreq").getValue())), 0);

    // Only knobs take the wheel.
    host.clear();
    // Neither autogain (a key) nor stage0 (a selector part) takes the wheel, so the host hears
    // nothing.
    wheel (control ("autogain"), 0.0f, 0.1f, false);
    wheel (control ("stage0"), 0.0f, 0.1f, false);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
}

TEST_F (PanelControls, ModifierClicksOnAKnob)
{
    struct Case
    {
        const char* name;
        int mods;
        bool editorOpens;
        float expected; // after the press, a drag 100 up and the release
        const char* trace;
    };
    // Alt sets the default, 0.30, in a gesture of its own, and the drag after it is ignored. Ctrl
    // opens the value editor, and the drag is ignored too. In no case does the knob enter its
    // dragging state.
    const Case cases[] {
        { "Alt sets the default and no drag follows", kAlt, false, 0.30f, "begin set end" },
        { "Ctrl opens the value editor", kCtrl, true, 0.70f, "" },
        { "Ctrl+Alt opens the value editor", kCtrl | kAlt, true, 0.70f, "" },
    };

    auto& knob = control ("drive");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        preset ("drive", 0.70f);
        mousePress (knob, kLeft | c.mods);
        // Whether the editor exists is checked straight after the press, before any drag.
        EXPECT_EQ (panel->getValueEditor() != nullptr, c.editorOpens);
        EXPECT_FALSE (knob.dragging);
        mouseDragBy (knob, -100.0f, kLeft | c.mods);
        mouseRelease (knob, kLeft | c.mods);
        EXPECT_NEAR (param ("drive").getValue(), c.expected, kTolerance);
        EXPECT_EQ (host.of ("drive"), c.trace);
        EXPECT_TRUE (host.allGesturesClosed());
        // Lets whatever the press posted run before the next case presses again.
        runPostedMessages();
    }
}

TEST_F (PanelControls, DoubleClickSetsTheDefaultInAThirdGesture)
{
    auto& knob = control ("drive");
    preset ("drive", 0.70f);
    mousePress (knob);
    mouseRelease (knob);
    // The second press carries a click count of 2 and, like the first, moves nothing and opens no
    // gesture.
    mousePress (knob, kLeft, 2);
    mouseRelease (knob);
    // Only the double-click callback sets the default, 0.70 to 0.30, as one begin-set-end.
    knob.mouseDoubleClick (mouseEventOn (knob, {}, kLeft, {}, 2));
    EXPECT_NEAR (param ("drive").getValue(), 0.30f, kTolerance);
    EXPECT_EQ (host.of ("drive"), "begin set end") << "the presses move nothing and open no gesture";

    // A right-button double click and a double click on a key do nothing.
    preset ("drive", 0.70f);
    // A right-button double click on the knob, and a double click on a key, both leave the value
    // alone and send nothing.
    knob.mouseDoubleClick (mouseEventOn (knob, {}, kRight, {}, 2));
    control ("autogain").mouseDoubleClick (mouseEventOn (control ("autogain"), {}, kLeft, {}, 2));
    EXPECT_NEAR (param ("drive").getValue(), 0.70f, kTolerance);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
}

TEST_F (PanelControls, TheControlMenuOpensWithTheBoundParameterAndChangesNothing)
{
    struct Case
    {
        const char* part;
        int mods;
        bool setB;
        const char* expectedId;
    };
    // Each case presses, drags 100 units up and releases with the given buttons. The callback
    // receives the id of the parameter the part is bound to. A knob bound to set B gives its set-B
    // id; selector parts give their shared id (stage2 gives stage); glow gives stage with either
    // button. Right with Alt sets no default, and right with Ctrl opens no editor.
    const Case cases[] {
        { "drive", kRight, false, "drive" },        { "low_boost", kRight, false, "lowBoost" },
        { "low_boost", kRight, true, "lowBoost2" }, { "low_freq", kRight | kCtrl, true, "lowFreq2" },
        { "autogain", kRight, false, "autogain" },  { "stage2", kRight, false, "stage" },
        { "chan3", kRight, false, "chan" },         { "delta", kRight, false, "delta" },
        { "drive", kRight | kAlt, false, "drive" }, { "glow", kLeft, false, "stage" },
        { "glow", kRight, false, "stage" },
    };

    juce::StringArray asked;
    panel->onControlMenu = [&asked] (const juce::String& id) { asked.add (id); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.part) + (c.setB ? " on set B" : ""));
        if (c.setB)
            bindBandKnobsToSetB();
        // The whole state is compared as XML, so a change to any parameter would show, not just to
        // the bound one.
        const auto before = processor.apvts.copyState().toXmlString();
        // The menu click must not move the edited side either.
        const int sideBefore = processor.editSide.load();
        asked.clear();
        host.clear();

        auto& target = control (c.part);
        mousePress (target, c.mods);
        mouseDragBy (target, -100.0f, c.mods);
        mouseRelease (target, c.mods);

        EXPECT_EQ (asked, juce::StringArray (c.expectedId));
        EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
        EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
        EXPECT_EQ (processor.editSide.load(), sideBefore);
        EXPECT_EQ (panel->getValueEditor(), nullptr);
    }
}

TEST_F (PanelControls, WithoutAMenuCallbackTheMenuClickDoesNothing)
{
    const auto before = processor.apvts.copyState().toXmlString();
    // With no onControlMenu set, right clicks on each kind of control, and a left click on glow,
    // change nothing.
    for (const auto* part : { "drive", "autogain", "stage0", "chan1", "delta" })
    {
        mousePress (control (part), kRight);
        mouseRelease (control (part), kRight);
    }
    mousePress (control ("glow"));
    mouseRelease (control ("glow"));
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

TEST_F (PanelControls, KnobsAreRoundAndEveryOtherControlIsItsRectangle)
{
    panel->setVisible (true);
    for (const auto& c : panel->getControls())
    {
        SCOPED_TRACE (c->partName);
        const auto bounds = c->getBounds();
        const auto centre = bounds.getCentre();
        // A point at the centre of each control resolves to that control.
        EXPECT_EQ (panel->getComponentAt (centre), c.get());

        // Neighbouring keys overlap by a unit or two in the artwork, so the corners are asked of the
        // control itself; a knob's corner is asked of the panel, which must hand it to no child.
        const int w = c->getWidth();
        const int h = c->getHeight();
        if (c->kind == Control::Kind::knob)
        {
            // A point one unit inside a knob's bounding corner resolves to the panel itself, not
            // to any child.
            EXPECT_EQ (panel->getComponentAt (bounds.getTopLeft() + juce::Point<int> (1, 1)), panel.get())
                << "a click just inside the corner reaches the panel underneath";
            EXPECT_FALSE (c->hitTest (1, 1));
            EXPECT_FALSE (c->hitTest (w - 2, h - 2));
        }
        else
        {
            // Keys and the other non-knob controls answer at both corners of their own rectangle.
            EXPECT_TRUE (c->hitTest (0, 0));
            EXPECT_TRUE (c->hitTest (w - 1, h - 1));
        }
    }

    // Well inside the square, just outside the circle.
    auto& knob = control ("drive");
    // For a circle filling the square, (w/10, h/10) lies 0.57 of the width from the centre, beyond
    // the 0.5 radius. (w/5, h/5) lies 0.42 from it, inside.
    EXPECT_FALSE (knob.hitTest (knob.getWidth() / 10, knob.getHeight() / 10));
    EXPECT_TRUE (knob.hitTest (knob.getWidth() / 5, knob.getHeight() / 5));
}

TEST_F (PanelControls, APressAndItsReleaseMakeOneGesture)
{
    // A key acts on the press: autogain and eqin toggle, and a selector part sets its value
    // (stage2 to 1.0, stage0 to 0.0). The gesture opens at the press and closes at the release.
    // delta opens and closes its gesture within the press. A selector part already on its value
    // sends nothing, and so does a knob's press alone.
    struct Case
    {
        const char* part;
        const char* id;
        float start;
        float afterPress;
        const char* traceAtPress;
        const char* traceAtRelease;
    };
    // stage and os have three values: normalised 0, 0.5, 1.
    const Case cases[] {
        { "drive", "drive", 0.30f, 0.30f, "", "" }, // a knob's gesture waits for a move
        { "autogain", "autogain", 0.0f, 1.0f, "begin set", "begin set end" },
        { "eqin", "eqin", 1.0f, 0.0f, "begin set", "begin set end" },
        { "stage2", "stage", 0.5f, 1.0f, "begin set", "begin set end" },
        { "stage0", "stage", 0.5f, 0.0f, "begin set", "begin set end" },
        { "os0", "os", 0.5f, 0.0f, "begin set", "begin set end" },
        { "stage1", "stage", 0.5f, 0.5f, "", "" }, // already selected: nothing moves
        { "delta", "delta", 0.0f, 1.0f, "begin set end", "begin set end" },
        { "delta", "delta", 1.0f, 0.0f, "begin set end", "begin set end" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.part) + " from " + juce::String (c.start));
        preset (c.id, c.start);
        auto& target = control (c.part);
        mousePress (target);
        EXPECT_NEAR (param (c.id).getValue(), c.afterPress, kTolerance);
        EXPECT_EQ (host.of (c.id), c.traceAtPress);
        if (target.kind != Control::Kind::knob)
            mouseDragBy (target, 30.0f);
        mouseRelease (target);
        EXPECT_NEAR (param (c.id).getValue(), c.afterPress, kTolerance) << "dragging a key moves nothing";
        EXPECT_EQ (host.of (c.id), c.traceAtRelease);
        EXPECT_TRUE (host.allGesturesClosed());
        // The total event count must match this id's trace, so no other parameter heard anything.
        EXPECT_EQ (host.events.size(), juce::StringArray::fromTokens (c.traceAtRelease, false).size())
            << host.events.joinIntoString (", ");
    }
}

TEST_F (PanelControls, ChangesUnderTheThresholdReachNoHost)
{
    auto& knob = control ("drive");
    preset ("drive", 0.5f);
    // A change of 5e-8 and back again stays under the panel's threshold and never reaches the
    // host.
    knob.setValue (0.5f + 5.0e-8f);
    knob.setValue (0.5f);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    knob.setValue (0.5f + 1.0e-5f);
    // A change of 1e-5 is sent as a bare set, with no gesture around it.
    EXPECT_EQ (host.of ("drive"), "set");
}

TEST_F (PanelControls, LampsFollowTheirParameters)
{
    struct Case
    {
        const char* id;
        float normalised;
        std::vector<const char*> lit; // of the parts below
    };
    // drive and glow are listed so the checks also show that they stay dark in every case.
    const std::vector<const char*> parts {
        "autogain", "eqin",  "delta", "stage0", "stage1", "stage2", "os0",   "os1",
        "os2",      "chan0", "chan1", "chan2",  "chan3",  "chan4",  "drive", "glow"
    };
    // Defaults: autogain off, eqin on, delta off, stage 1, os 1, STEREO.
    const Case cases[] {
        { "drive", 1.0f, { "eqin", "stage1", "os1", "chan0" } },
        { "autogain", 1.0f, { "autogain", "eqin", "stage1", "os1", "chan0" } },
        { "eqin", 0.0f, { "stage1", "os1", "chan0" } },
        { "delta", 1.0f, { "eqin", "delta", "stage1", "os1", "chan0" } },
        { "stage", 1.0f, { "eqin", "stage2", "os1", "chan0" } },
        { "stage", 0.0f, { "eqin", "stage0", "os1", "chan0" } },
        { "os", 0.0f, { "eqin", "stage1", "os0", "chan0" } },
        { "chan", 1.0f, { "eqin", "stage1", "os1", "chan3" } },
    };

    for (const auto& c : cases)
    {
        // With chan at normalised 1.0, the chan3 lamp lights, not chan4.
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        const auto previous = param (c.id).getValue();
        preset (c.id, c.normalised);
        for (const auto* part : parts)
        {
            const bool expected =
                std::find_if (c.lit.begin(), c.lit.end(),
                              [part] (const char* lit) { return juce::String (lit) == part; }) != c.lit.end();
            EXPECT_EQ (control (part).isLit(), expected) << part;
        }
        // Restoring the previous value means each case starts from the defaults listed above.
        preset (c.id, previous);
    }
}

//==============================================================================
// A drag that the panel rebinds under it keeps its parameter until the release.
TEST_F (PanelControls, RebindingDuringADragWaitsForTheRelease)
{
    struct Case
    {
        const char* name;
        std::function<void (PanelControls&)> rebind;
    };
    // The first case stores the second side and moves chan to M/S, applied by a tick. The second
    // case moves chan to L/R and ticks first, then changes the side and rebinds directly through
    // bindEditedSide.
    const Case cases[] {
        { "host automates chan, one tick",
          [] (PanelControls& f)
          {
              f.processor.editSide.store (1);
              f.param ("chan").setValueNotifyingHost (f.param ("chan").convertTo0to1 (2.0f));
              f.panel->animate (1.0);
          } },
        { "edited side changes, bindEditedSide",
          [] (PanelControls& f)
          {
              f.param ("chan").setValueNotifyingHost (f.param ("chan").convertTo0to1 (1.0f));
              f.panel->animate (1.0);
              f.processor.editSide.store (1);
              f.panel->bindEditedSide();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts on side one in STEREO, after a tick, so the knob is bound to lowBoost.
        processor.editSide.store (0);
        preset ("chan", 0.0f);
        panel->animate (0.5);
        preset ("lowBoost", 0.30f);
        preset ("lowBoost2", 0.0f);

        auto& knob = control ("low_boost");
        ASSERT_EQ (knob.parameter->getParameterID(), "lowBoost");
        mousePress (knob);
        // 20 units up moves lowBoost from 0.30 to 0.40 before the rebind.
        mouseDragBy (knob, -20.0f);
        c.rebind (*this);
        EXPECT_EQ (knob.parameter->getParameterID(), "lowBoost") << "rebound mid-drag";
        // The total distance of 40 units takes lowBoost to 0.50. lowBoost2 is untouched even
        // though the rebind is now pending.
        mouseDragBy (knob, -40.0f);
        mouseRelease (knob);

        EXPECT_EQ (host.of ("lowBoost"), "begin set set end");
        EXPECT_EQ (host.of ("lowBoost2"), "");
        EXPECT_NEAR (param ("lowBoost").getValue(), 0.50f, kTolerance);
        EXPECT_NEAR (param ("lowBoost2").getValue(), 0.0f, kTolerance);
        EXPECT_TRUE (host.allGesturesClosed());

        // The new binding holds from the release on.
        EXPECT_EQ (knob.parameter->getParameterID(), "lowBoost2");
        // From the release on, the knob is the one the panel finds for lowBoost2.
        EXPECT_EQ (panel->findControl ("lowBoost2"), &knob);
        host.clear();
        mousePress (knob);
        // 20 units from 0.0 put lowBoost2 at 0.10.
        mouseDragBy (knob, -20.0f);
        mouseRelease (knob);
        EXPECT_EQ (host.of ("lowBoost2"), "begin set end");
        EXPECT_EQ (host.of ("lowBoost"), "");
        EXPECT_NEAR (param ("lowBoost2").getValue(), 0.10f, kTolerance);
    }
}

TEST_F (PanelControls, RebindingTwiceDuringADragEndsOnTheLastBinding)
{
    auto& knob = control ("low_boost");
    // A press without a drag, then a rebind to set B and a move back to STEREO before the release.
    // The knob ends on the last binding, lowBoost, and since nothing moved, neither parameter
    // heard a gesture.
    mousePress (knob);
    processor.editSide.store (1);
    param ("chan").setValueNotifyingHost (param ("chan").convertTo0to1 (1.0f));
    panel->animate (1.0);
    param ("chan").setValueNotifyingHost (0.0f);
    panel->animate (1.1);
    mouseRelease (knob);
    EXPECT_EQ (knob.parameter->getParameterID(), "lowBoost");
    EXPECT_EQ (host.of ("lowBoost"), "");
    EXPECT_EQ (host.of ("lowBoost2"), "");
}

// While a drag waits for its rebind, its bubble shows the side of the parameter it moves.
TEST_F (PanelControls, TheBubbleOfADragWaitingForItsRebindNamesTheSideItMoves)
{
    processor.editSide.store (0);
    param ("chan").setValueNotifyingHost (param ("chan").convertTo0to1 (1.0f)); // L/R
    panel->animate (1.0);
    preset ("lowBoost", 0.25f);
    preset ("lowBoost2", 0.75f);

    auto& knob = control ("low_boost");
    mousePress (knob);
    mouseDragBy (knob, -20.0f);
    // The bubble puts the side letter and two spaces in front of the parameter's text.
    const auto left = "L  " + param ("lowBoost").getCurrentValueAsText();
    EXPECT_EQ (panel->bubbleText (knob), left);

    processor.editSide.store (1);
    panel->bindEditedSide();
    ASSERT_EQ (knob.parameter->getParameterID(), "lowBoost") << "the drag keeps its parameter";
    // After the side changes mid-drag, the bubble still shows L and the value the drag is moving.
    EXPECT_EQ (panel->bubbleText (knob), left);

    mouseRelease (knob);
    // With hover set after the release, the bubble is worked out for the new binding, and shows R
    // with lowBoost2's value.
    knob.hover = true;
    EXPECT_EQ (panel->bubbleText (knob), "R  " + param ("lowBoost2").getCurrentValueAsText());
}

TEST_F (PanelControls, DestroyingThePanelMidDragEndsTheOpenGesture)
{
    struct Case
    {
        const char* part;
        const char* id;
        bool rebindFirst;
    };
    const Case cases[] {
        { "drive", "drive", false },
        { "autogain", "autogain", false },
        { "os2", "os", false },
        { "low_boost", "lowBoost", true }, // the gesture's own parameter, not the pending one
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.part);
        // Each case builds a fresh panel, because the case before it destroyed its panel.
        panel = std::make_unique<kelvra::ui::OstrelPanel> (processor, nullptr);
        processor.editSide.store (0);
        preset ("chan", 0.0f);
        panel->animate (1.0);
        host.clear();

        auto& target = control (c.part);
        mousePress (target);
        // 10 units move the drive knob. For keys the gesture was already opened by the press.
        mouseDragBy (target, -10.0f);
        if (c.rebindFirst)
        {
            processor.editSide.store (1);
            param ("chan").setValueNotifyingHost (param ("chan").convertTo0to1 (1.0f));
            panel->animate (1.1);
            // The rebind is only pending, so the open gesture still belongs to lowBoost.
            ASSERT_EQ (target.parameter->getParameterID(), "lowBoost");
        }
        // Destroying the panel must end the open gesture.
        panel.reset();

        EXPECT_TRUE (host.allGesturesClosed());
        // Exactly one begin and one end for the gesture's own id, even with a rebind pending.
        EXPECT_EQ (host.count (juce::String ("begin ") + c.id), 1);
        EXPECT_EQ (host.count (juce::String ("end ") + c.id), 1);
        EXPECT_EQ (host.of ("lowBoost2"), "");
    }
}

//==============================================================================
TEST_F (PanelControls, TypedValuesThatAreNoNumberAreRefused)
{
    struct Case
    {
        const char* id;
        const char* text;
        bool accepted;
        float expected;
    };
    // lowBoost and drive run 0..10, output -12..12 dB, lowFreq picks one of five labels.
    const Case cases[] {
        { "lowBoost", "nan", false, 0.2f },   { "lowBoost", "NaN", false, 0.2f },
        { "lowBoost", "-nan", false, 0.2f },  { "lowBoost", "inf", false, 0.2f },
        { "lowBoost", "-inf", false, 0.2f },  { "lowBoost", "Infinity", false, 0.2f },
        { "lowBoost", "1e999", false, 0.2f }, { "lowBoost", "-1e999", false, 0.2f },
        { "output", " inf dB", false, 0.2f }, { "lowBoost", "", false, 0.2f },
        { "lowBoost", "  \t ", false, 0.2f }, { "noSuchId", "5", false, 0.2f },
        { "lowBoost", "5", true, 0.5f },      { "lowBoost", " 7.5 ", true, 0.75f },
        { "lowBoost", "25", true, 1.0f },     { "lowBoost", "-3", true, 0.0f },
        { "lowBoost", "1e30", true, 1.0f },   { "output", "+3 dB", true, 0.625f },
        { "lowFreq", "100 Hz", true, 0.75f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " \"" + c.text + "\"");
        // noSuchId is refused; its check looks at lowBoost, which must stay unchanged.
        const auto id = juce::String (c.id) == "noSuchId" ? juce::String ("lowBoost") : juce::String (c.id);
        preset (id, 0.2f);
        const auto before = param (id).getValue();
        // From the cases: "5" gives 0.5 on the 0..10 range; "25" and "1e30" clamp to 1.0, while
        // "1e999" is refused like inf. For output, "+3 dB" gives (3 + 12) / 24 = 0.625. "100 Hz"
        // is the fourth of five labels, 3/4 = 0.75.
        EXPECT_EQ (panel->setValueFromText (c.id, c.text), c.accepted);
        // Accepted text is sent as one whole gesture; refused text sends nothing at all.
        EXPECT_EQ (host.of (id), c.accepted ? "begin set end" : "");
        // Whatever the text, the stored value stays finite.
        EXPECT_TRUE (std::isfinite (param (id).getValue()));
        EXPECT_NEAR (param (id).getValue(), c.accepted ? c.expected : before, kTolerance);
    }
}

TEST_F (PanelControls, TheValueEditorSitsOverItsControlAndCommitsOnReturn)
{
    auto& knob = control ("drive");
    preset ("drive", 0.30f);
    panel->showValueEditor ("drive");
    auto* editor = panel->getValueEditor();
    ASSERT_NE (editor, nullptr);
    const auto b = knob.getBounds();
    // An 80 by 22 box centred on the knob: it spans 40 units either side of the centre column and
    // 11 above and below the centre row.
    EXPECT_EQ (editor->getBounds(),
               juce::Rectangle<int> (b.getX() + b.getWidth() / 2 - 40, b.getY() + b.getHeight() / 2 - 11, 80, 22));
    // The editor opens with the parameter's own display text, and opening it sends nothing.
    EXPECT_EQ (editor->getText(), param ("drive").getCurrentValueAsText());
    EXPECT_EQ (editor->getParentComponent(), panel.get());
    EXPECT_TRUE (host.events.isEmpty());

    // A second editor replaces the first.
    panel->showValueEditor ("output");
    ASSERT_NE (panel->getValueEditor(), nullptr);
    EXPECT_EQ (panel->getValueEditor()->getText(), param ("output").getCurrentValueAsText());

    panel->showValueEditor ("noSuchId");
    // An unknown id neither closes the open editor nor replaces it.
    EXPECT_NE (panel->getValueEditor(), nullptr) << "an unknown id leaves the open editor alone";

    struct Case
    {
        const char* name;
        const char* text;
        juce::KeyPress key;
        float expected;
        const char* trace;
    };
    // Return sends the typed value as a gesture, even when it equals the current one. Escape and
    // every refused text close the editor without sending.
    const Case cases[] {
        { "Return commits", "7.5", juce::KeyPress (juce::KeyPress::returnKey), 0.75f, "begin set end" },
        { "Return on the same value still sends", "3.0", juce::KeyPress (juce::KeyPress::returnKey), 0.30f,
          "begin set end" },
        { "Escape closes without committing", "9", juce::KeyPress (juce::KeyPress::escapeKey), 0.30f, "" },
        { "Return on nan", "nan", juce::KeyPress (juce::KeyPress::returnKey), 0.30f, "" },
        { "Return on inf", "-inf", juce::KeyPress (juce::KeyPress::returnKey), 0.30f, "" },
        { "Return on 1e999", "1e999", juce::KeyPress (juce::KeyPress::returnKey), 0.30f, "" },
        { "Return on nothing", " ", juce::KeyPress (juce::KeyPress::returnKey), 0.30f, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        preset ("drive", 0.30f);
        mousePress (knob, kLeft | kCtrl);
        ASSERT_NE (panel->getValueEditor(), nullptr);
        // Drive at normalised 0.30 shows as "3.0".
        EXPECT_EQ (panel->getValueEditor()->getText(), "3.0");
        // false sets the text without sending a change notification.
        panel->getValueEditor()->setText (c.text, false);
        panel->getValueEditor()->keyPressed (c.key);
        // The editor closes through a posted message, so it is only gone after the pump.
        runPostedMessages();
        EXPECT_EQ (panel->getValueEditor(), nullptr) << "closed";
        EXPECT_NEAR (param ("drive").getValue(), c.expected, kTolerance);
        EXPECT_EQ (host.of ("drive"), c.trace);
        EXPECT_TRUE (host.allGesturesClosed());
    }
}

TEST_F (PanelControls, TheValueEditorOfASetBKnobWritesSetB)
{
    bindBandKnobsToSetB();
    preset ("lowBoost", 0.1f);
    preset ("lowBoost2", 0.2f);
    mousePress (control ("low_boost"), kLeft | kCtrl);
    auto* editor = panel->getValueEditor();
    ASSERT_NE (editor, nullptr);
    // With the knobs on set B, the editor shows lowBoost2's 0.2 as "2.0".
    EXPECT_EQ (editor->getText(), "2.0");
    editor->setText ("6", false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runPostedMessages();
    // "6" writes 0.6 to lowBoost2 only; lowBoost keeps 0.1 and hears nothing.
    EXPECT_NEAR (param ("lowBoost2").getValue(), 0.6f, kTolerance);
    EXPECT_NEAR (param ("lowBoost").getValue(), 0.1f, kTolerance);
    EXPECT_EQ (host.of ("lowBoost"), "");
}

TEST_F (PanelControls, RebindingTheBandKnobsClosesTheValueEditor)
{
    panel->showValueEditor ("lowBoost");
    ASSERT_NE (panel->getValueEditor(), nullptr);
    // Choosing another channel key rebinds the band knobs, and that closes lowBoost's editor.
    panel->selectChannelKey (2);
    EXPECT_EQ (panel->getValueEditor(), nullptr);

    // A rebinding that changes nothing leaves it open.
    panel->showValueEditor ("lowBoost2");
    ASSERT_NE (panel->getValueEditor(), nullptr);
    // With the side and mode unchanged, the rebind and the tick leave the editor open.
    panel->bindEditedSide();
    panel->animate (2.0);
    EXPECT_NE (panel->getValueEditor(), nullptr);

    // A closing message closes only the editor it was posted for, not one opened since.
    panel->getValueEditor()->onEscapeKey();
    // The escape has only posted its close. Opening drive's editor before that message runs
    // replaces the old editor.
    panel->showValueEditor ("drive");
    auto* newer = panel->getValueEditor();
    runPostedMessages();
    // The pending close was for the replaced editor, so the newer one survives it.
    EXPECT_EQ (panel->getValueEditor(), newer);
    ASSERT_NE (newer, nullptr);

    // A closing message that arrives after the panel has gone does nothing.
    panel->getValueEditor()->onEscapeKey();
    // The panel is destroyed with a close still posted; pumping afterwards must run that message
    // without a panel to act on.
    panel.reset();
    runPostedMessages();
}
} // namespace
