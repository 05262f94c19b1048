#pragma once

#include "panel/OstrelPanel.h"
#include "processor/OstrelProcessor.h"
#include "style/HelpTexts.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

#include <map>

namespace ostrel::test
{
// What the host hears from the parameters: gesture begins and ends and value notifications, per
// parameter id, in order.
class HostLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostLog (juce::AudioProcessor& p)
        : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~HostLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    // "begin lowBoost", "set lowBoost", "end lowBoost", ...
    juce::StringArray events;
    std::map<juce::String, int> openGestures;

    int count (const juce::String& event) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == event ? 1 : 0;
        return n;
    }

    void clear() { events.clear(); }

    // The kinds of event one parameter saw, in order: "begin set set end".
    juce::String of (const juce::String& id) const
    {
        juce::StringArray kinds;
        for (const auto& e : events)
            if (e.fromFirstOccurrenceOf (" ", false, false) == id)
                kinds.add (e.upToFirstOccurrenceOf (" ", false, false));
        return kinds.joinIntoString (" ");
    }

    bool allGesturesClosed() const
    {
        for (const auto& [id, open] : openGestures)
            if (open != 0)
                return false;
        return true;
    }

private:
    static juce::String idOf (juce::AudioProcessorParameter& p)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&p))
            return withId->getParameterID();
        return {};
    }

    juce::AudioProcessorParameter* byIndex (int index) const { return processor.getParameters()[index]; }

    void parameterValueChanged (int index, float) override { events.add ("set " + idOf (*byIndex (index))); }

    void parameterGestureChanged (int index, bool starting) override
    {
        const auto id = idOf (*byIndex (index));
        events.add ((starting ? "begin " : "end ") + id);
        openGestures[id] += starting ? 1 : -1;
    }

    juce::AudioProcessor& processor;
};

// A press, a drag and a release at the centre of a component; the drag ends dy units below the
// press (negative dy is up).
inline void mousePress (juce::Component& target, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                        int clicks = 1)
{
    const auto centre = target.getLocalBounds().toFloat().getCentre();
    target.mouseDown (mouseEventOn (target, centre, mods, centre, clicks));
}

inline void mouseDragBy (juce::Component& target, float dy,
                         juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto centre = target.getLocalBounds().toFloat().getCentre();
    target.mouseDrag (mouseEventOn (target, centre.translated (0.0f, dy), mods, centre));
}

inline void mouseRelease (juce::Component& target, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto centre = target.getLocalBounds().toFloat().getCentre();
    target.mouseUp (mouseEventOn (target, centre, mods, centre));
}

// A processor with its front panel, the panel's tooltips as the editor gives them.
struct PanelFixture : ::testing::Test
{
    OstrelProcessor processor;
    std::unique_ptr<kelvra::ui::OstrelPanel> panel = std::make_unique<kelvra::ui::OstrelPanel> (
        processor, [] (const juce::String& id) { return kelvra::ui::helpText (id); });

    // The editor gives the panel its design size.
    PanelFixture() { panel->setSize (kelvra::ui::OstrelPanel::kWidth, kelvra::ui::OstrelPanel::kHeight); }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The control made for that layout part.
    kelvra::ui::OstrelPanel::Control& control (const juce::String& partName)
    {
        for (const auto& c : panel->getControls())
            if (c->partName == partName)
                return *c;
        ADD_FAILURE() << "no control for " << partName;
        return *panel->getControls().front();
    }
};
} // namespace ostrel::test
