#include "state/Platform.h"

#include "processor/OstrelProcessor.h"
#include "state/FactoryPresetTable.h"
#include "state/NearlyEqual.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/PresetValues.h"
#include "state/UserPresetFiles.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace kelvra
{
namespace
{
// Host automation and MIDI make no gestures; their changes collect in the open transaction, cut
// into undo steps of this many actions.
constexpr int kMaxActionsPerTransaction = 256;
constexpr int kNumSlots = 2;

const juce::String kPresetTransactionPrefix { "Preset: " };
const juce::String kSlotTransactionPrefix { "A/B: " };
const juce::String kInitName { "Init" };

juce::String slotLetter (int slot)
{
    return slot == 0 ? "A" : "B";
}

// One entry of the stepping list.
struct StepEntry
{
    bool isUser;
    juce::String name;
};
} // namespace

//==============================================================================
Platform::IdentityAction::IdentityAction (Platform& owner, Identity before, Identity after)
    : platform (owner)
    , oldIdentity (std::move (before))
    , newIdentity (std::move (after))
{
}

bool Platform::IdentityAction::perform()
{
    platform.setIdentity (newIdentity, true);
    return true;
}

bool Platform::IdentityAction::undo()
{
    platform.setIdentity (oldIdentity, true);
    return true;
}

//==============================================================================
Platform::Platform (OstrelProcessor& p, juce::AudioProcessorValueTreeState& tree, juce::UndoManager& um)
    : processor (p)
    , apvts (tree)
    , undoManager (um)
    , stateType (tree.state.getType())
    , midiLearn (p)
{
    midiLearn.onBindingsChanged = [this] { tellHostStateChanged(); };
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < juce::jmin (parameters.size(), kNumParams); ++i)
        finiteValues[(size_t) i].store (parameters.getUnchecked (i)->getValue());

    processor.addListener (this);
    undoManager.clearUndoHistory();
    startTimer (kTimerMs);
}

Platform::~Platform()
{
    stopTimer();
    cancelPendingUpdate();
    processor.removeListener (this);
    // The history holds identity actions that point back here.
    undoManager.clearUndoHistory();
    const juce::ScopedLock sl (lock);
    changeQueue.clear();
}

//==============================================================================
void Platform::commitTransaction()
{
    // The undo manager and the tree's flush belong to the message thread; gestures reported from
    // other threads leave the transaction open.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;

    // The copy is only for its side effect: the tree takes the parameter values changed since the
    // last flush, and since it records through the undo manager they land in the open transaction.
    apvts.copyState();
    undoManager.beginNewTransaction();
}

void Platform::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (index < 0 || index >= kNumParams)
        return;
    if (std::isfinite (newValue))
    {
        finiteValues[(size_t) index].store (newValue);
        return;
    }

    // The framework stores what it is given, or for a choice the first entry: either way the
    // parameter is no longer what the user or the host last set. Putting it back from here, in
    // the same call, keeps the window in which the audio thread could read it to nothing for a
    // host that sets values from the audio thread; the processor holds its last finite values
    // against the rest.
    if (auto* parameter = processor.getParameters()[index])
        parameter->setValueNotifyingHost (finiteValues[(size_t) index].load());
}

void Platform::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    ++gestureCount;
    if (!suppressCommits)
        commitTransaction();
}

void Platform::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    // Never below 0: an end without a begin must not hold back the cutting of long transactions.
    auto open = gestureCount.load();
    while (open > 0 && !gestureCount.compare_exchange_weak (open, open - 1))
    {
    }
    if (!suppressCommits)
        commitTransaction();
}

void Platform::timerCallback()
{
    {
        const auto wasSuppressing = std::exchange (suppressCommits, true);
        midiLearn.applyPending();
        suppressCommits = wasSuppressing;
    }

    if (gestureCount.load() == 0 && !waitingForFade &&
        undoManager.getNumActionsInCurrentTransaction() >= kMaxActionsPerTransaction)
        undoManager.beginNewTransaction();

    if (waitingForFade && fadeWaitIsOver (fade.acknowledged.load(), waitToken, isAudioRunning(),
                                          juce::Time::getMillisecondCounterHiRes() - waitStartMs, blockMs.load()))
        drainQueue();
}

//==============================================================================
void Platform::applySnapshot (const juce::NamedValueSet& values, const Identity& newIdentity,
                              const juce::String& transactionName)
{
    commitTransaction();
    undoManager.beginNewTransaction (transactionName);
    const auto wasSuppressing = std::exchange (suppressCommits, true);

    // The identity goes first, so that undoing the transaction restores the values before the
    // name that goes with them.
    if (const auto before = identity(); before != newIdentity)
        undoManager.perform (new IdentityAction (*this, before, newIdentity));

    presets::applyValues (apvts, values);
    suppressCommits = wasSuppressing;

    // Flushes the new values into the tree inside the named transaction and closes it. When
    // nothing moved and the identity stayed, no transaction is left behind.
    commitTransaction();
}

void Platform::load (const Target& target)
{
    const bool changesSound = presets::countChangedParameters (apvts, target.values) > 0;
    enqueue ([this, target] { applyTarget (target); }, changesSound);
}

void Platform::applyTarget (const Target& target)
{
    // A load keeps the active slot.
    const auto slot = activeSlot();
    applySnapshot (target.values, { target.name, target.bank, slot }, kPresetTransactionPrefix + target.name);
}

bool Platform::loadFactory (int index, bool addToRecent)
{
    const auto& factory = presets::factoryPresets();
    if (index < 0 || index >= (int) factory.size())
        return false;

    const auto& preset = factory[(size_t) index];
    load ({ presets::factoryValues (preset), preset.name, Bank::factory });
    if (addToRecent && index > 0)
        presets::addRecent (false, preset.name);
    return true;
}

bool Platform::loadInit()
{
    return loadFactory (0, false);
}

bool Platform::loadFactoryByName (const juce::String& name)
{
    return loadFactory (presets::factoryIndexOf (name), true);
}

bool Platform::loadFile (const juce::File& file)
{
    const auto preset = presets::readPresetFile (file);
    if (!preset)
        return false;

    const bool inFolder = presets::isInPresetsFolder (file);
    const auto storedName = preset->name.trim();
    const auto name = inFolder || storedName.isEmpty() ? file.getFileNameWithoutExtension() : storedName;

    load ({ preset->values, name, inFolder ? Bank::user : Bank::file });
    if (inFolder)
        presets::addRecent (true, name);
    return true;
}

bool Platform::loadUserPreset (const juce::String& name)
{
    if (name.isEmpty())
        return false;
    return loadFile (presets::userPresetFile (name));
}

//==============================================================================
std::optional<Platform::Target> Platform::stepTarget (int delta) const
{
    std::vector<StepEntry> entries;
    const auto hidden = presets::showHiddenPresets() ? juce::StringArray() : presets::hiddenPresets();
    for (const auto& preset : presets::factoryPresets())
        if (!hidden.contains (preset.name))
            entries.push_back ({ false, preset.name });
    for (const auto& file : presets::listUserPresetFiles())
        entries.push_back ({ true, file.getFileNameWithoutExtension() });

    const auto n = (int) entries.size();
    if (n == 0 || delta == 0)
        return std::nullopt;

    // The last entry of the current name from the current side: a preset of bank "file" finds
    // the factory preset of its name, if there is one.
    const auto now = identity();
    const bool currentIsUser = now.bank == Bank::user;
    int position = delta > 0 ? -1 : 0;
    for (int i = 0; i < n; ++i)
        if (entries[(size_t) i].isUser == currentIsUser && entries[(size_t) i].name == now.name)
            position = i;

    // A user preset whose file does not read is passed over, as the browser leaves it out of its
    // list; each file is read once, and only those the step reaches.
    std::vector<std::optional<std::optional<PresetData>>> userReads ((size_t) n);
    const auto readable = [&] (int i)
    {
        const auto& entry = entries[(size_t) i];
        if (!entry.isUser)
            return true;
        auto& read = userReads[(size_t) i];
        if (!read.has_value())
            read = presets::readPresetFile (presets::userPresetFile (entry.name));
        return read->has_value();
    };

    // Steps of more than a round count around the entries that can be stepped to; computed in
    // 64 bits so that no delta can overflow.
    auto steps = std::abs (static_cast<long long> (delta));
    if (steps >= n)
    {
        int stops = 0;
        for (int i = 0; i < n; ++i)
            stops += readable (i) ? 1 : 0;
        if (stops == 0)
            return std::nullopt;
        steps %= stops;
        if (steps == 0)
            steps = stops;
    }

    const int direction = delta > 0 ? 1 : -1;
    int index = position;
    for (int sinceStop = 0; steps > 0;)
    {
        index = (index + direction + n) % n;
        if (readable (index))
        {
            --steps;
            sinceStop = 0;
        }
        else if (++sinceStop >= n)
        {
            return std::nullopt;
        }
    }

    const auto& entry = entries[(size_t) index];
    if (entry.isUser)
        return Target { (*userReads[(size_t) index])->values, entry.name, Bank::user };

    const auto factoryIndex = presets::factoryIndexOf (entry.name);
    return Target { presets::factoryValues (presets::factoryPresets()[(size_t) factoryIndex]), entry.name,
                    Bank::factory };
}

void Platform::step (int delta)
{
    // The target is worked out when the job runs, from the identity of that moment.
    enqueue (
        [this, delta]
        {
            const auto target = stepTarget (delta);
            if (!target)
                return;
            applyTarget (*target);
            if (!(target->bank == Bank::factory && target->name == kInitName))
                presets::addRecent (target->bank == Bank::user, target->name);
        },
        true);
}

//==============================================================================
Platform::Slot Platform::captureSlot() const
{
    const auto now = identity();
    return { true, { presets::captureValues (apvts), now.name, now.bank } };
}

void Platform::selectSlot (int slot)
{
    slot = juce::jlimit (0, kNumSlots - 1, slot);
    bool changesSound = false;
    {
        const juce::ScopedLock sl (lock);
        changesSound = slots[(size_t) slot].valid && slot != current.slot;
    }
    enqueue ([this, slot] { applySelectSlot (slot); }, changesSound);
}

void Platform::applySelectSlot (int slot)
{
    const auto now = identity();
    if (slot == now.slot)
        return;

    // Captured outside the lock: it reads every parameter.
    const auto captured = captureSlot();
    Slot target;
    {
        const juce::ScopedLock sl (lock);
        slots[(size_t) now.slot] = captured;
        if (!slots[(size_t) slot].valid)
            slots[(size_t) slot] = captured;
        target = slots[(size_t) slot];
    }
    applySnapshot (target.target.values, { target.target.name, target.target.bank, slot },
                   kSlotTransactionPrefix + slotLetter (slot));
}

void Platform::copySlotToOther()
{
    enqueue (
        [this]
        {
            const auto slot = activeSlot();
            const auto captured = captureSlot();
            const juce::ScopedLock sl (lock);
            slots[(size_t) slot] = captured;
            slots[(size_t) (1 - slot)] = captured;
        },
        false);
}

juce::String Platform::copyButtonLabel() const
{
    return activeSlot() == 0 ? juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B"))
                             : juce::String (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A"));
}

//==============================================================================
bool Platform::isWholeStateTransaction (const juce::String& transactionName)
{
    return transactionName.startsWith (kPresetTransactionPrefix) || transactionName.startsWith (kSlotTransactionPrefix);
}

void Platform::undo()
{
    commitTransaction();
    enqueue (
        [this]
        {
            if (undoManager.undo())
                syncTreeFromParameters();
        },
        isWholeStateTransaction (undoManager.getUndoDescription()));
}

void Platform::redo()
{
    commitTransaction();
    enqueue (
        [this]
        {
            if (undoManager.redo())
                syncTreeFromParameters();
        },
        isWholeStateTransaction (undoManager.getRedoDescription()));
}

bool Platform::canUndo() const
{
    return undoManager.canUndo();
}

bool Platform::canRedo() const
{
    return undoManager.canRedo();
}

void Platform::syncTreeFromParameters()
{
    // Undo restores the tree, and the tree sets the parameters, whose values can come back from
    // the normalised round trip a rounding step away. Left so, the tree's next flush would record
    // that step as a new edit through the undo manager and throw the redo history away.
    auto state = apvts.state;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        auto child = state.getChildWithProperty ("id", ranged->paramID);
        if (!child.isValid() || !child.hasProperty ("value"))
            continue;

        const auto real = ranged->convertFrom0to1 (ranged->getValue());
        if (!nearlyEqual ((float) child.getProperty ("value"), real))
            child.setProperty ("value", (double) real, nullptr);
    }
}

//==============================================================================
int Platform::activeSlot() const
{
    const juce::ScopedLock sl (lock);
    return current.slot;
}

Platform::Bank Platform::currentBank() const
{
    const juce::ScopedLock sl (lock);
    return current.bank;
}

juce::String Platform::currentName() const
{
    const juce::ScopedLock sl (lock);
    return current.name;
}

Platform::Identity Platform::identity() const
{
    const juce::ScopedLock sl (lock);
    return current;
}

void Platform::setIdentity (const Identity& newIdentity, bool notifyHost)
{
    bool changed = false;
    {
        const juce::ScopedLock sl (lock);
        changed = current != newIdentity;
        current = newIdentity;
    }

    // User and file presets are no host program; they report program 0.
    const auto index =
        newIdentity.bank == Bank::factory ? juce::jmax (0, presets::factoryIndexOf (newIdentity.name)) : 0;
    const auto oldIndex = programIndex.exchange (index);
    changes.sendChangeMessage();

    // The name and bank are in the host state but are no parameter: the host learns that its
    // session changed only when told. One notice per change, whatever else moved with it.
    const auto details = juce::AudioProcessorListener::ChangeDetails()
                             .withProgramChanged (index != oldIndex)
                             .withNonParameterStateChanged (changed);
    if (notifyHost && (details.programChanged || details.nonParameterStateChanged))
        processor.updateHostDisplay (details);
}

void Platform::tellHostStateChanged()
{
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
int Platform::numPrograms() const
{
    return (int) presets::factoryPresets().size();
}

juce::String Platform::programName (int index) const
{
    const auto& factory = presets::factoryPresets();
    if (index < 0 || index >= (int) factory.size())
        return {};
    const auto& preset = factory[(size_t) index];
    return index == 0 ? preset.name : preset.category + " - " + preset.name;
}

void Platform::setCurrentProgram (int index)
{
    if (index < 0 || index >= numPrograms())
        return;

    pendingProgram.store (index);
    // No load on a host thread: later calls before the message thread gets to it replace the
    // index, and the load happens once.
    if (juce::MessageManager::existsAndIsCurrentThread())
        loadPendingProgram();
    else
        triggerAsyncUpdate();
}

void Platform::handleAsyncUpdate()
{
    // A restore first: a program change the host asked for after it must land on top of it.
    if (restoreToFinish.exchange (false))
        finishRestore();
    loadPendingProgram();
}

void Platform::loadPendingProgram()
{
    // Selecting the program that is already current does nothing; host program changes never
    // enter the recent list.
    const auto index = pendingProgram.exchange (-1);
    if (index >= 0 && index != programIndex.load())
        loadFactory (index, false);
}

void Platform::setUiSize (float size)
{
    constexpr float kSmallest = 0.75f;
    constexpr float kLargest = 2.0f;
    uiSize.store (size > 0.0f ? juce::jlimit (kSmallest, kLargest, size) : 0.0f);
}
} // namespace kelvra
