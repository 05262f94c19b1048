/*
 * Tests the MIDI learn map against a real processor. It covers learning a controller from the
 * audio pass, applying recorded values on the message thread as host gestures, the message-thread
 * edits and the change messages they post, lookup by id and position, and saving to and restoring
 * from a value tree. It also checks that the audio pass allocates nothing, takes no lock and stays
 * consistent under concurrent edits. Most tests are tables of rows, each run on a fresh map over
 * the fixture's shared processor, so one row's bindings never reach the next. The order relied on
 * throughout is that processMidi only records, and applyPending later moves parameters and posts
 * the change message.
 */
#include "state/MidiLearnMap.h"

#include "processor/OstrelProcessor.h"
#include "tests/support/AudioPathProbe.h"
#include "tests/support/ChangeCounter.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using kelvra::MidiLearnMap;
using Bytes = std::vector<juce::uint8>;
using Bindings = std::vector<std::pair<int, const char*>>;

// Builds a three-byte controller message on a 1-based channel, so channel 1 gives status 0xB0 and
// channel 16 gives 0xBF; for example controller (3, 7, 10) gives 0xB2, 7, 10.
Bytes controller (int channel, int number, int value)
{
    return { (juce::uint8) (0xB0 | (channel - 1)), (juce::uint8) number, (juce::uint8) value };
}

// Each message gets its own sample time 0, 1, 2, and so on, so the map reads them in the order
// given.
juce::MidiBuffer events (const std::vector<Bytes>& messages)
{
    juce::MidiBuffer buffer;
    int time = 0;
    for (const auto& bytes : messages)
        buffer.addEvent (bytes.data(), (int) bytes.size(), time++);
    return buffer;
}

using ostrel::test::ChangeCounter;

// Gestures and values as the host would see them, in order.
struct HostLog final : juce::AudioProcessorListener
{
    // Entries read like "begin 16", "value 16 0.787402" and "end 16"; std::to_string prints floats
    // with six decimals, which is how the expected strings below are built.
    std::vector<std::string> entries;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        entries.push_back ("value " + std::to_string (index) + " " + std::to_string (value));
    }
    // The listener interface requires this override; changes to the processor as a whole are not
    // logged.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        entries.push_back ("begin " + std::to_string (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        entries.push_back ("end " + std::to_string (index));
    }
};

// Members are built in declaration order, so the processor exists before the map that takes it,
// and the map is destroyed before the processor.
class MidiLearnTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
    OstrelProcessor processor;
    MidiLearnMap map { processor };
    ChangeCounter changes;

    MidiLearnTest() { map.addChangeListener (&changes); }
    // The destructor body runs before the members are destroyed, so the counter is detached while
    // the map still exists.
    ~MidiLearnTest() override { map.removeChangeListener (&changes); }

    // Learns through the audio pass, as a user would.
    void bind (MidiLearnMap& target, int cc, const char* id)
    {
        // Arming and then sending controller value 0 makes the binding inside processMidi; that
        // value reaches the parameter only if applyPending is called afterwards.
        target.startLearning (id);
        target.processMidi (events ({ controller (1, cc, 0) }));
    }
    void bind (MidiLearnMap& target, const Bindings& bindings)
    {
        for (const auto& [cc, id] : bindings)
            bind (target, cc, id);
    }

    // "74=drive 20=output", in controller order.
    static std::string describe (const MidiLearnMap& m)
    {
        std::string text;
        // mappings() is expected in controller order, so the text does not depend on the order in
        // which bindings were made.
        for (const auto& mapping : m.mappings())
            text += (text.empty() ? "" : " ") + std::to_string (mapping.cc) + "=" + mapping.paramId.toStdString();
        return text;
    }

    // How many change messages arrived after the call; earlier ones are let through first. The map
    // posts its change messages on the calling thread, so all of them are in once the messages
    // posted by then are.
    int changeMessagesFrom (const std::function<void()>& action)
    {
        // Delivering earlier messages first keeps change messages from setup, such as the one from
        // arming, out of the count.
        EXPECT_TRUE (ostrel::test::pumpPostedMessages());
        changes.count = 0;
        action();
        EXPECT_TRUE (ostrel::test::pumpPostedMessages());
        return changes.count;
    }

    // Normalised value between 0 and 1, which is what the map writes.
    float value (const char* id) const { return processor.apvts.getParameter (id)->getValue(); }
    int positionOf (const char* id) const { return map.indexOfParameter (id); }
};
} // namespace

TEST_F (MidiLearnTest, LearningThroughTheAudioPass)
{
    const struct
    {
        const char* name;
        Bindings before;
        const char* armed;
        Bytes message;
        std::string after;
        const char* stillLearning;
    } rows[] = {
        { "controller 74 on channel 1 binds", {}, "drive", controller (1, 74, 127), "74=drive", "" },
        { "channel 16 learns alike", {}, "drive", controller (16, 74, 127), "74=drive", "" },
        { "controller 0 binds", {}, "drive", controller (1, 0, 5), "0=drive", "" },
        { "controller 119 binds", {}, "drive", controller (9, 119, 5), "119=drive", "" },
        { "controller 120 is ignored", {}, "drive", controller (1, 120, 0), "", "drive" },
        { "all notes off (123) is ignored", {}, "drive", controller (1, 123, 0), "", "drive" },
        { "controller 127 is ignored", {}, "drive", controller (1, 127, 0), "", "drive" },
        { "a two-byte controller event is ignored", {}, "drive", { 0xB0, 74 }, "", "drive" },
        { "a note is ignored", {}, "drive", { 0x90, 74, 100 }, "", "drive" },
        { "pitch bend is ignored", {}, "drive", { 0xE0, 0, 64 }, "", "drive" },
        { "nothing armed: nothing binds", {}, nullptr, controller (1, 74, 127), "", "" },
        { "nothing armed: a binding stays", { { 74, "drive" } }, nullptr, controller (1, 74, 1), "74=drive", "" },
        { "a bound controller moves to the armed parameter",
          { { 74, "drive" } },
          "output",
          controller (1, 74, 64),
          "74=output",
          "" },
        { "an armed parameter leaves its old controller",
          { { 74, "drive" } },
          "drive",
          controller (1, 20, 64),
          "20=drive",
          "" },
        { "both sides of a rebinding are freed",
          { { 74, "drive" }, { 20, "output" } },
          "output",
          controller (1, 74, 64),
          "74=output",
          "" },
    };
    // A fresh map per row starts unbound and unarmed; row.before is learned first, and only then
    // is the row's message sent.
    for (const auto& row : rows)
    {
        MidiLearnMap fresh (processor);
        bind (fresh, row.before);
        // A null armed id leaves the map unarmed, so the row's message can only move an existing
        // binding's value.
        if (row.armed != nullptr)
            fresh.startLearning (row.armed);
        fresh.processMidi (events ({ row.message }));
        EXPECT_EQ (describe (fresh), row.after) << row.name;
        // Controllers 120 to 127, short controller messages and non-controller messages are
        // skipped and leave learning armed; a usable controller ends learning, which is checked
        // here as an empty id.
        EXPECT_EQ (fresh.learningParameterId(), juce::String (row.stillLearning)) << row.name;
    }
}

TEST_F (MidiLearnTest, LearningTakesTheFirstUsableControllerOfTheBlock)
{
    map.startLearning ("stage");
    // The note and controller 123 are skipped, controller 7 on channel 3 completes the learn, and
    // controller 8 then comes after learning has ended, so it binds nothing.
    map.processMidi (
        events ({ { 0x90, 60, 100 }, controller (1, 123, 0), controller (3, 7, 10), controller (1, 8, 10) }));
    EXPECT_EQ (describe (map), "7=stage");
}

TEST_F (MidiLearnTest, CompletingALearnMovesTheParameterAndIsAnnouncedByApplyPending)
{
    map.startLearning ("drive");
    // processMidi runs on the audio side, so the completed learn must post nothing by itself.
    EXPECT_EQ (changeMessagesFrom ([this] { map.processMidi (events ({ controller (1, 74, 127) })); }), 0)
        << "the audio thread cannot send the message itself";
    int applied = 0;
    // applyPending returns how many parameters it moved; here it moves drive to the learned
    // controller's value and posts one change message.
    EXPECT_EQ (changeMessagesFrom ([this, &applied] { applied = map.applyPending(); }), 1);
    EXPECT_EQ (applied, 1);
    EXPECT_EQ (value ("drive"), 1.0f) << "controller value 127 is the top of the range";
    EXPECT_EQ (map.ccOf ("drive"), 74);
    // The learn's value has been applied, so a second call has nothing to move and posts nothing.
    EXPECT_EQ (changeMessagesFrom ([this] { map.applyPending(); }), 0) << "owed only once";
}

TEST_F (MidiLearnTest, MessageThreadOperations)
{
    using Action = std::function<void (MidiLearnMap&)>;
    const struct
    {
        const char* name;
        const char* armedBefore;
        Action action;
        std::string after;
        const char* learning;
        int messages;
    } rows[] = {
        { "forget a bound parameter", nullptr, [] (MidiLearnMap& m) { m.forget ("drive"); }, "20=output", "", 1 },
        { "forget an unbound parameter", nullptr, [] (MidiLearnMap& m) { m.forget ("lowBoost"); }, "20=output 74=drive",
          "", 0 },
        { "forget an unknown id", nullptr, [] (MidiLearnMap& m) { m.forget ("nope"); }, "20=output 74=drive", "", 0 },
        { "clear all", "stage", [] (MidiLearnMap& m) { m.clearAll(); }, "", "", 1 },
        { "arm a parameter", nullptr, [] (MidiLearnMap& m) { m.startLearning ("stage"); }, "20=output 74=drive",
          "stage", 1 },
        { "arming another replaces the waiting one", "stage", [] (MidiLearnMap& m) { m.startLearning ("chan"); },
          "20=output 74=drive", "chan", 1 },
        { "arm an unknown id", "stage", [] (MidiLearnMap& m) { m.startLearning ("Stage"); }, "20=output 74=drive",
          "stage", 0 },
        { "cancel learning", "stage", [] (MidiLearnMap& m) { m.cancelLearning(); }, "20=output 74=drive", "", 1 },
        { "cancel with nothing armed", nullptr, [] (MidiLearnMap& m) { m.cancelLearning(); }, "20=output 74=drive", "",
          0 },
    };
    for (const auto& row : rows)
    {
        MidiLearnMap fresh (processor);
        ChangeCounter counter;
        fresh.addChangeListener (&counter);
        // Every row starts from the same two bindings; the messages from binding and arming are
        // delivered and the counter is reset before the action, so only the action's messages are
        // counted.
        bind (fresh, { { 74, "drive" }, { 20, "output" } });
        if (row.armedBefore != nullptr)
            fresh.startLearning (row.armedBefore);
        EXPECT_TRUE (ostrel::test::pumpPostedMessages()) << row.name;
        counter.count = 0;

        // Rows that change nothing, such as forgetting an unbound or unknown id or arming "Stage",
        // whose case does not match, must post no message; arming an unknown id also keeps the
        // parameter already armed.
        row.action (fresh);
        EXPECT_TRUE (ostrel::test::pumpPostedMessages()) << row.name;
        EXPECT_EQ (describe (fresh), row.after) << row.name;
        EXPECT_EQ (fresh.learningParameterId(), juce::String (row.learning)) << row.name;
        EXPECT_EQ (counter.count, row.messages) << row.name << ": change messages";
        fresh.removeChangeListener (&counter);
    }
}

TEST_F (MidiLearnTest, LooksUpParametersByExactIdAndPosition)
{
    // Positions are indices into the parameter list; an id that differs only in case, or an empty
    // id, gives -1.
    EXPECT_EQ (positionOf ("lowFreq"), 0);
    EXPECT_EQ (positionOf ("drive"), 16);
    EXPECT_EQ (positionOf ("air2"), 40);
    EXPECT_EQ (positionOf ("Drive"), -1) << "ids compare exactly";
    EXPECT_EQ (positionOf (""), -1);
    EXPECT_EQ (map.parameterIdAt (16), "drive");
    EXPECT_EQ (map.parameterIdAt (40), "air2");
    // Index 40 is the last one that names a parameter here; 41 and -1 give an empty id.
    EXPECT_EQ (map.parameterIdAt (41), "");
    EXPECT_EQ (map.parameterIdAt (-1), "");

    bind (map, 74, "drive");
    EXPECT_EQ (map.ccOf ("drive"), 74);
    EXPECT_EQ (map.ccOf ("output"), -1) << "unbound";
    EXPECT_EQ (map.ccOf ("nope"), -1) << "unknown";
}

// A stepped parameter snaps the controller's fraction to its nearest step: with three steps, stage
// at 31 gives 31/127 ≈ 0.244, nearer 0 than 0.5, while 32 gives 0.252, nearer 0.5; autogain at 63
// gives 0.496 and lands on 0, and at 64 it gives 0.504 and lands on 1.
TEST_F (MidiLearnTest, SteppedParametersLandOnAStep)
{
    const struct
    {
        const char* id;
        int controllerValue;
        float expected;
    } rows[] = {
        { "autogain", 64, 1.0f }, { "autogain", 63, 0.0f }, { "eqin", 20, 0.0f },    { "stage", 31, 0.0f },
        { "stage", 32, 0.5f },    { "stage", 96, 1.0f },    { "dipFreq", 64, 0.5f }, { "os", 127, 1.0f },
        { "lowFreq", 50, 0.5f },  { "drive", 0, 0.0f },     { "drive", 127, 1.0f },
    };
    for (const auto& row : rows)
    {
        const auto name = std::string (row.id) + " at " + std::to_string (row.controllerValue);
        MidiLearnMap fresh (processor);
        // Binding sends value 0 first; the row's value follows in a second block, and applyPending
        // writes whichever value is latest.
        bind (fresh, 10, row.id);
        fresh.processMidi (events ({ controller (1, 10, row.controllerValue) }));
        fresh.applyPending();
        EXPECT_EQ (value (row.id), row.expected) << name;
    }

    bind (map, 11, "drive");
    map.processMidi (events ({ controller (1, 11, 64) }));
    map.applyPending();
    // Drive is continuous, so 64 is written as 64/127 ≈ 0.50394, not rounded to a step.
    EXPECT_NEAR (value ("drive"), 64.0f / 127.0f, 1e-6f) << "a continuous parameter takes the value as it is";
}

TEST_F (MidiLearnTest, TwoValuesBeforeOneApplyGiveOneGestureWithTheLaterValue)
{
    bind (map, 74, "drive");
    // Applies the value 0 left over from binding, so the log below only sees the later values.
    map.applyPending();
    HostLog host;
    processor.addListener (&host);

    map.processMidi (events ({ controller (1, 74, 20) }));
    // Three values across two blocks collapse into one pending value: only the latest, 100, is
    // applied, inside a single begin/value/end gesture.
    map.processMidi (events ({ controller (1, 74, 40), controller (1, 74, 100) }));
    EXPECT_EQ (map.applyPending(), 1);

    const auto drive = std::to_string (positionOf ("drive"));
    const std::vector<std::string> expected { "begin " + drive,
                                              "value " + drive + " " + std::to_string (100.0f / 127.0f),
                                              "end " + drive };
    EXPECT_EQ (host.entries, expected);

    host.entries.clear();
    EXPECT_EQ (map.applyPending(), 0) << "nothing new";
    map.processMidi (events ({ controller (1, 74, 100) }));
    // Value 100 is recorded again, but the parameter already holds 100/127, so nothing moves and
    // no gesture begins.
    EXPECT_EQ (map.applyPending(), 0) << "the parameter is already there";
    EXPECT_TRUE (host.entries.empty()) << "no gesture without a change";
    processor.removeListener (&host);
}

TEST_F (MidiLearnTest, ValueOfAControllerUnboundBeforeApplyIsDropped)
{
    bind (map, 74, "drive");
    map.applyPending();
    map.processMidi (events ({ controller (1, 74, 127) }));
    // Forgetting the binding between recording and applying drops the pending 127, so drive keeps
    // the value 0 it got when bound.
    map.forget ("drive");
    EXPECT_EQ (map.applyPending(), 0);
    EXPECT_EQ (value ("drive"), 0.0f);
}

TEST_F (MidiLearnTest, BindingsSurviveTheStateTree)
{
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    // With no bindings the tree is still written as an element, not left out.
    EXPECT_EQ (map.toValueTree().createXml()->toString (format), "<MIDI/>") << "an empty element without bindings";

    // Bound out of order; the written XML lists children by controller number.
    bind (map, { { 119, "air2" }, { 74, "drive" }, { 0, "lowFreq" }, { 20, "stage" } });
    const auto tree = map.toValueTree();
    EXPECT_EQ (tree.createXml()->toString (format),
               "<MIDI><CC cc=\"0\" param=\"lowFreq\"/><CC cc=\"20\" param=\"stage\"/>"
               "<CC cc=\"74\" param=\"drive\"/><CC cc=\"119\" param=\"air2\"/></MIDI>");

    MidiLearnMap restored (processor);
    // Restoring rebuilds the same bindings, again in controller order.
    restored.restore (tree);
    EXPECT_EQ (describe (restored), "0=lowFreq 20=stage 74=drive 119=air2");
}

TEST_F (MidiLearnTest, RestoreReplacesEveryBindingAndSkipsBadEntries)
{
    const struct
    {
        const char* name;
        const char* xml; // nullptr: an invalid tree
        std::string after;
    } rows[] = {
        { "an invalid tree clears", nullptr, "" },
        { "an empty element clears", "<MIDI/>", "" },
        { "a good entry", "<MIDI><CC cc='74' param='drive'/></MIDI>", "74=drive" },
        { "the root's type is not checked", "<FOO><CC cc='74' param='drive'/></FOO>", "74=drive" },
        { "a child's type is not checked", "<MIDI><X cc='74' param='drive'/></MIDI>", "74=drive" },
        { "controller 119 is kept", "<MIDI><CC cc='119' param='drive'/></MIDI>", "119=drive" },
        { "controller 120 is skipped", "<MIDI><CC cc='120' param='drive'/></MIDI>", "" },
        { "a negative controller is skipped", "<MIDI><CC cc='-1' param='drive'/></MIDI>", "" },
        { "a missing controller is skipped", "<MIDI><CC param='drive'/></MIDI>", "" },
        { "an unknown id is skipped", "<MIDI><CC cc='74' param='nope'/></MIDI>", "" },
        { "an id in another case is skipped", "<MIDI><CC cc='74' param='Drive'/></MIDI>", "" },
        { "a missing id is skipped", "<MIDI><CC cc='74'/></MIDI>", "" },
        { "one parameter twice: the later controller wins",
          "<MIDI><CC cc='10' param='drive'/><CC cc='20' param='drive'/></MIDI>", "20=drive" },
        { "one controller twice: the later parameter wins",
          "<MIDI><CC cc='10' param='drive'/><CC cc='10' param='output'/></MIDI>", "10=output" },
        { "good entries among bad ones",
          "<MIDI><CC cc='200' param='drive'/><CC cc='3' param='chan'/><CC cc='4' param='x'/>"
          "<CC cc='5' param='os'/></MIDI>",
          "3=chan 5=os" },
    };
    for (const auto& row : rows)
    {
        MidiLearnMap fresh (processor);
        ChangeCounter counter;
        fresh.addChangeListener (&counter);
        // The map starts with two bindings and an armed learn, so each row shows that restore
        // drops all of them, cancels learning and always posts exactly one message.
        bind (fresh, { { 5, "output" }, { 6, "lowBoost" } });
        fresh.startLearning ("stage");
        EXPECT_TRUE (ostrel::test::pumpPostedMessages()) << row.name;
        counter.count = 0;

        juce::ValueTree tree;
        if (row.xml != nullptr)
        {
            const auto xml = juce::parseXML (row.xml);
            ASSERT_NE (xml, nullptr) << row.name;
            tree = juce::ValueTree::fromXml (*xml);
        }
        // The rows show what restore keeps: controllers 0 to 119 with an exactly matching id. For
        // one parameter given twice, the later controller wins; for one controller given twice,
        // the later parameter wins. In the last row, 5=os replaces the earlier 5=output and the
        // bad entries are skipped.
        fresh.restore (tree);
        EXPECT_TRUE (ostrel::test::pumpPostedMessages()) << row.name;

        EXPECT_EQ (describe (fresh), row.after) << row.name;
        EXPECT_EQ (fresh.learningParameterId(), "") << row.name << ": learning is cancelled";
        EXPECT_EQ (counter.count, 1) << row.name << ": one change message, bound or not";
        fresh.removeChangeListener (&counter);
    }
}

TEST_F (MidiLearnTest, AudioPassAllocatesAndLocksNothing)
{
    std::vector<Bytes> messages;
    // Every controller number from 0 to 127 appears once, spread across the channels, followed by
    // a note and a two-byte controller, so the pass walks every kind of input while learning and
    // bound values are both active.
    for (int cc = 0; cc < 128; ++cc)
        messages.push_back (controller (1 + cc % 16, cc, cc));
    messages.push_back ({ 0x90, 60, 100 });
    messages.push_back ({ 0xB0, 7 });
    const auto block = events (messages);
    bind (map, { { 1, "drive" }, { 2, "output" } });
    map.startLearning ("stage");

    ostrel::test::AudioPathCounts counts;
    {
        const ostrel::test::AudioPathProbe probe;
        // The first pass completes the armed learn on controller 0, the first message of the
        // block; the second pass runs with learning over, so both paths run inside the probe.
        map.processMidi (block);
        map.processMidi (block);
        counts = probe.counts();
    }
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (map.ccOf ("stage"), 0) << "the learn did happen inside the probe";
}

// The audio pass learns while the message thread arms, forgets and clears as fast as it can.
// Whatever the interleaving, no parameter may end up with two controllers.
TEST_F (MidiLearnTest, ConcurrentLearningNeverGivesAParameterTwoControllers)
{
    constexpr int audioBlocks = 100000;
    std::vector<juce::MidiBuffer> blocks;
    // Each block holds three controllers below 120, which can complete a learn, and one between
    // 120 and 127, which must never bind.
    for (int b = 0; b < 64; ++b)
        blocks.push_back (events ({ controller (1 + b % 16, (b * 7) % 120, b), controller (1, (b * 13 + 5) % 120, 1),
                                    controller (2, 120 + b % 8, 0), controller (3, (b * 29 + 11) % 120, 99) }));

    std::atomic<bool> audioDone { false };
    // On a busy machine the audio pass could otherwise be over before the message thread's first
    // round, and nothing would run at the same time.
    std::atomic<bool> messageThreadRunning { false };
    std::thread audio (
        [&]
        {
            // Spins until the message thread has finished at least one round, so the two threads
            // really overlap.
            while (!messageThreadRunning.load())
                std::this_thread::yield();
            for (int i = 0; i < audioBlocks; ++i)
                map.processMidi (blocks[(size_t) i % blocks.size()]);
            audioDone.store (true);
        });

    const auto& ids = kelvra::paramIds;
    long rounds = 0;
    do
    {
        const char* id = ids[(size_t) rounds % ids.size()];
        // Half the rounds arm a parameter, a quarter forget one, an eighth cancel learning, and
        // the last eighth only look up a binding; every 64th round the cancel becomes clearAll.
        switch (rounds % 8)
        {
            case 0:
            case 1:
            case 2:
            case 3:
                map.startLearning (id);
                break;
            case 4:
            case 5:
                // Forgets an id five places on in the cycle, so it usually differs from the one
                // just armed.
                map.forget (ids[(size_t) (rounds * 5) % ids.size()]);
                break;
            case 6:
                if (rounds % 64 == 6)
                    map.clearAll();
                else
                    map.cancelLearning();
                break;
            default:
                map.ccOf (id);
                break;
        }
        ++rounds;
        // Set after the round, so the audio thread starts only once the first edit has been made.
        messageThreadRunning.store (true);
    } while (!audioDone.load());
    audio.join();

    std::map<std::string, int> controllersPerParameter;
    // Every surviving binding must lie below the first mode controller, and ccOf must agree with
    // it, so the map and its reverse lookup stay consistent.
    for (const auto& mapping : map.mappings())
    {
        ++controllersPerParameter[mapping.paramId.toStdString()];
        EXPECT_LT (mapping.cc, MidiLearnMap::kFirstModeController) << mapping.paramId;
        EXPECT_EQ (map.ccOf (mapping.paramId), mapping.cc) << mapping.paramId;
    }
    for (const auto& [id, count] : controllersPerParameter)
        EXPECT_EQ (count, 1) << id << " has " << count << " controllers";
    EXPECT_GT (rounds, 0);
}
