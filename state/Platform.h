#pragma once

#include "processor/ParameterIds.h"
#include "state/MidiLearnMap.h"
#include "state/PresetData.h"
#include "state/TransitionFade.h"
#include "state/UserPresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class OstrelProcessor;

namespace kelvra
{
// The state object behind the processor: which preset the sound came from, the A/B slots, undo
// grouping, undo and redo, preset loading, saving and stepping, the host's program list, the host
// state block, the MIDI learn map and the click-free queue of whole-state changes.
//
// Threads: everything here belongs to the message thread except
// - beginBlock and processFade: audio thread; they take no lock, allocate nothing and share the
//   block timing, the fade tokens and the MIDI learn tables through atomics only;
// - setCurrentProgram, getState, setState and lastStateAccepted: any thread.
// `lock` guards the identity, the slots, the queue and the last restored host state; it is held
// only for short copies, never while a queued job runs, never around calls into the undo manager
// or a parameter, and never on the audio thread.
class Platform final : public juce::AudioProcessorListener, public juce::Timer, public juce::AsyncUpdater
{
public:
    // Where the current sound came from.
    enum class Bank
    {
        factory = 0,
        user = 1, // a preset file inside the presets folder
        file = 2  // a preset file elsewhere
    };

    // The bank as the host state writes it: "factory", "user" or "file". Read back, any text but
    // "user" and "file" (exact) is the factory bank.
    static juce::String bankName (Bank);
    static Bank bankFromName (const juce::String&);

    // A load request. values holds real parameter values under their ids, only those the source
    // stores: a missing parameter loads its default.
    struct Target
    {
        juce::NamedValueSet values;
        juce::String name;
        Bank bank = Bank::factory;
    };

    struct Identity
    {
        juce::String name;
        Bank bank = Bank::factory;
        int slot = 0; // 0 for A, 1 for B

        bool operator== (const Identity& other) const noexcept
        {
            return name == other.name && bank == other.bank && slot == other.slot;
        }
        bool operator!= (const Identity& other) const noexcept { return !(*this == other); }
    };

    // A valid slot holds every non-session parameter's value with the identity's name and bank
    // at the time it was captured.
    struct Slot
    {
        bool valid = false;
        Target target;
    };

    // The identity change of a load or slot switch, recorded in the same undo transaction as the
    // parameter changes so that undo and redo bring the name back with the sound.
    class IdentityAction final : public juce::UndoableAction
    {
    public:
        IdentityAction (Platform& owner, Identity before, Identity after);
        bool perform() override;
        bool undo() override;

    private:
        Platform& platform;
        const Identity oldIdentity;
        const Identity newIdentity;
    };

    // A whole-state change handed to the queue.
    using Job = std::function<void()>;

    Platform (OstrelProcessor&, juce::AudioProcessorValueTreeState&, juce::UndoManager&);
    ~Platform() override;

    // Undo and redo. The fade is decided when the call is made, the step itself runs as a job.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

    // Loads the preset delta places away in the stepping list (factory presets first, hidden
    // ones left out unless shown, then the user presets but those whose files do not read),
    // wrapping at both ends.
    void step (int delta);

    // A/B. selectSlot clamps to 0..1; switching to an empty slot keeps the sound.
    void selectSlot (int slot);
    // Both slots take the current state; not an undo step and no change message.
    void copySlotToOther();
    // "A → B" while A is active, "B → A" while B is.
    juce::String copyButtonLabel() const;

    int activeSlot() const;
    Bank currentBank() const;
    juce::String currentName() const;
    Identity identity() const;
    // The one way the identity changes; also moves the host's program index. With notifyHost
    // set, tells the host when the index moved and, since the identity is part of the host
    // state, that its session changed when the identity did.
    void setIdentity (const Identity&, bool notifyHost);

    // Loads. Each returns whether the preset was found and read; the parameters move when the
    // queued job runs, which may be after a fade.
    bool loadFactory (int index, bool addToRecent);
    bool loadInit();
    bool loadFactoryByName (const juce::String& name);
    bool loadFile (const juce::File& file);
    bool loadUserPreset (const juce::String& name);

    // Host programs: the factory presets, "Init" first.
    int numPrograms() const;
    int currentProgram() const noexcept { return programIndex.load(); }
    juce::String programName (int index) const;
    // Any thread. Off the message thread it only records the index; the load happens on the
    // message thread, once however many calls arrived before it.
    void setCurrentProgram (int index);

    // 0 (not set) or 0.75..2.0.
    void setUiSize (float size);

    // Audio thread, first thing in every block callback: MIDI learn, the block's timing and the
    // fade's token copies. bypassed is true for the bypassed-block callback.
    void beginBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool bypassed) noexcept;
    // Audio thread, last thing in a block that was not bypassed, after the engine.
    void processFade (juce::AudioBuffer<float>&, int extraHoldSamples, double holdMs) noexcept;

    // Host state, any thread. The block is the framework's binary XML form ("VC2!", the text's
    // length, the text, a zero byte) holding the preset identity, the editor size, every
    // parameter value, the values of parameters this build does not know, and the MIDI map.
    // getState writes back the very value texts of the last restore for parameters that have not
    // moved since, so a host sees an untouched state as unchanged.
    void getState (juce::MemoryBlock& destination) const;
    // Restores the whole state and resets the slots, the queue and the undo history. The
    // parameters, the identity and what getState writes change at once, on the calling thread;
    // off the message thread, the parameter tree and the undo history follow when the message
    // thread next turns. A block that cannot be used changes nothing but dropping a host program
    // change that has not run yet.
    void setState (const void* data, int sizeInBytes);
    // setStateInformation returns nothing; a format layer that must report failure asks here.
    // True exactly when the last block given to setState was restored.
    bool lastStateAccepted() const noexcept { return lastStateWasAccepted.load(); }

    // Preset saving and file operations, message thread. Each that writes, moves or deletes a
    // file first runs the queue, so that a change the user asked for a moment before is complete
    // before the state is captured or the identity is touched.
    //
    // The current sound as a preset: the identity's name ("My preset" for Init) with the meta of
    // the user or factory preset it came from, and every non-session parameter's value.
    PresetData currentPresetData() const;
    // Writes the current sound to the file, its extension made ".ostrel"; a file in the presets
    // folder becomes the current user preset, one elsewhere leaves the identity as it was.
    bool saveToFile (const juce::File& file);
    // Saves the current sound as a user preset; gives a presets::saveResult code. On success the
    // identity names the saved preset.
    int saveUserPreset (const juce::String& name, const PresetMeta& meta, bool overwrite);
    // Saves over the current user preset with its meta; presets::saveResult::emptyName when the
    // current sound is no readable user preset.
    int saveOverCurrent();
    // Rewrites a user preset's category, tags and description; the sound and the identity stay.
    bool updateUserPresetMeta (const juce::String& name, const PresetMeta& meta);
    // Renames a user preset; the identity and any slot that named it follow.
    bool renameUserPreset (const juce::String& oldName, const juce::String& newRawName);
    // Deletes a user preset. When it was the current one, the sound stays but is a file preset
    // from now on, as it no longer names a user preset.
    bool deleteUserPreset (const juce::String& name);
    // deleteUserPreset, telling whether the file went to the trash or was deleted for good.
    presets::Removal removeUserPreset (const juce::String& name);

    // The queue. A job that asks for a fade while audio runs, or that finds others waiting, is
    // queued behind a fade-out; anything else runs at once on the calling thread.
    void enqueue (Job job, bool fade);
    // Runs every queued job in order and ends the fade wait. Callers that save, rename or delete
    // presets run it first so that nothing is half done.
    void drainQueue();
    // Whether blocks are arriving in real time, unbypassed.
    bool isAudioRunning() const;

    // The timer's drain decision while it waits for the audio thread: the audio thread went
    // silent for the wait token, audio stopped, or the wait outlasted its deadline (the larger of
    // three blocks plus 5 ms, and 200 ms).
    static bool fadeWaitIsOver (std::int32_t acknowledged, std::int32_t waitToken, bool audioRunning, double waitedMs,
                                double blockMs) noexcept;

    // Change message after an identity change, a host state restore, a meta edit and a save
    // outside the presets folder; the editor listens.
    juce::ChangeBroadcaster changes;

private:
    // juce::AudioProcessorListener: gestures group edits into undo transactions. A value that is
    // not a number (a host's) sends its parameter back to its last finite value; any thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;

    void timerCallback() override;
    void handleAsyncUpdate() override;

    void load (const Target&);
    void applyTarget (const Target&);
    void applySnapshot (const juce::NamedValueSet& values, const Identity& newIdentity,
                        const juce::String& transactionName);
    void applySelectSlot (int slot);
    Slot captureSlot() const;
    std::optional<Target> stepTarget (int delta) const;
    void commitTransaction();
    void syncTreeFromParameters();
    static bool isWholeStateTransaction (const juce::String& transactionName);
    void loadPendingProgram();
    // Tells the host that state it cannot see as parameters changed, so that it marks its session
    // as changed. Never for a host state restore: the host made that one itself.
    void tellHostStateChanged();
    // The message thread's half of a host state restore: the parameter tree takes the restored
    // values, the undo history is cleared and a fade wait ends.
    void finishRestore();
    void endFadeWait();
    // Every ranged parameter, in the processor's order: those the state block holds.
    std::vector<juce::RangedAudioParameter*> rangedParameters() const;

    // The timer's period, and its period while a change waits for the fade-out.
    static constexpr int kTimerMs = 33;
    static constexpr int kWaitTimerMs = 2;

    OstrelProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    juce::UndoManager& undoManager;
    const juce::Identifier stateType;

public:
    // The editor arms learning and shows which controller drives what through this.
    MidiLearnMap midiLearn;
    // The audio thread's half of the queue. The message thread writes only its request and
    // applied tokens and reads the acknowledgement.
    TransitionFade fade;

private:
    juce::CriticalSection lock;
    Identity current { "Init", Bank::factory, 0 };
    std::array<Slot, 2> slots;
    std::deque<Job> changeQueue;
    // A copy of the tree of the last host state restored, cleaned; invalid until the first. Its
    // value texts are written back for parameters that have not moved, and its entries for
    // parameters this build does not know are kept.
    juce::ValueTree lastRestoredState;

    // Host program index of the current identity, and a program waiting to be loaded (-1: none).
    // Atomics because hosts call the program functions from any thread.
    std::atomic<int> programIndex { 0 };
    std::atomic<int> pendingProgram { -1 };

public:
    // The editor's scale, stored with the host's project; 0 until set.
    std::atomic<float> uiSize { 0.0f };

private:
    // While set, gestures commit no undo transaction: loads and MIDI-driven changes make gestures
    // of their own that must not cut the transaction they belong to.
    bool suppressCommits = false;
    std::atomic<int> gestureCount { 0 };

    // The fade wait; message thread.
    bool waitingForFade = false;
    std::int32_t waitToken = 0;
    double waitStartMs = 0.0;

    // Written by the audio thread in every block, read by the message thread: when the last block
    // began (high-resolution ms), how long it lasted and whether it was the bypassed callback.
    std::atomic<double> lastBlockMs { -1.0e12 };
    std::atomic<double> blockMs { 0.0 };
    std::atomic<bool> lastBlockBypassed { false };

    std::atomic<bool> lastStateWasAccepted { false };
    // A restore on another thread left its message-thread half to the asynchronous update.
    std::atomic<bool> restoreToFinish { false };
    // The last finite normalised value of every parameter, in the processor's order.
    std::array<std::atomic<float>, kNumParams> finiteValues {};
};
} // namespace kelvra
