// The host state block: what a host stores with its project and gives back when the project is
// reopened, a host-side preset is recalled or an instance is copied.

#include "state/Platform.h"

#include "processor/OstrelProcessor.h"
#include "state/FactoryPresetTable.h"
#include "state/UntrustedXml.h"
#include "state/UserPresetFiles.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace kelvra
{
namespace
{
// "VC2!" read as a little-endian 32-bit integer: the framework's binary XML form.
constexpr std::uint32_t kBlockMagic = 0x21324356;
// Magic and text length; the text follows, then a zero byte.
constexpr int kHeaderBytes = 8;

// Our elements carry at most four attributes. Reading an attribute by position walks the
// element's list, so an element with thousands would take long enough to stall the host.
constexpr int kMaxAttributesPerElement = 64;

constexpr int kStateVersion = 1;
// In normalised units: a parameter this close to its restored value has not moved.
constexpr double kUnmovedTolerance = 1.0e-6;

const juce::Identifier kStateVersionProperty { "stateVersion" };
const juce::Identifier kPresetNameProperty { "presetName" };
const juce::Identifier kPresetBankProperty { "presetBank" };
const juce::Identifier kUiSizeProperty { "uiSize" };
const juce::Identifier kParamType { "PARAM" };
const juce::Identifier kMidiType { "MIDI" };
const juce::Identifier kIdProperty { "id" };
const juce::Identifier kValueProperty { "value" };

const juce::String kInitName { "Init" };
const juce::String kFactoryText { "factory" };
const juce::String kUserText { "user" };
const juce::String kFileText { "file" };

// A double as a float, infinite where it does not fit rather than whatever the conversion of an
// out-of-range value would give.
float asFloat (double value) noexcept
{
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float> (value);
}

// A stored property read as a number, the way the parameter tree reads it: a text that is no
// number reads as 0.
float numberOf (const juce::var& stored)
{
    return asFloat (static_cast<double> (stored));
}

// The id of an element, compared as the parameter tree finds the element of a parameter: as
// text, exactly, whatever the element's type.
juce::String idOf (const juce::ValueTree& child)
{
    return child.getProperty (kIdProperty).toString();
}

// The "value" of the first element of that id, when it has one.
std::optional<juce::var> storedValueOf (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (idOf (child) == id)
        {
            if (const auto* value = child.getPropertyPointer (kValueProperty))
                return *value;
            return std::nullopt;
        }
    return std::nullopt;
}

// Whether the parameter is where the stored value puts it, within 1e-6 of its normalised range.
bool holds (const juce::RangedAudioParameter& parameter, const juce::var& stored)
{
    const auto target = static_cast<double> (parameter.convertTo0to1 (numberOf (stored)));
    return std::abs (target - static_cast<double> (parameter.getValue())) <= kUnmovedTolerance;
}

// The parameter's value in real units, snapped as the parameter itself stores it.
double realValueOf (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return static_cast<double> (range.snapToLegalValue (parameter.convertFrom0to1 (parameter.getValue())));
}

// The text of the block, or null when the block is too short, has another magic or a length of
// 0 or less (read as signed, as the framework reads it). A length beyond the block takes what
// is there; anything behind the text (a format layer's own data) is not read.
std::unique_ptr<juce::XmlElement> parseBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= kHeaderBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kBlockMagic)
        return nullptr;

    const auto length = static_cast<std::int32_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return nullptr;

    // Handed over as bytes: the reader checks that they are UTF-8 before any text is made of them.
    // The text ends at its first zero, so a length beyond the block that takes in the block's
    // closing zero byte reads just the same.
    const auto textBytes = juce::jmin (length, sizeInBytes - kHeaderBytes);
    return parseUntrustedXml (bytes + kHeaderBytes, static_cast<size_t> (textBytes));
}
// The element as a tree with every attribute as a text property, or an invalid tree when an
// element has more attributes than we would ever write. The framework's own conversion takes
// an attribute named "base64:..." for binary data and allocates whatever size its text states,
// and asserts on text content; a block from elsewhere may hold either. Text content is left out,
// as the framework's conversion leaves it out.
juce::ValueTree treeFromXml (const juce::XmlElement& element)
{
    const auto attributes = element.getNumAttributes();
    if (attributes > kMaxAttributesPerElement)
        return {};

    juce::ValueTree tree (element.getTagName());
    for (int i = 0; i < attributes; ++i)
        tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);

    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        auto childTree = treeFromXml (*child);
        if (!childTree.isValid())
            return {};
        tree.appendChild (childTree, nullptr);
    }
    return tree;
}
} // namespace

//==============================================================================
juce::String Platform::bankName (Bank bank)
{
    switch (bank)
    {
        case Bank::user:
            return kUserText;
        case Bank::file:
            return kFileText;
        case Bank::factory:
            break;
    }
    return kFactoryText;
}

Platform::Bank Platform::bankFromName (const juce::String& name)
{
    if (name == kUserText)
        return Bank::user;
    if (name == kFileText)
        return Bank::file;
    return Bank::factory;
}

std::vector<juce::RangedAudioParameter*> Platform::rangedParameters() const
{
    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);
    return parameters;
}

//==============================================================================
void Platform::getState (juce::MemoryBlock& destination) const
{
    juce::ValueTree restored;
    {
        const juce::ScopedLock sl (lock);
        restored = lastRestoredState;
    }
    const auto now = identity();

    juce::ValueTree state (stateType);
    state.setProperty (kStateVersionProperty, kStateVersion, nullptr);
    state.setProperty (kPresetNameProperty, now.name, nullptr);
    state.setProperty (kPresetBankProperty, bankName (now.bank), nullptr);
    if (const auto size = uiSize.load(); size > 0.0f)
        state.setProperty (kUiSizeProperty, static_cast<double> (size), nullptr);

    juce::StringArray knownIds;
    for (auto* parameter : rangedParameters())
    {
        knownIds.add (parameter->paramID);

        juce::ValueTree element (kParamType);
        element.setProperty (kIdProperty, parameter->paramID, nullptr);

        // A value that has not moved since the restore keeps its text, whatever number format
        // wrote it, so that the host sees an untouched state as unchanged.
        if (const auto stored = storedValueOf (restored, parameter->paramID); stored && holds (*parameter, *stored))
            element.setProperty (kValueProperty, *stored, nullptr);
        else
            element.setProperty (kValueProperty, realValueOf (*parameter), nullptr);
        state.appendChild (element, nullptr);
    }

    // Values of parameters this build does not know, from a newer version or another variant,
    // survive a save.
    for (const auto& child : restored)
        if (child.hasType (kParamType) && !knownIds.contains (idOf (child)))
            state.appendChild (child.createCopy(), nullptr);

    state.appendChild (midiLearn.toValueTree(), nullptr);

    destination.reset();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

void Platform::setState (const void* data, int sizeInBytes)
{
    lastStateWasAccepted.store (false);

    // Whatever the block, a program change the host asked for earlier must not land on top of a
    // restore. The asynchronous update itself stays: it may still owe an earlier restore its
    // message-thread half, and with nothing pending it loads no program.
    pendingProgram.store (-1);

    auto xml = parseBlock (data, sizeInBytes);
    // Compared by hand: hasTagName asserts in debug builds when only the letter case differs.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    // The parameter tree's state keeps the spelling it was built with.
    xml->setTagName (stateType.toString());
    auto tree = treeFromXml (*xml);
    xml.reset();
    if (!tree.isValid())
        return;

    const auto name = tree.getProperty (kPresetNameProperty, kInitName).toString();
    auto bank = bankFromName (tree.getProperty (kPresetBankProperty).toString());
    // The name of a user preset becomes a file path when the preset is saved over, renamed or
    // deleted; a name that would not lie directly in the presets folder names no user preset.
    if (bank == Bank::user && presets::userPresetFile (name) == juce::File())
        bank = Bank::file;
    if (const auto size = static_cast<double> (tree.getProperty (kUiSizeProperty, 0.0)); size > 0.0)
        setUiSize (asFloat (size));

    midiLearn.restore (tree.getChildWithName (kMidiType));

    tree.removeChild (tree.getChildWithName (kMidiType), nullptr);
    for (const auto& property : { kStateVersionProperty, kPresetNameProperty, kPresetBankProperty, kUiSizeProperty })
        tree.removeProperty (property, nullptr);

    // Cleaning, so that nothing the parameters cannot hold reaches them. Everything here reads
    // the first element of a parameter's id; later ones are never used.
    const auto parameters = rangedParameters();
    std::map<juce::String, juce::RangedAudioParameter*> byId;
    for (auto* parameter : parameters)
        byId.emplace (parameter->paramID, parameter);

    std::map<juce::String, juce::ValueTree> firstOfId;
    for (const auto& child : tree)
        if (const auto id = idOf (child); byId.count (id) > 0)
            firstOfId.emplace (id, child);

    for (auto& [id, child] : firstOfId)
    {
        if (!child.hasProperty (kValueProperty))
            continue;
        const auto value = numberOf (child.getProperty (kValueProperty));
        const auto& range = byId[id]->getNormalisableRange();
        if (!std::isfinite (value))
            child.removeProperty (kValueProperty, nullptr);
        else if (value < range.start)
            child.setProperty (kValueProperty, static_cast<double> (range.start), nullptr);
        else if (value > range.end)
            child.setProperty (kValueProperty, static_cast<double> (range.end), nullptr);
    }

    const auto restored = tree.createCopy();
    {
        const juce::ScopedLock sl (lock);
        changeQueue.clear();
        slots = {};
        lastRestoredState = restored;
    }

    // Only the parameters themselves are set here, on whatever thread the host restores from:
    // setting one takes nothing but that parameter's own lock. The parameter tree's state, its
    // lock and the undo history are left to the message thread (finishRestore), where a change
    // gesture holds a parameter's lock while it takes the tree's: a host thread that held the
    // tree's lock while setting parameters would take the two the other way round and deadlock.
    // A value the block does not hold goes back to its default, so that a restore never depends
    // on what was there before.
    for (auto* parameter : parameters)
    {
        if (const auto stored = storedValueOf (restored, parameter->paramID))
        {
            if (!holds (*parameter, *stored))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (numberOf (*stored)));
        }
        else if (parameter->getValue() != parameter->getDefaultValue())
        {
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        }
    }

    {
        const juce::ScopedLock sl (lock);
        current = { name, bank, 0 };
    }
    programIndex.store (bank == Bank::factory ? juce::jmax (0, presets::factoryIndexOf (name)) : 0);
    changes.sendChangeMessage();

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        finishRestore();
    }
    else
    {
        restoreToFinish.store (true);
        triggerAsyncUpdate();
    }

    lastStateWasAccepted.store (true);
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

void Platform::finishRestore()
{
    // The flush brings the tree in line with the restored parameters inside the open transaction,
    // which the clearing then throws away with the rest of the history: the tree never records
    // the restore as an edit.
    apvts.copyState();
    undoManager.clearUndoHistory();
    endFadeWait();
}
} // namespace kelvra
