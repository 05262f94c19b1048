// The channel keys, which set of band parameters the panel's knobs edit, and the copy, swap and
// reset operations between the two sets.

#include "tests/panel/PanelFixture.h"

#include <cmath>
#include <functional>

namespace
{
using ostrel::test::HostLog;
using ostrel::test::mousePress;
using ostrel::test::mouseRelease;

// Normalised values lie in 0 to 1, so 1e-6 is far below any step these tests make and only absorbs
// float rounding.
constexpr float kKeyTolerance = 1.0e-6f;
// The values stored in processor.editSide; ExactlyOneKeyIsLitInEveryState also stores values
// outside 0 and 1 and expects the panel to clamp them.
constexpr int kFirstSide = 0;
constexpr int kSecondSide = 1;

// Adds a host log of begin, set and end events per parameter and a clock for driving the panel's
// animation on top of PanelFixture's processor and panel.
struct ChannelKeys : ostrel::test::PanelFixture
{
    HostLog host { processor };
    // Each tick adds 0.016, so every animate call sees a later time than the one before.
    double clock = 1.0;

    // Every parameter at its default, STEREO, the given stored side, the knobs bound again.
    void start (int storedSide = kFirstSide)
    {
        // Going through setValueNotifyingHost puts chan back to its default too, so every run
        // starts from the same mode whatever the last case left.
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        processor.editSide.store (storedSide);
        // The knobs rebind only when the panel animates (HostChangesRebindTheKnobsWithinOneTick
        // checks this), so the stored side takes effect here.
        tick();
        // Drops the events of the reset so a test's log shows only its own actions.
        host.clear();
    }

    void tick()
    {
        clock += 0.016;
        panel->animate (clock);
    }

    // Clears the log afterwards, so a setup edit never counts as an event of the action under
    // test.
    void set (const juce::String& id, float normalised)
    {
        param (id).setValueNotifyingHost (normalised);
        host.clear();
    }

    // A full click on the key control "chan0" to "chan4"; the panel acts on the press and release
    // pair, not on a drag.
    void press (int key)
    {
        auto& c = control ("chan" + juce::String (key));
        mousePress (c);
        mouseRelease (c);
    }

    // The host moving "chan" to a mode.
    void automateChannelMode (int mode)
    {
        // Converts the plain mode through the parameter's own range, e.g. mode 2 becomes
        // convertTo0to1(2.0f), as a host writing the normalised value would.
        param ("chan").setValueNotifyingHost (param ("chan").convertTo0to1 ((float) mode));
    }

    // Reads the plain value, so the result is the mode number 0, 1 or 2 rather than a normalised
    // fraction.
    int chanPlainValue() { return juce::roundToInt (processor.apvts.getRawParameterValue ("chan")->load()); }

    // 0 when every band knob edits its set-A parameter, 1 when every one edits its set-B twin,
    // -1 for a mix. The other knobs never move.
    int boundSet()
    {
        int onA = 0;
        int onB = 0;
        for (size_t i = 0; i < kelvra::bandParamIdsA.size(); ++i)
        {
            // Each band knob keeps its set-A id as its paramId while its parameter pointer moves
            // between the twins, so a knob missing or renamed makes the result -1.
            const auto* c = panel->findControl (kelvra::bandParamIdsA[i]);
            if (c == nullptr || c->paramId != kelvra::bandParamIdsA[i])
                return -1;
            // The parameter the knob actually drives; A and B arrays are compared index by index,
            // so index i must name twins.
            const auto bound = c->parameter->getParameterID();
            onA += bound == kelvra::bandParamIdsA[i] ? 1 : 0;
            onB += bound == kelvra::bandParamIdsB[i] ? 1 : 0;
        }
        // drive and output have no twin and must stay bound to themselves in every mode and side.
        EXPECT_EQ (control ("drive").parameter->getParameterID(), "drive");
        EXPECT_EQ (control ("output").parameter->getParameterID(), "output");
        const int all = (int) kelvra::bandParamIdsA.size();
        // With every knob on its set-B twin onB equals all and the result is 1; any split gives
        // -1.
        return onA == all ? 0 : (onB == all ? 1 : -1);
    }

    // The one lit channel key, as both the panel and the key controls tell it; -1 unless exactly
    // one is lit.
    int litKey()
    {
        int lit = -1;
        int count = 0;
        // Five keys: 0 STEREO, 1 and 2 the L/R sides, 3 and 4 the M/S sides.
        for (int key = 0; key < 5; ++key)
        {
            const bool isLit = panel->isChannelKeyLit (key);
            // The panel's state and each key control's lit look are checked to agree key by key,
            // not just counted.
            EXPECT_EQ (control ("chan" + juce::String (key)).isLit(), isLit) << "key " << key;
            if (isLit)
            {
                lit = key;
                ++count;
            }
        }
        return count == 1 ? lit : -1;
    }

    // Values come back in the order of ids, so two calls on twin arrays can be compared element by
    // element.
    std::vector<float> values (const std::array<const char*, kelvra::kNumBandParams>& ids)
    {
        std::vector<float> v;
        for (const auto* id : ids)
            v.push_back (param (id).getValue());
        return v;
    }
};

// A legal normalised value at that fraction of the parameter's plain range.
float legalValue (juce::RangedAudioParameter& p, float fraction)
{
    // convertTo0to1 snaps the plain value to the range's legal values first, so stepped and choice
    // parameters still get a reachable value; e.g. a range of 20 to 200 at fraction 0.5 gives
    // plain 110.
    const auto& range = p.getNormalisableRange();
    return p.convertTo0to1 (range.start + fraction * (range.end - range.start));
}

// Odd keys pick the first side and even keys the second; each case starts on the opposite stored
// side so the press must change it, except STEREO, which leaves it.
TEST_F (ChannelKeys, EachKeyFromStereo)
{
    struct Case
    {
        int key;
        int storedSideBefore;
        int chan;
        int storedSideAfter;
        int knobsOn; // 0 set A, 1 set B
        bool copiesSetA;
        const char* letters; // first and second side
    };
    const Case cases[] {
        { 0, kSecondSide, 0, kSecondSide, 0, false, "" }, { 1, kSecondSide, 1, kFirstSide, 0, true, "LR" },
        { 2, kFirstSide, 1, kSecondSide, 1, true, "LR" }, { 3, kSecondSide, 2, kFirstSide, 0, true, "MS" },
        { 4, kFirstSide, 2, kSecondSide, 1, true, "MS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("key " + juce::String (c.key));
        start (c.storedSideBefore);
        // Set A edited, set B untouched.
        set ("lowFreq", 1.0f);
        // Exactly three set-A parameters leave their defaults, so a copy writes exactly three
        // set-B twins, the order expected below.
        set ("lowBoost", 0.6f);
        set ("dip", 0.3f);

        press (c.key);

        EXPECT_EQ (chanPlainValue(), c.chan);
        EXPECT_EQ (panel->channelMode(), c.chan);
        EXPECT_EQ (processor.editSide.load(), c.storedSideAfter);
        EXPECT_EQ (boundSet(), c.knobsOn);
        EXPECT_EQ (litKey(), c.key);
        // STEREO has no sides and gives empty letters; L/R and M/S give the pairs LR and MS.
        EXPECT_EQ (panel->sideLetter (false) + panel->sideLetter (true), c.letters);

        // Only the set-B parameters that differ from set A are written, each in its own gesture,
        // before the mode changes.
        const juce::String expected =
            c.copiesSetA ? "begin lowFreq2,set lowFreq2,end lowFreq2,begin lowBoost2,set lowBoost2,end lowBoost2,"
                           "begin dip2,set dip2,end dip2,begin chan,set chan,end chan"
                         : "";
        EXPECT_EQ (host.events.joinIntoString (","), expected);
        // After a copy every set-B value matches set A, including those left at equal defaults and
        // never written.
        EXPECT_EQ (values (kelvra::bandParamIdsB) == values (kelvra::bandParamIdsA), c.copiesSetA);
        EXPECT_NEAR (param ("lowBoost").getValue(), 0.6f, kKeyTolerance) << "set A is the source";
    }
}

// From L/R on the first side, key 2 stays in L/R, so chan and the parameters must not move; only
// the stored side and the binding change.
TEST_F (ChannelKeys, AKeyOfTheModeInUseOnlyChangesTheSide)
{
    start();
    press (1);
    // Makes set A differ from set B again, so any repeated copy on the next press would show as
    // lowBoost2 events.
    set ("lowBoost", 0.9f);
    host.clear();

    press (2);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    EXPECT_EQ (chanPlainValue(), 1);
    EXPECT_EQ (processor.editSide.load(), kSecondSide);
    EXPECT_EQ (boundSet(), 1);
    EXPECT_EQ (litKey(), 2);
    // The low boost knob keeps its set-A name but now drives the set-B twin.
    EXPECT_EQ (control ("low_boost").parameter->getParameterID(), "lowBoost2");

    // Pressing the lit key again changes nothing.
    press (2);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    EXPECT_EQ (boundSet(), 1);

    press (1);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    EXPECT_EQ (processor.editSide.load(), kFirstSide);
    EXPECT_EQ (boundSet(), 0);
    EXPECT_EQ (litKey(), 1);
}

TEST_F (ChannelKeys, StereoKeepsTheStoredSideAndTheNextDualKeySetsItAgain)
{
    start();
    // Pressing key 2 next copies this onto lowBoost2 and stores the second side.
    set ("lowBoost", 0.6f);
    press (2);
    host.clear();

    press (0);
    EXPECT_EQ (chanPlainValue(), 0);
    EXPECT_EQ (processor.editSide.load(), kSecondSide) << "STEREO leaves the stored side alone";
    // In STEREO the edited side reads as the first even though the stored side is still the
    // second.
    EXPECT_EQ (panel->editedSide(), kFirstSide);
    EXPECT_EQ (boundSet(), 0);
    EXPECT_EQ (litKey(), 0);
    EXPECT_EQ (host.events.joinIntoString (","), "begin chan,set chan,end chan");

    // Set B now holds the earlier copy, so leaving STEREO again copies nothing.
    set ("lowBoost", 0.9f);
    press (3);
    EXPECT_EQ (chanPlainValue(), 2);
    EXPECT_EQ (processor.editSide.load(), kFirstSide);
    EXPECT_EQ (boundSet(), 0);
    EXPECT_EQ (litKey(), 3);
    EXPECT_EQ (host.events.joinIntoString (","), "begin chan,set chan,end chan");
    // lowBoost2 keeps the earlier copy's 0.6, not set A's new 0.9.
    EXPECT_NEAR (param ("lowBoost2").getValue(), 0.6f, kKeyTolerance);
}

TEST_F (ChannelKeys, LeavingStereoCopiesOnlyOntoAnUntouchedSetB)
{
    struct Case
    {
        const char* name;
        std::function<void (ChannelKeys&)> before;
        int key;
        bool copies;
    };
    const Case cases[] {
        { "set B untouched", [] (ChannelKeys&) {}, 3, true },
        { "one set-B parameter edited", [] (ChannelKeys& f) { f.set ("air2", 0.5f); }, 3, false },
        { "a set-B choice edited", [] (ChannelKeys& f) { f.set ("highAttSel2", 0.0f); }, 1, false },
        { "from L/R, set B untouched", [] (ChannelKeys& f) { f.automateChannelMode (1); }, 3, false },
        { "from M/S, set B untouched", [] (ChannelKeys& f) { f.automateChannelMode (2); }, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        start();
        // Two set-A edits, so a copy writes exactly two set-B parameters, which the count below
        // checks.
        set ("lowBoost", 0.6f);
        set ("hmFreq", 1.0f);
        c.before (*this);
        // Lets any host mode change from the case's setup rebind before set B is snapshot and the
        // log cleared.
        tick();
        const auto setBBefore = values (kelvra::bandParamIdsB);
        host.clear();

        press (c.key);

        // Counts set-B parameters with any event at all, not events, so a copy gives 2 and no copy
        // gives 0.
        int setBEvents = 0;
        for (const auto* id : kelvra::bandParamIdsB)
            setBEvents += host.of (id).isNotEmpty() ? 1 : 0;
        EXPECT_EQ (setBEvents, c.copies ? 2 : 0);
        if (c.copies)
            EXPECT_EQ (values (kelvra::bandParamIdsB), values (kelvra::bandParamIdsA));
        else
            EXPECT_EQ (values (kelvra::bandParamIdsB), setBBefore);
        EXPECT_TRUE (host.allGesturesClosed());
    }
}

TEST_F (ChannelKeys, ExactlyOneKeyIsLitInEveryState)
{
    // Stored sides -1, 2 and 7 are out of range; no tick is made, so the edited side and lit key
    // must follow the mode and stored side at once, unlike the knob binding.
    for (int mode = 0; mode < 3; ++mode)
        for (const int storedSide : { -1, 0, 1, 2, 7 })
        {
            SCOPED_TRACE ("chan " + juce::String (mode) + ", stored side " + juce::String (storedSide));
            automateChannelMode (mode);
            processor.editSide.store (storedSide);
            const int side = mode == 0 ? 0 : juce::jlimit (0, 1, storedSide);
            EXPECT_EQ (panel->editedSide(), side);
            // E.g. mode 2 with stored side 7 clamps to side 1 and lights key 3 + 1 = 4.
            EXPECT_EQ (litKey(), mode == 0 ? 0 : (mode == 1 ? 1 : 3) + side);
        }
}

TEST_F (ChannelKeys, HostChangesRebindTheKnobsWithinOneTick)
{
    start (kSecondSide);
    // Set B differs from its defaults before the mode change; the test later checks this value is
    // never overwritten.
    set ("lowBoost2", 0.4f);

    automateChannelMode (2);
    EXPECT_EQ (boundSet(), 0) << "not before the tick";
    tick();
    EXPECT_EQ (boundSet(), 1);
    EXPECT_EQ (litKey(), 4);
    EXPECT_EQ (control ("low_boost").parameter->getParameterID(), "lowBoost2");

    // The knobs now drive set B.
    host.clear();
    auto& knob = control ("low_boost");
    mousePress (knob);
    // The drag is expected to take lowBoost2 from 0.4 to 0.5 in one gesture, leaving the set-A
    // lowBoost without events.
    ostrel::test::mouseDragBy (knob, -20.0f);
    mouseRelease (knob);
    EXPECT_EQ (host.of ("lowBoost2"), "begin set end");
    EXPECT_NEAR (param ("lowBoost2").getValue(), 0.5f, kKeyTolerance);
    EXPECT_EQ (host.of ("lowBoost"), "");

    // A loaded state that stores the first side.
    processor.editSide.store (kFirstSide);
    tick();
    EXPECT_EQ (boundSet(), 0);
    EXPECT_EQ (litKey(), 3);

    processor.editSide.store (kSecondSide);
    // STEREO with the second side stored: knobs on set A and key 0 lit, whatever side is stored.
    automateChannelMode (0);
    tick();
    EXPECT_EQ (boundSet(), 0);
    EXPECT_EQ (litKey(), 0);

    // Nothing from the host: the copy on leaving STEREO is the panel's, never the host's.
    automateChannelMode (1);
    tick();
    EXPECT_EQ (boundSet(), 1);
    EXPECT_EQ (litKey(), 2);
    EXPECT_NEAR (param ("lowBoost2").getValue(), 0.5f, kKeyTolerance);
}

TEST_F (ChannelKeys, SideOperationsWriteOnlyWhatChanges)
{
    using Values = std::vector<float>;
    struct Case
    {
        const char* name;
        std::function<void (kelvra::ui::OstrelPanel&)> operation;
        // Set A and set B afterwards, from set A, set B and the defaults before.
        std::function<std::pair<Values, Values> (const Values& a, const Values& b, const Values& defaultsA,
                                                 const Values& defaultsB)>
            expected;
    };
    const Case cases[] {
        { "copy A onto B", [] (kelvra::ui::OstrelPanel& p) { p.copySide (false); },
          [] (const Values& a, const Values&, const Values&, const Values&) { return std::pair (a, a); } },
        { "copy B onto A", [] (kelvra::ui::OstrelPanel& p) { p.copySide (true); },
          [] (const Values&, const Values& b, const Values&, const Values&) { return std::pair (b, b); } },
        { "swap", [] (kelvra::ui::OstrelPanel& p) { p.swapSides(); },
          [] (const Values& a, const Values& b, const Values&, const Values&) { return std::pair (b, a); } },
        { "reset B", [] (kelvra::ui::OstrelPanel& p) { p.resetSide (true); },
          [] (const Values& a, const Values&, const Values&, const Values& db) { return std::pair (a, db); } },
        { "reset A", [] (kelvra::ui::OstrelPanel& p) { p.resetSide (false); },
          [] (const Values&, const Values& b, const Values& da, const Values&) { return std::pair (da, b); } },
    };

    // Defaults are read once; getDefaultValue does not depend on the current values set per case.
    Values defaultsA;
    Values defaultsB;
    for (size_t i = 0; i < kelvra::bandParamIdsA.size(); ++i)
    {
        defaultsA.push_back (param (kelvra::bandParamIdsA[i]).getDefaultValue());
        defaultsB.push_back (param (kelvra::bandParamIdsB[i]).getDefaultValue());
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Distinct values per band, so that a value landing on the wrong twin shows.
        start();
        for (size_t i = 0; i < kelvra::bandParamIdsA.size(); ++i)
        {
            // Set A's fractions rise from 0.1 and set B's fall from 0.95 in steps of 0.05, so twin
            // i would only meet at i = 8.5 and never holds equal values.
            set (kelvra::bandParamIdsA[i], legalValue (param (kelvra::bandParamIdsA[i]), 0.1f + 0.05f * (float) i));
            set (kelvra::bandParamIdsB[i], legalValue (param (kelvra::bandParamIdsB[i]), 0.95f - 0.05f * (float) i));
        }
        const auto a = values (kelvra::bandParamIdsA);
        const auto b = values (kelvra::bandParamIdsB);
        // The expected sets are worked out from the values before the operation runs, so the
        // operation cannot influence them.
        const auto [expectedA, expectedB] = c.expected (a, b, defaultsA, defaultsB);

        c.operation (*panel);

        const auto afterA = values (kelvra::bandParamIdsA);
        const auto afterB = values (kelvra::bandParamIdsB);
        for (size_t i = 0; i < kelvra::bandParamIdsA.size(); ++i)
        {
            EXPECT_NEAR (afterA[i], expectedA[i], kKeyTolerance) << kelvra::bandParamIdsA[i];
            EXPECT_NEAR (afterB[i], expectedB[i], kKeyTolerance) << kelvra::bandParamIdsB[i];
            // A parameter whose value changes must get exactly one begin, set, end gesture; one
            // that ends where it started must get no events at all.
            EXPECT_EQ (host.of (kelvra::bandParamIdsA[i]),
                       std::abs (a[i] - expectedA[i]) > 1.0e-7f ? "begin set end" : "")
                << kelvra::bandParamIdsA[i];
            EXPECT_EQ (host.of (kelvra::bandParamIdsB[i]),
                       std::abs (b[i] - expectedB[i]) > 1.0e-7f ? "begin set end" : "")
                << kelvra::bandParamIdsB[i];
        }
        EXPECT_TRUE (host.allGesturesClosed());
    }
}

TEST_F (ChannelKeys, SideOperationsThatChangeNothingSendNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (kelvra::ui::OstrelPanel&)> operation;
    };
    const Case cases[] {
        { "copy A onto an equal B", [] (kelvra::ui::OstrelPanel& p) { p.copySide (false); } },
        { "copy B onto an equal A", [] (kelvra::ui::OstrelPanel& p) { p.copySide (true); } },
        { "swap equal sets", [] (kelvra::ui::OstrelPanel& p) { p.swapSides(); } },
        { "reset B at its defaults", [] (kelvra::ui::OstrelPanel& p) { p.resetSide (true); } },
        { "reset A at its defaults", [] (kelvra::ui::OstrelPanel& p) { p.resetSide (false); } },
    };

    for (const bool edited : { false, true })
        for (const auto& c : cases)
        {
            const bool resets = juce::String (c.name).startsWith ("reset");
            // Sets edited alike are not at their defaults, so a reset would change them; these
            // cases run only with both sets at defaults.
            if (edited && resets)
                continue;
            SCOPED_TRACE (juce::String (c.name) + (edited ? ", both sets edited alike" : ", both at defaults"));
            start();
            if (edited)
                for (size_t i = 0; i < kelvra::bandParamIdsA.size(); ++i)
                {
                    // The same value goes to both twins, with fractions 0.2 + 0.04 i, so every
                    // operation in the table leaves the values as they were.
                    const auto v = legalValue (param (kelvra::bandParamIdsA[i]), 0.2f + 0.04f * (float) i);
                    set (kelvra::bandParamIdsA[i], v);
                    set (kelvra::bandParamIdsB[i], v);
                }
            const auto a = values (kelvra::bandParamIdsA);
            const auto b = values (kelvra::bandParamIdsB);

            c.operation (*panel);

            // Nothing changed, so the host must see not even an empty gesture.
            EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
            EXPECT_EQ (values (kelvra::bandParamIdsA), a);
            EXPECT_EQ (values (kelvra::bandParamIdsB), b);
        }
}
} // namespace
