#include "tools/host/Vst3Plugin.h"

#include "formats/clap/HostParameterId.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace juce
{
// Defined by the framework's Linux message loop; declared here because the modal-loop helpers
// that would wrap it are compiled out (JUCE_MODAL_LOOPS_PERMITTED is 0).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ostrel::host
{
namespace
{
// Only used until prepare() sets the real values; the instance needs some to be created.
constexpr double kCreationSampleRate = 48000.0;
constexpr int kCreationBlock = 512;
// Longer than any value text the plug-in writes.
constexpr int kTextLength = 1024;
// How long prepare() waits for the plug-in's notice of a new latency, on a loaded machine; it
// normally takes a few milliseconds.
constexpr int kLatencyNoticeTimeoutMs = 20000;
constexpr int kPumpStepMs = 2;
// A program loads on the plug-in's own message thread, and its values reach the host as edits
// from there. The load first names the preset, which the plug-in tells the host as a change of
// its session (IComponentHandler2::setDirty), and then sets the preset's values in the same call.
// So loading waits for that notice, for as long as a loaded machine may take, and then for the
// values to stand still for a while.
constexpr int kProgramLoadTimeoutMs = 20000;
constexpr int kProgramSettledMs = 100;

// The latency the plug-in itself reports at this moment, asked through its VST3 audio-processor
// interface rather than taken from what the host was last told.
std::optional<int> pluginOwnLatency (const juce::AudioPluginInstance& instance)
{
    struct ComponentFinder final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;
    instance.getExtensions (finder);
    if (finder.component == nullptr)
        return std::nullopt;

    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    const auto found = finder.component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, (void**) &processor);
    if (found != Steinberg::kResultOk || processor == nullptr)
        return std::nullopt;
    const auto latency = (int) processor->getLatencySamples();
    processor->release();
    return latency;
}

// The normalised value for a text a user typed, or nothing when the parameter has no such value.
std::optional<float> valueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const auto wanted = text.trim();

    if (parameter.isDiscrete() || parameter.isBoolean())
    {
        // Choices and switches: exactly one of the texts the plug-in shows for its steps.
        const int steps = parameter.getNumSteps();
        for (int step = 0; step < steps; ++step)
        {
            const float value = steps > 1 ? (float) step / (float) (steps - 1) : 0.0f;
            if (parameter.getText (value, kTextLength).trim().equalsIgnoreCase (wanted))
                return value;
        }
        return std::nullopt;
    }

    if (!startsWithNumber (wanted))
        return std::nullopt;

    // The plug-in clamps a number outside its range; reading its text back refuses "drive=15"
    // instead of setting 10 without a word.
    const float value = parameter.getValueForText (wanted);
    if (!readsBackAs (parameter.getText (value, kTextLength), wanted))
        return std::nullopt;
    return value;
}
} // namespace

juce::String vst3ParameterId (const juce::String& parameterId)
{
    return juce::String (ostrel::clap::hostParameterId (parameterId));
}

namespace
{
// The framework's editor for the hosted plug-in (its VST3 view, embedded through XEmbed), placed
// on the desktop inside the host's own X11 window, which follows the editor's size.
class Vst3Editor final : public HostedEditor, private juce::ComponentListener
{
public:
    // The window is on the screen already, as in any host: the plug-in's window then becomes
    // visible inside a visible one, and the server asks it to paint.
    Vst3Editor (Vst3Plugin& hostedPlugin, std::unique_ptr<juce::AudioProcessorEditor> openedEditor,
                std::unique_ptr<X11Window> shownWindow)
        : plugin (hostedPlugin)
        , editor (std::move (openedEditor))
        , hostWindow (std::move (shownWindow))
    {
        editor->addComponentListener (this);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0, reinterpret_cast<void*> (hostWindow->id()));
        // Showing it attaches the plug-in's view, which then gives its size.
        editor->setVisible (true);
        followEditorSize();
    }

    ~Vst3Editor() override
    {
        editor->removeComponentListener (this);
        // Removes the plug-in's view and tells the instance its editor is gone.
        editor.reset();
        hostWindow.reset();
    }

    X11Window& window() override { return *hostWindow; }
    void idle (int milliseconds) override { plugin.idle (milliseconds); }

    // As a host resizes the view when the user drags its window: the plug-in's view may adjust
    // the size it is offered. True when it took this one (in physical pixels, to a pixel).
    bool resize (int width, int height)
    {
        const double scale = pixelScale();
        editor->setSize (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
        return std::abs (hostWindow->width() - width) <= 1 && std::abs (hostWindow->height() - height) <= 1;
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            followEditorSize();
    }

    double pixelScale() const
    {
        const auto* peer = editor->getPeer();
        return (peer != nullptr ? peer->getPlatformScaleFactor() : 1.0) * editor->getDesktopScaleFactor();
    }

    void followEditorSize()
    {
        const double scale = pixelScale();
        hostWindow->resize (juce::roundToInt (editor->getWidth() * scale),
                            juce::roundToInt (editor->getHeight() * scale));
    }

    Vst3Plugin& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<X11Window> hostWindow;
};
} // namespace

std::unique_ptr<HostedEditor> Vst3Plugin::openEditor (juce::String& error, int width, int height)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        return nullptr;
    }

    std::string reason;
    auto window = X11Window::open (editor->getWidth(), editor->getHeight(), "OSTREL test host", reason);
    if (window == nullptr)
    {
        error = juce::String (reason);
        return nullptr;
    }
    if (!window->show())
    {
        error = "the X server did not map the host's window";
        return nullptr;
    }

    // The view opens at its own size; a host that remembers another resizes it at once.
    auto opened = std::make_unique<Vst3Editor> (*this, std::move (editor), std::move (window));
    if (width > 0 && height > 0 && !opened->resize (width, height))
    {
        error = "the editor does not take the size " + juce::String (width) + "x" + juce::String (height);
        return nullptr;
    }
    return opened;
}

Vst3Plugin::Vst3Plugin (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description)
    : plugin (std::move (instance))
    , pluginDescription (description)
{
    plugin->addListener (&changes);
}

Vst3Plugin::~Vst3Plugin()
{
    plugin->removeListener (&changes);
}

bool Vst3Plugin::prepare (double sampleRate, int maximumBlock, int channels)
{
    if (channels < 1 || channels > 2 || maximumBlock < 1)
        return false;

    // Buses can only change while the plug-in is inactive, and releasing also makes the next
    // prepareToPlay start the plug-in afresh even at an unchanged rate and block size.
    plugin->releaseResources();
    preparedBlock = 0;

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (!plugin->setBusesLayout (layout))
        return false;

    plugin->prepareToPlay (sampleRate, maximumBlock);
    preparedBlock = maximumBlock;

    // Preparing sets the plug-in's latency, but the host hears of it only through a notice that
    // the plug-in sends from its own message thread and that this thread then takes from its
    // queue. Waiting for it here means latencySamples() is right as soon as prepare() returns.
    if (const auto latency = pluginOwnLatency (*plugin))
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + kLatencyNoticeTimeoutMs;
        while (plugin->getLatencySamples() != *latency && juce::Time::getMillisecondCounterHiRes() < deadline)
            idle (kPumpStepMs);
    }
    return true;
}

void Vst3Plugin::process (juce::AudioBuffer<float>& buffer)
{
    jassert (preparedBlock > 0);
    const int total = buffer.getNumSamples();
    // Never hand the plug-in more than it was prepared for, even if the caller does.
    for (int start = 0; start < total; start += preparedBlock)
    {
        const int length = juce::jmin (preparedBlock, total - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        plugin->processBlock (block, midi);
        midi.clear();
    }
}

juce::AudioProcessorParameter* Vst3Plugin::findParameter (const juce::String& id) const
{
    const auto hostId = vst3ParameterId (id);
    for (auto* parameter : plugin->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (const auto parameterId = hosted->getParameterID(); parameterId == hostId || parameterId == id)
                return parameter;
    return nullptr;
}

bool Vst3Plugin::setParameterText (const juce::String& id, const juce::String& text)
{
    auto* parameter = findParameter (id);
    if (parameter == nullptr)
        return false;

    const auto value = valueForText (*parameter, text);
    if (!value)
        return false;

    // The host passes the change to the plug-in's processor with the next block.
    parameter->setValueNotifyingHost (*value);
    return true;
}

std::vector<float> Vst3Plugin::parameterValues() const
{
    std::vector<float> values;
    for (auto* parameter : plugin->getParameters())
        values.push_back (parameter->getValue());
    return values;
}

bool Vst3Plugin::loadFactoryPreset (const juce::String& name)
{
    int program = -1;
    for (int i = 0; i < plugin->getNumPrograms() && program < 0; ++i)
    {
        // "Init", or a category, " - " and the name.
        const auto programName = plugin->getProgramName (i);
        if (programName == name || programName.fromFirstOccurrenceOf (" - ", false, false) == name)
            program = i;
    }
    if (program < 0)
        return false;
    // The program in force already: the plug-in loads nothing and tells nothing.
    if (plugin->getCurrentProgram() == program)
        return true;

    const int marks = dirtyMarks();
    plugin->setCurrentProgram (program);

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + kProgramLoadTimeoutMs;
    while (dirtyMarks() == marks)
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        idle (kPumpStepMs);
    }

    auto last = parameterValues();
    auto lastMove = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        idle (kPumpStepMs);
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (auto values = parameterValues(); values != last)
        {
            last = std::move (values);
            lastMove = now;
        }
        if (now - lastMove >= kProgramSettledMs)
            return true;
    }
}

int Vst3Plugin::latencySamples()
{
    return plugin->getLatencySamples();
}

void Vst3Plugin::idle (int milliseconds)
{
    // The plug-in runs its timers on its own message thread; what reaches the host from there
    // (a latency change, for one) is queued for this thread, which is the host's message thread.
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

std::unique_ptr<Vst3Plugin> Vst3Plugin::load (const juce::File& module, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, module.getFullPathName());
    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + module.getFullPathName();
        return nullptr;
    }

    juce::String creationError;
    auto instance =
        format.createInstanceFromDescription (*types[0], kCreationSampleRate, kCreationBlock, creationError);
    if (instance == nullptr)
    {
        error = "could not create the plug-in in " + module.getFullPathName() + ": " + creationError;
        return nullptr;
    }
    return std::make_unique<Vst3Plugin> (std::move (instance), *types[0]);
}

std::unique_ptr<HostedPlugin> loadVst3Plugin (const juce::File& module, juce::String& error)
{
    return Vst3Plugin::load (module, error);
}
} // namespace ostrel::host
