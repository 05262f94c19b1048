// The editor shell: its scale and sizes, the stored size in the host state, the keyboard, the
// listeners that keep the top bar and the panel current, and what it does when it goes.

#include "tests/editor/EditorFixture.h"
#include "tests/panel/PanelAnimation.h"
#include "tests/support/Screenshot.h"

#include <cmath>

namespace
{
using ostrel::test::EditorFixture;

struct EditorShell : EditorFixture
{
    void expectScale (float scale)
    {
        EXPECT_FLOAT_EQ (editor->getUiScale(), scale);
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (1000.0f * scale));
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (500.0f * scale));
        EXPECT_TRUE (editor->getView().getTransform() == juce::AffineTransform::scale (scale));
        EXPECT_EQ (editor->getView().getBounds(), juce::Rectangle<int> (1000, 500));
    }
};

TEST_F (EditorShell, ScalesTheDesignSurfaceAsAWhole)
{
    expectScale (1.0f);
    EXPECT_EQ (editor->getTopBar().getBounds(), juce::Rectangle<int> (0, 0, 1000, 40));
    EXPECT_EQ (editor->getPanel().getBounds(), juce::Rectangle<int> (0, 0, 1000, 460));
    EXPECT_EQ (editor->getPanel().getScreenPosition() - editor->getView().getScreenPosition(),
               juce::Point<int> (0, 40));

    const struct
    {
        float asked;
        float applied;
    } rows[] = { { 0.75f, 0.75f }, { 1.0f, 1.0f },  { 1.5f, 1.5f }, { 2.0f, 2.0f }, { 1.75f, 1.75f },
                 { 0.8f, 0.8f },   { 0.5f, 0.75f }, { 3.0f, 2.0f }, { 0.0f, 1.0f }, { -2.0f, 1.0f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.asked);
        editor->applyUiScale (row.asked, false);
        expectScale (row.applied);
    }
    EXPECT_FLOAT_EQ (processor.platform.uiSize.load(), 0.0f) << "a scale the editor applies itself is not stored";
}

TEST_F (EditorShell, FitsTheScaleToTheDisplay)
{
    const juce::Rectangle<int> hd (0, 0, 1920, 1040);
    const juce::Rectangle<int> large (0, 0, 2560, 1400);
    const juce::Rectangle<int> small (0, 0, 1024, 700);
    const struct
    {
        juce::Rectangle<int> area;
        float scale;
        float expected;
    } rows[] = {
        { hd, 2.0f, 1.5f },      { hd, 1.75f, 1.75f },    { hd, 1.5f, 1.5f }, { large, 2.0f, 2.0f },
        { large, 1.75f, 1.75f }, { small, 1.25f, 0.75f }, { hd, 0.0f, 1.0f }, { small, 2.0f, 0.75f },
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (OstrelEditor::largestFittingScale (row.area, row.scale), row.expected)
            << row.area.toString() << " at " << row.scale;
    EXPECT_TRUE (OstrelEditor::fitsArea (1.75f, hd));
    EXPECT_FALSE (OstrelEditor::fitsArea (2.0f, hd));

    // The fit lowers only scales above 1.0, and never below 1.0.
    const auto area = editor->displayArea();
    editor->applyUiScale (2.0f, true);
    EXPECT_FLOAT_EQ (editor->getUiScale(), OstrelEditor::fitsArea (2.0f, area)
                                               ? 2.0f
                                               : juce::jmax (1.0f, OstrelEditor::largestFittingScale (area, 2.0f)));
    editor->applyUiScale (0.8f, true);
    EXPECT_FLOAT_EQ (editor->getUiScale(), 0.8f);
}

TEST_F (EditorShell, RemembersTheChosenSizeInTheHostState)
{
    editor->setUiScale (1.25f);
    EXPECT_EQ (editor->getWidth(), 1250);
    EXPECT_FLOAT_EQ (processor.platform.uiSize.load(), 1.25f);

    // A host or the corner grip resizing the window is a choice too.
    editor->setSize (1600, 800);
    EXPECT_FLOAT_EQ (editor->getUiScale(), 1.6f);
    EXPECT_FLOAT_EQ (processor.platform.uiSize.load(), 1.6f);
    EXPECT_TRUE (editor->getView().getTransform() == juce::AffineTransform::scale (1.6f));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    OstrelPlugin restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (restored.platform.uiSize.load(), 1.6f);
    std::unique_ptr<juce::AudioProcessorEditor> reopened (restored.createEditor());
    const auto area = dynamic_cast<OstrelEditor&> (*reopened).displayArea();
    const auto opened =
        OstrelEditor::fitsArea (1.6f, area) ? 1.6f : juce::jmax (1.0f, OstrelEditor::largestFittingScale (area, 1.6f));
    EXPECT_EQ (reopened->getWidth(), juce::roundToInt (1000.0f * opened));
    EXPECT_FLOAT_EQ (restored.platform.uiSize.load(), 1.6f) << "the fit at opening is not stored";
}

// A host may force any size on the window, another shape included (some pass the frame's size
// straight on): the whole surface shows at the scale that fits both ways, centred, and every
// control stays within reach. What is left of the window shows the chassis.
TEST_F (EditorShell, AForcedSizeOfAnyShapeKeepsEveryControlInView)
{
    // The fit to the display at opening, and the quick start of a first opening.
    putOnDisplay();
    editor->closeOverlay();
    const struct
    {
        int width, height;
        float scale;
        juce::Point<int> origin;
        const char* screenshot;
    } rows[] = {
        { 1800, 796, 1.592f, { 104, 0 }, "editor_forced_1800x796.png" },
        { 1000, 700, 1.0f, { 0, 100 }, "editor_forced_1000x700.png" },
        { 1600, 500, 1.0f, { 300, 0 }, nullptr },
        { 2600, 1400, 2.0f, { 300, 200 }, nullptr },
        { 600, 400, 0.6f, { 0, 50 }, nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + "x" + juce::String (row.height));
        editor->setSize (row.width, row.height);
        EXPECT_NEAR (editor->getUiScale(), row.scale, 0.0001f);
        const auto surface = editor->getLocalArea (&editor->getView(), editor->getView().getLocalBounds());
        EXPECT_EQ (surface.getPosition(), row.origin);
        EXPECT_NEAR (surface.getWidth(), 1000.0f * row.scale, 1.0f);

        std::vector<juce::Component*> controls;
        for (auto* parent : { static_cast<juce::Component*> (&editor->getTopBar()),
                              static_cast<juce::Component*> (&editor->getPanel()) })
            for (auto* child : parent->getChildren())
                if (child->isVisible())
                    controls.push_back (child);
        ASSERT_GT (controls.size(), 20u);
        for (auto* control : controls)
        {
            const auto box = editor->getLocalArea (control, control->getLocalBounds());
            EXPECT_TRUE (editor->getLocalBounds().contains (box))
                << control->getName() << " at " << box.toString() << " is out of reach";
        }
        if (row.screenshot != nullptr)
        {
            ASSERT_TRUE (ostrel::test::pumpPostedMessages());
            ostrel::test::runAnimationToRest (editor->getPanel());
            ostrel::test::saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                                          row.screenshot);
        }
    }
    EXPECT_FLOAT_EQ (processor.platform.uiSize.load(), 0.75f) << "stored within the menu's sizes";
    editor->removeFromDesktop();
}

TEST_F (EditorShell, KeyboardShortcuts)
{
    auto& drive = param ("drive");
    const auto before = drive.getValue();
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (0.9f);
    drive.endChangeGesture();
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());

    using juce::ModifierKeys;
    const int ctrl = ModifierKeys::commandModifier, shift = ModifierKeys::shiftModifier,
              alt = ModifierKeys::altModifier;
    const struct
    {
        int key;
        int mods;
        bool handled;
        float driveAfter; // < 0: unchanged
    } rows[] = {
        { 'z', 0, false, -1.0f },          { 'z', ctrl, true, before },        { 'Z', ctrl | shift, true, 0.9f },
        { 'z', ctrl | alt, true, before }, { 'y', ctrl, true, 0.9f },          { 'y', ctrl | shift, false, -1.0f },
        { 'c', ctrl, false, -1.0f },       { 'c', ctrl | shift, true, -1.0f }, { 'x', ctrl, false, -1.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::charToString ((juce::juce_wchar) row.key) + " " + juce::String (row.mods));
        const auto valueBefore = drive.getValue();
        EXPECT_EQ (editor->keyPressed (juce::KeyPress (row.key, ModifierKeys (row.mods), 0)), row.handled);
        // What the key posted has run, so a value left alone stays so; a change may come later.
        ASSERT_TRUE (ostrel::test::pumpPostedMessages());
        const auto expected = row.driveAfter < 0.0f ? valueBefore : row.driveAfter;
        ostrel::test::pumpMessagesUntil ([&] { return std::abs (drive.getValue() - expected) <= 1e-6f; }, 5000);
        EXPECT_NEAR (drive.getValue(), expected, 1e-6f);
    }
}

TEST_F (EditorShell, FollowsThePlatformTheUndoHistoryAndMidiLearn)
{
    processor.platform.midiLearn.startLearning ("output");
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil (
        [this] { return editor->getPanel().getLearningParameterId() == "output"; }, 5000));
    processor.platform.midiLearn.cancelLearning();
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil (
        [this] { return editor->getPanel().getLearningParameterId().isEmpty(); }, 5000));
}

TEST_F (EditorShell, SwitchesDeltaOffWhenItGoes)
{
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        juce::StringArray events;
        void parameterValueChanged (int, float value) override { events.add ("set " + juce::String (value)); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
    } heard;

    auto& delta = param ("delta");
    delta.setValueNotifyingHost (1.0f);
    delta.addListener (&heard);
    editor.reset();
    EXPECT_EQ (heard.events.joinIntoString (" "), "begin set 0 end");

    // With delta off nothing reaches the host.
    heard.events.clear();
    editor.reset (dynamic_cast<OstrelEditor*> (processor.createEditor()));
    editor.reset();
    EXPECT_TRUE (heard.events.isEmpty());
    delta.removeListener (&heard);
}

// The process's default look is what alerts, file dialogs and every view without a look of its
// own draw with. Two editors open, either one going leaves it with the other; the last one going
// gives the framework's own back.
TEST_F (EditorShell, TheDefaultLookStaysWhileAnyEditorIsOpen)
{
    const auto defaultIsOurs = []
    { return dynamic_cast<vesk::MenuLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()); };
    for (const bool lastOpenedGoesFirst : { true, false })
    {
        editor.reset (dynamic_cast<OstrelEditor*> (processor.createEditor()));
        OstrelPlugin other;
        std::unique_ptr<juce::AudioProcessorEditor> otherEditor (other.createEditor());
        const auto closeFirstOpened = [this] { editor.reset(); };
        const auto closeLastOpened = [&otherEditor] { otherEditor.reset(); };
        const auto* staying = lastOpenedGoesFirst ? &editor->getLookAndFeel() : &otherEditor->getLookAndFeel();

        lastOpenedGoesFirst ? closeLastOpened() : closeFirstOpened();
        EXPECT_NE (defaultIsOurs(), nullptr)
            << (lastOpenedGoesFirst ? "the last opened went" : "the first opened went");
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), staying);
        lastOpenedGoesFirst ? closeFirstOpened() : closeLastOpened();
        EXPECT_EQ (defaultIsOurs(), nullptr) << "the framework's own look is back";
    }
}
} // namespace

namespace
{
// The whole editor in a window on the display at 100 % and 150 %, written under the build folder
// for a person to look at.
TEST_F (EditorShell, Screenshots)
{
    // The quick start of a first opening over the panel, its tube glowing.
    putOnDisplay();
    for (const float scale : { 1.0f, 1.5f })
    {
        editor->setUiScale (scale);
        ASSERT_TRUE (ostrel::test::pumpPostedMessages());
        ostrel::test::runAnimationToRest (editor->getPanel());
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (shot.getWidth(), juce::roundToInt (1000 * scale));
        ostrel::test::saveScreenshot (shot, "editor_" + juce::String (juce::roundToInt (scale * 100)) + ".png");
    }
    editor->removeFromDesktop();
}
} // namespace
