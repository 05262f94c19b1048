#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class OstrelProcessor;

namespace kelvra
{
// Binds MIDI controllers (CC numbers 0..119, any channel) to parameters and lets them move those
// parameters. A controller drives at most one parameter and a parameter follows at most one
// controller.
//
// Threads: processMidi runs on the audio thread; it takes no lock, allocates nothing and touches
// only the atomic tables below. applyPending, learning, forget and clearAll belong to the message
// thread; indexOfParameter, parameterIdAt, toValueTree and restore are safe anywhere. Only the
// audio thread and restore ever write a position into the controller table; the message thread
// only clears entries, which is what keeps one parameter from ending up with two controllers.
//
// Change messages (asynchronous) go to the map's own listeners, the editor's MIDI-learn marks.
class MidiLearnMap : public juce::ChangeBroadcaster
{
public:
    // One binding as the panel labels it.
    struct CcMapping
    {
        int cc = -1;
        juce::String paramId;
    };

    static constexpr int kNumControllers = 128;
    // 120..127 are the channel-mode messages (all sound off, reset, all notes off...): they
    // neither learn nor drive.
    static constexpr int kFirstModeController = 120;

    explicit MidiLearnMap (OstrelProcessor&);

    // Message thread. Called once for each change of the bindings a user made: a completed learn,
    // a forget or a clear that unbound something; never for restore. The bindings are in the
    // host state, so the owner tells the host its session changed.
    std::function<void()> onBindingsChanged;

    // Audio thread. Completes a pending learn with the first usable controller message and
    // records the latest value (0..1) of every bound controller for applyPending.
    void processMidi (const juce::MidiBuffer&) noexcept;

    // Message thread, from the platform's timer. Applies the latest value of each controller
    // that moved since the previous call, each inside its own change gesture so that hosts see a
    // user edit; returns how many parameters it set. The caller sets the platform's
    // suppressCommits around the call: these gestures must not cut undo transactions (changes
    // from MIDI collect in the open one). Also sends the change message owed for bindings that
    // the audio thread made.
    int applyPending();
    // True on the thread running applyPending, for as long as it runs: the parameters' listeners
    // learn whether the change they hear comes from a controller. Any thread.
    bool isApplyingOnThisThread() const noexcept { return applyingThread.load() == std::this_thread::get_id(); }

    // Message thread. An unknown id is ignored. Arming another parameter replaces the waiting one.
    void startLearning (const juce::String& paramId);
    void cancelLearning();
    // Empty when nothing waits for a controller.
    juce::String learningParameterId() const;

    // Message thread. Unbinds the parameter's controller; an unknown or unbound id changes nothing.
    void forget (const juce::String& paramId);
    // Message thread. Unbinds every controller and cancels learning.
    void clearAll();
    // Message thread. -1 when the parameter has no controller or the id is unknown.
    int ccOf (const juce::String& paramId) const;

    // Position in the processor's parameter list (layout order), -1 when no parameter has the id.
    int indexOfParameter (const juce::String& paramId) const;
    // Empty for a position outside the list or a parameter without an id.
    juce::String parameterIdAt (int position) const;

    // Message thread. Every binding in controller order.
    std::vector<CcMapping> mappings() const;

    // The host state's "MIDI" element: one "CC" child with "cc" and "param" per binding.
    juce::ValueTree toValueTree() const;
    // Replaces every binding with those of the tree and cancels learning. An invalid tree
    // clears everything; entries with a controller outside 0..119 or an unknown id are skipped.
    void restore (const juce::ValueTree&);

private:
    bool isUsableController (int cc) const noexcept { return cc >= 0 && cc < kFirstModeController; }
    // Clears every controller entry that holds the position; safe against the other thread.
    void unbindPosition (std::int32_t position) noexcept;
    // The change message and the owner's notice after a user's change of the bindings.
    void bindingsChanged();

    OstrelProcessor& processor;

    // Position in the parameter list per controller number, -1 when unbound.
    std::array<std::atomic<std::int32_t>, kNumControllers> ccToParameter;
    // Last value per controller, 0..1, waiting for applyPending while its dirty flag is set.
    std::array<std::atomic<float>, kNumControllers> pendingValues;
    std::array<std::atomic<bool>, kNumControllers> dirty;
    // Parameter position waiting for a controller, -1 when none.
    std::atomic<std::int32_t> learningIndex { -1 };
    // The audio thread made a binding and cannot send the change message itself.
    std::atomic<bool> changed { false };
    // The thread inside applyPending; none outside it.
    std::atomic<std::thread::id> applyingThread {};
};
} // namespace kelvra
