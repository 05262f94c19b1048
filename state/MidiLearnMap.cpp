/*
 * Turns control-change messages on the audio thread into bindings and pending values held in
 * lock-free tables indexed by controller number. The message thread later applies those values to
 * the processor's parameters and sends the change messages the audio thread cannot send itself. A
 * binding is stored as a parameter's position in the parameter list. learningIndex arms a learn
 * that processMidi completes with the next usable controller, and the changed flag carries that
 * news to applyPending. toValueTree and restore move the bindings in and out of the host state,
 * and forget and clearAll only ever clear entries.
 */
#include "state/MidiLearnMap.h"

#include "processor/OstrelProcessor.h"
#include "state/NearlyEqual.h"

#include <algorithm>
#include <cmath>

namespace kelvra
{
namespace
{
// The high nibble of the status byte is the message type; the low nibble, the channel, is masked
// off, so every channel matches.
constexpr std::uint8_t kStatusTypeMask = 0xF0;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kDataMask = 0x7F;
// The largest 7-bit data value, so a data byte of 64 becomes 64 / 127, about 0.504.
constexpr float kMaxDataValue = 127.0f;
constexpr int kControlChangeBytes = 3;

// Beyond any controller number, and within an int.
constexpr long long kFarBeyondAnyController = 1000000000;

// "cc" as an integer, -1 when absent. A text reads as the framework reads an integer (white
// space, a minus sign, digits) but saturates where that reading overflows: "-2147483648" is
// undefined behaviour there, and no number that large is a controller anyway.
int controllerNumberOf (const juce::ValueTree& entry)
{
    const auto* stored = entry.getPropertyPointer ("cc");
    if (stored == nullptr)
        return -1;

    // A stored number is truncated toward zero, so 5.9 gives 5; any magnitude of a billion or more
    // gives -1.
    if (!stored->isString())
    {
        const auto number = static_cast<double> (*stored);
        return std::abs (number) < (double) kFarBeyondAnyController ? static_cast<int> (number) : -1;
    }

    const auto text = stored->toString();
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    long long value = 0;
    // Each digit step is capped, so "99999999999" stops at 1000000000, which isUsableController
    // then rejects. Reading ends at the first non-digit, so "12x" gives 12.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (long long) (*p - '0'), kFarBeyondAnyController);
    return static_cast<int> (negative ? -value : value);
}
} // namespace

MidiLearnMap::MidiLearnMap (OstrelProcessor& p)
    : processor (p)
{
    for (int cc = 0; cc < kNumControllers; ++cc)
    {
        // Each entry is set explicitly; -1 marks an unbound controller.
        ccToParameter[(size_t) cc].store (-1);
        pendingValues[(size_t) cc].store (0.0f);
        dirty[(size_t) cc].store (false);
    }
}

void MidiLearnMap::unbindPosition (std::int32_t position) noexcept
{
    for (auto& entry : ccToParameter)
    {
        auto expected = position;
        // Only entries that still hold this position are cleared; an entry the other thread has
        // meanwhile rebound to another parameter is left alone.
        entry.compare_exchange_strong (expected, -1);
    }
}

void MidiLearnMap::processMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        if (event.numBytes < kControlChangeBytes || (event.data[0] & kStatusTypeMask) != kControlChange)
            continue;

        const int cc = event.data[1] & kDataMask;
        if (!isUsableController (cc))
            continue;

        // A plain load keeps the common case, with nothing armed, free of a read-modify-write. The
        // exchange then lets only one message take the learn, even against a concurrent cancel.
        if (learningIndex.load() >= 0)
        {
            const auto position = learningIndex.exchange (-1);
            if (position >= 0)
            {
                // Unbind first, store second: the message thread only ever clears entries, so the
                // parameter cannot be left with its old controller as well.
                unbindPosition (position);
                ccToParameter[(size_t) cc].store (position);
                changed.store (true);
            }
        }

        // The message that completed a learn also sets the value, so the parameter moves to the
        // controller's position at once. Between calls to applyPending only the latest value per
        // controller survives.
        if (ccToParameter[(size_t) cc].load() >= 0)
        {
            pendingValues[(size_t) cc].store ((float) (event.data[2] & kDataMask) / kMaxDataValue);
            dirty[(size_t) cc].store (true);
        }
    }
}

int MidiLearnMap::applyPending()
{
    // Marks this thread for the whole call and clears the mark on every way out of the function.
    struct ApplyingMark
    {
        explicit ApplyingMark (std::atomic<std::thread::id>& t)
            : thread (t)
        {
            thread.store (std::this_thread::get_id());
        }
        ~ApplyingMark() { thread.store (std::thread::id {}); }
        std::atomic<std::thread::id>& thread;
    } const mark (applyingThread);

    const auto& parameters = processor.getParameters();
    int count = 0;

    for (int cc = 0; cc < kNumControllers; ++cc)
    {
        // The flag is cleared before the value is read. A value the audio thread writes after this
        // point sets the flag again and is applied on the next call rather than lost.
        if (!dirty[(size_t) cc].exchange (false))
            continue;

        // A value whose controller was unbound in the meantime is dropped.
        const auto position = ccToParameter[(size_t) cc].load();
        if (position < 0 || position >= parameters.size())
            continue;

        auto* parameter = parameters.getUnchecked (position);
        float target = pendingValues[(size_t) cc].load();
        // Choices and switches land exactly on a step rather than between two.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            target = ranged->convertTo0to1 (ranged->convertFrom0to1 (target));

        // A controller that resends the current value causes no gesture and no host notification.
        if (nearlyEqual (parameter->getValue(), target))
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target);
        parameter->endChangeGesture();
        ++count;
    }

    // Checked after the loop so that a learn completed while values were being applied is still
    // reported.
    if (changed.exchange (false))
        bindingsChanged();
    return count;
}

void MidiLearnMap::bindingsChanged()
{
    sendChangeMessage();
    if (onBindingsChanged)
        onBindingsChanged();
}

void MidiLearnMap::startLearning (const juce::String& paramId)
{
    const int position = indexOfParameter (paramId);
    if (position < 0)
        return;
    learningIndex.store (position);
    sendChangeMessage();
}

void MidiLearnMap::cancelLearning()
{
    // Listeners hear a message only when something was actually armed.
    if (learningIndex.exchange (-1) >= 0)
        sendChangeMessage();
}

juce::String MidiLearnMap::learningParameterId() const
{
    return parameterIdAt (learningIndex.load());
}

void MidiLearnMap::forget (const juce::String& paramId)
{
    const int position = indexOfParameter (paramId);
    if (position < 0)
        return;

    for (auto& entry : ccToParameter)
    {
        auto expected = position;
        // A parameter follows at most one controller, so the first cleared entry ends the search.
        if (entry.compare_exchange_strong (expected, -1))
        {
            bindingsChanged();
            return;
        }
    }
}

void MidiLearnMap::clearAll()
{
    bool unbound = false;
    for (auto& entry : ccToParameter)
        unbound = entry.exchange (-1) >= 0 || unbound;
    learningIndex.store (-1);
    // When nothing was bound, only the cancelled learn is announced, and the host is not told its
    // state changed.
    if (unbound)
        bindingsChanged();
    else
        sendChangeMessage();
}

int MidiLearnMap::ccOf (const juce::String& paramId) const
{
    const int position = indexOfParameter (paramId);
    if (position < 0)
        return -1;

    for (int cc = 0; cc < kNumControllers; ++cc)
        if (ccToParameter[(size_t) cc].load() == position)
            return cc;
    return -1;
}

int MidiLearnMap::indexOfParameter (const juce::String& paramId) const
{
    const auto& parameters = processor.getParameters();
    // A linear search by id. Parameters that have no id are skipped.
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters.getUnchecked (i)))
            if (withId->getParameterID() == paramId)
                return i;
    return -1;
}

juce::String MidiLearnMap::parameterIdAt (int position) const
{
    const auto& parameters = processor.getParameters();
    if (position < 0 || position >= parameters.size())
        return {};
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters.getUnchecked (position)))
        return withId->getParameterID();
    return {};
}

std::vector<MidiLearnMap::CcMapping> MidiLearnMap::mappings() const
{
    std::vector<CcMapping> result;
    for (int cc = 0; cc < kNumControllers; ++cc)
    {
        // An unbound entry gives parameterIdAt(-1), which is empty, so it is left out.
        auto id = parameterIdAt (ccToParameter[(size_t) cc].load());
        if (id.isNotEmpty())
            result.push_back ({ cc, std::move (id) });
    }
    return result;
}

juce::ValueTree MidiLearnMap::toValueTree() const
{
    juce::ValueTree midi ("MIDI");
    for (const auto& mapping : mappings())
    {
        juce::ValueTree entry ("CC");
        // Stored as a number, so controllerNumberOf reads it back through its numeric branch.
        entry.setProperty ("cc", mapping.cc, nullptr);
        entry.setProperty ("param", mapping.paramId, nullptr);
        midi.appendChild (entry, nullptr);
    }
    return midi;
}

void MidiLearnMap::restore (const juce::ValueTree& tree)
{
    for (auto& entry : ccToParameter)
        entry.store (-1);
    learningIndex.store (-1);
    // A learn the audio thread completed before the restore is gone with it: nothing is owed.
    changed.store (false);

    // Children are read whatever their type; a later entry for the same controller or the same
    // parameter replaces an earlier one, as learning would.
    for (const auto& child : tree)
    {
        // A tree with no children leaves every binding cleared.
        const int cc = controllerNumberOf (child);
        const int position = indexOfParameter (child.getProperty ("param").toString());
        if (!isUsableController (cc) || position < 0)
            continue;
        // The later entry wins in both directions: unbinding drops an earlier controller of this
        // parameter, and the store overwrites an earlier parameter of this controller.
        unbindPosition (position);
        ccToParameter[(size_t) cc].store (position);
    }

    // Only the listeners are told, not onBindingsChanged, because a restore comes from the host
    // rather than from the user.
    sendChangeMessage();
}
} // namespace kelvra
