#include "formats/clap/ClapWrapper.h"

#include "formats/clap/CallGuard.h"
#include "formats/clap/HostParameterId.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

// The CLAP ids are the VST3 module's parameter ids; the framework's VST3 client must hash the
// id strings and clear the top bit, as it does by default.
#if defined(JUCE_FORCE_USE_LEGACY_PARAM_IDS) && JUCE_FORCE_USE_LEGACY_PARAM_IDS
#error "The CLAP parameter ids follow the VST3 client's hashed ids, not its legacy positions"
#endif
#if defined(JUCE_USE_STUDIO_ONE_COMPATIBLE_PARAMETERS) && !JUCE_USE_STUDIO_ONE_COMPATIBLE_PARAMETERS
#error "The CLAP parameter ids follow the VST3 client's ids with the top bit cleared"
#endif

namespace ostrel::clap
{
namespace
{
// Room for this many MIDI events in one segment, reserved when activating; more are dropped
// rather than allocated for on the audio thread.
constexpr int kMaxMidiEventsPerSegment = 1024;
// What one short MIDI message takes in a juce::MidiBuffer: its sample position, its size field
// and up to three bytes.
constexpr int kMidiBufferBytesPerEvent = 4 + 2 + 3;
// Bytes asked of the host's stream per read when loading state.
constexpr std::size_t kStateReadChunk = 4096;

constexpr clap_id kMainPortId = 0;
constexpr clap_id kStereoConfigId = 0;
constexpr clap_id kMonoConfigId = 1;
constexpr std::uint32_t kNumPortsConfigs = 2;

bool isCoreEvent (const clap_event_header_t& event) noexcept
{
    return event.space_id == CLAP_CORE_EVENT_SPACE_ID;
}

bool isParameterValue (const clap_event_header_t& event) noexcept
{
    return isCoreEvent (event) && event.type == CLAP_EVENT_PARAM_VALUE &&
           event.size >= sizeof (clap_event_param_value_t);
}

bool isMidi (const clap_event_header_t& event) noexcept
{
    return isCoreEvent (event) && event.type == CLAP_EVENT_MIDI && event.size >= sizeof (clap_event_midi_t);
}

juce::AudioChannelSet channelSet (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

juce::AudioProcessor::BusesLayout layoutFor (int channels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (channels));
    layout.outputBuses.add (channelSet (channels));
    return layout;
}

void copyName (const juce::String& text, char* destination, std::size_t size)
{
    text.copyToUTF8 (destination, size);
}

bool pushToHost (const clap_output_events_t* out, const ParameterEvent& change, clap_id id, void* cookie)
{
    if (change.kind == ParameterEvent::Kind::value)
    {
        clap_event_param_value_t event {};
        event.header.size = sizeof (event);
        event.header.time = 0;
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        event.header.flags = change.flags;
        event.param_id = id;
        event.cookie = cookie;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = change.value;
        return out->try_push (out, &event.header);
    }

    clap_event_param_gesture_t event {};
    event.header.size = sizeof (event);
    event.header.time = 0;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = change.kind == ParameterEvent::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                          : CLAP_EVENT_PARAM_GESTURE_END;
    event.header.flags = change.flags;
    event.param_id = id;
    return out->try_push (out, &event.header);
}

// Marks the calling thread as the one doing something the parameter listeners must not report.
class ScopedThreadMark
{
public:
    explicit ScopedThreadMark (std::atomic<std::thread::id>& markToSet) noexcept
        : mark (markToSet)
    {
        mark.store (std::this_thread::get_id());
    }
    ~ScopedThreadMark() { mark.store (std::thread::id {}); }

private:
    std::atomic<std::thread::id>& mark;
};

// A host's plain value within the parameter's range, clamped while still a double: a value
// beyond the range of float has no float to become.
float plainWithinRange (const juce::RangedAudioParameter& p, double value) noexcept
{
    const auto& range = p.getNormalisableRange();
    return (float) std::clamp (value, (double) range.start, (double) range.end);
}

// Whether a text that the parameter reads as its fallback value (what its reading gives for a
// text it cannot read: 0 where no number leads, the first choice for an unknown label) really
// names that value: as the parameter's own text for it, or as a number that lands on it.
bool namesFallbackValue (const juce::RangedAudioParameter& p, const juce::String& text, float normalised)
{
    constexpr int kLongestText = 1024;
    if (text.equalsIgnoreCase (p.getText (normalised, kLongestText).trim()))
        return true;

    auto start = text.getCharPointer();
    if (*start == '+' || *start == '-')
        ++start;
    if (*start == '.')
        ++start;
    if (!start.isDigit())
        return false;
    return p.convertTo0to1 (plainWithinRange (p, text.getDoubleValue())) == normalised;
}

// A main-thread call that reaches the framework or the processor, run where the framework's
// messages run (see hostMessageLoop::runOnMessageThread); its result comes back with it.
template <typename Call>
auto onMessageThread (Call&& call)
{
    using Result = decltype (call());
    if constexpr (std::is_void_v<Result>)
    {
        hostMessageLoop::runOnMessageThread (call);
    }
    else
    {
        std::optional<Result> result;
        hostMessageLoop::runOnMessageThread ([&] { result.emplace (call()); });
        return std::move (*result);
    }
}

// An entry point that is such a call.
template <typename Result, typename Call>
Result onMessageThreadGuarded (Result failed, Call&& call) noexcept
{
    return guarded (failed, [&] { return onMessageThread (call); });
}

bool isEmbeddedX11 (const char* api, bool isFloating) noexcept
{
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && !isFloating;
}
} // namespace

ClapWrapper::ClapWrapper (const clap_host_t* hostToUse, const clap_plugin_descriptor_t* descriptor,
                          std::unique_ptr<juce::AudioProcessor> processorToWrap, StateCheck stateCheck,
                          ControllerCheck changeFromController)
    : host (hostToUse)
    , processor (std::move (processorToWrap))
    , stateAccepted (std::move (stateCheck))
    , fromController (std::move (changeFromController))
{
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return guarded (false, [p] { return from (p).init(); }); };
    plugin.destroy = [] (const clap_plugin_t* p)
    {
        guarded (
            [p]
            {
                const std::lock_guard<std::mutex> lock (lifetimeLock());
                delete &from (p);
            });
    };
    plugin.activate = [] (const clap_plugin_t* p, double rate, std::uint32_t, std::uint32_t maxFrames)
    { return guarded (false, [&] { return from (p).activate (rate, maxFrames); }); };
    plugin.deactivate = [] (const clap_plugin_t* p) { guarded ([p] { from (p).deactivate(); }); };
    plugin.start_processing = [] (const clap_plugin_t* p)
    {
        return guarded (false,
                        [p]
                        {
                            from (p).processing = true;
                            return true;
                        });
    };
    plugin.stop_processing = [] (const clap_plugin_t* p) { guarded ([p] { from (p).stopProcessing(); }); };
    plugin.reset = [] (const clap_plugin_t* p) { guarded ([p] { from (p).processor->reset(); }); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* block)
    {
        return guarded<clap_process_status> (
            CLAP_PROCESS_ERROR,
            [&]() -> clap_process_status { return block != nullptr ? from (p).process (*block) : CLAP_PROCESS_ERROR; });
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id)
    { return guarded<const void*> (nullptr, [&] { return from (p).extension (id); }); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { guarded ([p] { from (p).onMainThread(); }); };

    indexParameters();
    processor->addListener (this);
}

void ClapWrapper::indexParameters()
{
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        parameters.add (ranged);
        // The same string as the VST3 client hashes: the parameter's id, or its position for a
        // parameter without one (which this wrapper does not serve).
        hostIds.push_back (hostParameterId (ranged != nullptr ? ranged->getParameterID()
                                                              : juce::String (parameter->getParameterIndex())));
    }

    for (int index = 0; index < (int) hostIds.size(); ++index)
        positionsById.emplace_back (hostIds[(size_t) index], index);
    std::sort (positionsById.begin(), positionsById.end());
    // Two id strings with one hash would make one of them unreachable, in the VST3 module too.
    hostIdsUnique =
        std::adjacent_find (positionsById.begin(), positionsById.end(),
                            [] (const auto& a, const auto& b) { return a.first == b.first; }) == positionsById.end();
    jassert (hostIdsUnique);
}

ClapWrapper::~ClapWrapper()
{
    // The processor's timers and asynchronous updates run on the message thread, so it goes
    // there too: none of them can be half way through meanwhile.
    try
    {
        onMessageThread ([this] { releaseProcessor(); });
    }
    catch (...)
    {
    }

    if (attachedToLoop)
        hostMessageLoop::detach (loopClient);
}

void ClapWrapper::releaseProcessor()
{
    // A host may destroy the plug-in with its editor still open; the editor goes first.
    destroyGui();
    processor->removeListener (this);
    const std::unique_ptr<juce::AudioProcessor> going (std::move (processor));
    if (active)
        going->releaseResources();
}

std::mutex& ClapWrapper::lifetimeLock()
{
    static std::mutex lock;
    return lock;
}

ClapWrapper& ClapWrapper::from (const clap_plugin_t* p) noexcept
{
    return *static_cast<ClapWrapper*> (p->plugin_data);
}

bool ClapWrapper::init()
{
    if (!hostIdsUnique)
        return false;

    const auto hostExtension = [this] (const char* id)
    { return host->get_extension != nullptr ? host->get_extension (host, id) : nullptr; };
    hostParams = static_cast<const clap_host_params_t*> (hostExtension (CLAP_EXT_PARAMS));
    hostLatency = static_cast<const clap_host_latency_t*> (hostExtension (CLAP_EXT_LATENCY));
    hostGui = static_cast<const clap_host_gui_t*> (hostExtension (CLAP_EXT_GUI));
    hostState = static_cast<const clap_host_state_t*> (hostExtension (CLAP_EXT_STATE));

    loopClient.host = host;
    loopClient.timers = static_cast<const clap_host_timer_support_t*> (hostExtension (CLAP_EXT_TIMER_SUPPORT));
    loopClient.fds = static_cast<const clap_host_posix_fd_support_t*> (hostExtension (CLAP_EXT_POSIX_FD_SUPPORT));
    hostMessageLoop::attach (loopClient);
    attachedToLoop = true;
    return true;
}

const void* ClapWrapper::extension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    const struct
    {
        const char* id;
        const void* extension;
    } offered[] = {
        { CLAP_EXT_PARAMS, &paramsExtension },
        { CLAP_EXT_AUDIO_PORTS, &audioPortsExtension },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &portsConfigExtension },
        { CLAP_EXT_NOTE_PORTS, &notePortsExtension },
        { CLAP_EXT_STATE, &stateExtension },
        { CLAP_EXT_LATENCY, &latencyExtension },
        { CLAP_EXT_TIMER_SUPPORT, &timerExtension },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdExtension },
        // Only while there is an editor to show.
        { CLAP_EXT_GUI, processor->hasEditor() ? &guiExtension : nullptr },
    };
    for (const auto& entry : offered)
        if (std::strcmp (id, entry.id) == 0)
            return entry.extension;
    return nullptr;
}

//==============================================================================
bool ClapWrapper::activate (double sampleRate, std::uint32_t maxFrames)
{
    if (active || !(sampleRate > 0.0))
        return false;

    // A failure leaves the instance inactive and as it was, ready for another try.
    const auto latency = onMessageThread (
        [&]() -> std::optional<std::uint32_t>
        {
            if (!prepare (sampleRate, maxFrames))
                return std::nullopt;
            return (std::uint32_t) std::max (0, processor->getLatencySamples());
        });
    if (!latency.has_value())
        return false;

    // The latency stays as prepared until the next activation. The host may learn of a change
    // during activation; a change seen while inactive or announced with a restart request ends
    // up here as well.
    if (latencyInUse.exchange (*latency) != *latency && hostLatency != nullptr && hostLatency->changed != nullptr)
        hostLatency->changed (host);

    active = true;
    return true;
}

bool ClapWrapper::prepare (double sampleRate, std::uint32_t maxFrames)
{
    if (!processor->setBusesLayout (layoutFor (channels)))
        return false;

    const int maximumBlock = (int) std::clamp<std::uint32_t> (maxFrames, 1, std::numeric_limits<int>::max());
    try
    {
        // Sized aside, so that a size that cannot be had leaves the buffer in use as it was.
        // Not cleared: process writes every sample of it that it reads.
        juce::AudioBuffer<float> spare (kMaxChannels, maximumBlock);
        midi.ensureSize ((size_t) (kMaxMidiEventsPerSegment * kMidiBufferBytesPerEvent));
        processor->setRateAndBufferSizeDetails (sampleRate, maximumBlock);
        processor->prepareToPlay (sampleRate, maximumBlock);
        spareChannels = std::move (spare);
    }
    catch (...)
    {
        // Whatever the processor took before it failed goes back.
        processor->releaseResources();
        throw;
    }
    return true;
}

void ClapWrapper::deactivate()
{
    if (!active)
        return;
    active = false;
    processing = false;
    onMessageThread ([this] { processor->releaseResources(); });
    requestFlushForWaitingChanges();
}

void ClapWrapper::stopProcessing()
{
    processing = false;
    // Changes queued while blocks were still coming wait for a block that will not come now. The
    // flush is asked for from the host's main thread, as CLAP wants it; this is the audio thread.
    if (!changesForHost.isEmpty())
        host->request_callback (host);
}

//==============================================================================
clap_process_status ClapWrapper::process (const clap_process_t& block)
{
    if (!active || block.audio_outputs == nullptr || block.audio_outputs_count < 1)
        return CLAP_PROCESS_ERROR;

    const auto frames = block.frames_count;
    const auto& output = block.audio_outputs[0];
    const auto* input = block.audio_inputs_count > 0 ? block.audio_inputs : nullptr;
    if (output.data32 == nullptr)
        return CLAP_PROCESS_ERROR;

    // The processor works in place on its output, so the input is copied over first unless the
    // host already passed the same buffers.
    for (int c = 0; c < channels; ++c)
    {
        float* destination = c < (int) output.channel_count ? output.data32[c] : nullptr;
        if (destination == nullptr)
        {
            if (frames > (std::uint32_t) spareChannels.getNumSamples())
                return CLAP_PROCESS_ERROR;
            destination = spareChannels.getWritePointer (c);
        }
        const float* source =
            input != nullptr && input->data32 != nullptr && c < (int) input->channel_count ? input->data32[c] : nullptr;
        if (source == nullptr)
            std::fill (destination, destination + frames, 0.0f);
        else if (source != destination)
            std::copy (source, source + frames, destination);
        channelPointers[(size_t) c] = destination;
    }

    sendQueuedChanges (block.out_events);

    const auto* events = block.in_events;
    const std::uint32_t count = events != nullptr && events->size != nullptr ? events->size (events) : 0;
    const auto eventAt = [events] (std::uint32_t index) { return events->get (events, index); };
    // An event stamped beyond the block belongs to its last sample.
    const auto timeOf = [frames] (const clap_event_header_t& event)
    { return frames > 0 ? std::min (event.time, frames - 1) : 0; };

    // The block runs in segments that end where a parameter value changes, so every change takes
    // effect at its own sample; MIDI goes into the segment it falls in, at its offset there.
    std::uint32_t next = 0;
    std::uint32_t start = 0;
    do
    {
        std::uint32_t end = frames;
        for (auto i = next; i < count; ++i)
            if (const auto* event = eventAt (i);
                event != nullptr && isParameterValue (*event) && timeOf (*event) > start)
            {
                end = timeOf (*event);
                break;
            }

        midi.clear();
        midiEventsInSegment = 0;
        for (; next < count; ++next)
        {
            const auto* event = eventAt (next);
            if (event == nullptr)
                continue;
            if (end < frames && timeOf (*event) >= end)
                break;
            if (isParameterValue (*event))
                applyParameterValue (*reinterpret_cast<const clap_event_param_value_t*> (event));
            else if (isMidi (*event))
                addMidi (*reinterpret_cast<const clap_event_midi_t*> (event), timeOf (*event) - start);
        }

        if (end > start)
            processSegment (start, end - start);
        start = end;
    } while (start < frames);

    // The transition fade's hold and fade-in run on silence too, so the host must keep calling.
    return CLAP_PROCESS_CONTINUE;
}

void ClapWrapper::processSegment (std::uint32_t start, std::uint32_t length)
{
    // A view of the host's channels: at most two, so the buffer's own channel table holds them
    // and nothing is allocated.
    juce::AudioBuffer<float> segment (channelPointers.data(), channels, (int) start, (int) length);
    processor->processBlock (segment, midi);
}

void ClapWrapper::applyParameterValue (const clap_event_param_value_t& event)
{
    auto* target = parameter (event.param_id);
    if (target == nullptr || !std::isfinite (event.value))
        return;

    const float normalised = target->convertTo0to1 (plainWithinRange (*target, event.value));
    if (target->getValue() == normalised)
        return;

    // Through the notifying setter, as the framework's own clients do: the parameter tree's raw
    // value and every listener follow, and the mark keeps the value from echoing to the host.
    const ScopedThreadMark mark (applyingHostValues);
    target->setValueNotifyingHost (normalised);
}

void ClapWrapper::addMidi (const clap_event_midi_t& event, std::uint32_t offset)
{
    // A status byte first: running status has no place in an event that stands alone.
    if (midiEventsInSegment >= kMaxMidiEventsPerSegment || event.data[0] < 0x80)
        return;
    const int length = juce::MidiMessage::getMessageLengthFromFirstByte (event.data[0]);
    if (length < 1 || length > (int) sizeof (event.data))
        return;
    midi.addEvent (event.data, length, (int) offset);
    ++midiEventsInSegment;
}

void ClapWrapper::sendQueuedChanges (const clap_output_events_t* out)
{
    flushRequested = false;
    if (out == nullptr || out->try_push == nullptr)
        return;

    while (const auto* change = changesForHost.front())
    {
        // A change the host's list cannot take now stays queued for the next call. The queue
        // holds only positions of parameters the wrapper serves.
        const auto index = (int) change->index;
        if (!pushToHost (out, *change, hostIds[(size_t) index], parameters.getUnchecked (index)))
            return;
        changesForHost.pop();
    }

    // Changes were lost while nobody drained the queue: the current values stand in for them.
    if (changesForHost.takeOverflow())
        for (int index = 0; index < parameters.size(); ++index)
            if (auto* p = parameters.getUnchecked (index))
                pushToHost (out,
                            { ParameterEvent::Kind::value, (std::uint32_t) index, p->convertFrom0to1 (p->getValue()) },
                            hostIds[(size_t) index], p);
}

//==============================================================================
juce::RangedAudioParameter* ClapWrapper::parameter (clap_id id) const noexcept
{
    const auto found =
        std::lower_bound (positionsById.begin(), positionsById.end(), id,
                          [] (const std::pair<clap_id, int>& entry, clap_id wanted) { return entry.first < wanted; });
    return found != positionsById.end() && found->first == id ? parameters.getUnchecked (found->second) : nullptr;
}

juce::RangedAudioParameter* ClapWrapper::parameterAt (int index) const noexcept
{
    return index >= 0 && index < parameters.size() ? parameters.getUnchecked (index) : nullptr;
}

bool ClapWrapper::parameterInfo (std::uint32_t index, clap_param_info_t& info) const
{
    auto* p = index < (std::uint32_t) parameters.size() ? parameterAt ((int) index) : nullptr;
    if (p == nullptr)
        return false;

    info = {};
    info.id = hostIds[index];
    if (p->isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (p->isDiscrete() || p->isBoolean())
        info.flags |= CLAP_PARAM_IS_STEPPED;
    if (p == processor->getBypassParameter())
        info.flags |= CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED;
    info.cookie = p;
    copyName (p->getName (CLAP_NAME_SIZE - 1), info.name, sizeof (info.name));

    const auto& range = p->getNormalisableRange();
    info.min_value = range.start;
    info.max_value = range.end;
    info.default_value = p->convertFrom0to1 (p->getDefaultValue());
    return true;
}

bool ClapWrapper::parameterValue (clap_id id, double& value) const
{
    auto* p = parameter (id);
    if (p == nullptr)
        return false;
    value = p->convertFrom0to1 (p->getValue());
    return true;
}

bool ClapWrapper::valueToText (clap_id id, double value, char* display, std::uint32_t size) const
{
    auto* p = parameter (id);
    if (p == nullptr || display == nullptr || size == 0 || !std::isfinite (value))
        return false;
    copyName (p->getText (p->convertTo0to1 (plainWithinRange (*p, value)), (int) size - 1), display, size);
    return true;
}

bool ClapWrapper::textToValue (clap_id id, const char* display, double& value) const
{
    auto* p = parameter (id);
    if (p == nullptr || display == nullptr)
        return false;

    // The parameter's reading never fails: a text it cannot read gives the same value as no
    // text at all. That value counts only where the text names it.
    const auto text = juce::String::fromUTF8 (display).trim();
    const float normalised = p->getValueForText (text);
    if (text.isEmpty() || !std::isfinite (normalised) ||
        (normalised == p->getValueForText ({}) && !namesFallbackValue (*p, text, normalised)))
        return false;

    value = p->convertFrom0to1 (normalised);
    return true;
}

void ClapWrapper::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    // An audio-thread call while active, a main-thread one otherwise.
    if (active)
        applyAndSend (in, out);
    else
        onMessageThread ([&] { applyAndSend (in, out); });
}

void ClapWrapper::applyAndSend (const clap_input_events_t* in, const clap_output_events_t* out)
{
    const std::uint32_t count = in != nullptr && in->size != nullptr ? in->size (in) : 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const auto* event = in->get (in, i); event != nullptr && isParameterValue (*event))
            applyParameterValue (*reinterpret_cast<const clap_event_param_value_t*> (event));
    sendQueuedChanges (out);
}

//==============================================================================
bool ClapWrapper::audioPortInfo (std::uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    const auto* bus = processor->getBus (isInput, 0);
    if (index != 0 || bus == nullptr)
        return false;

    info = {};
    info.id = kMainPortId;
    copyName (bus->getName(), info.name, sizeof (info.name));
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = (std::uint32_t) channels;
    info.port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    info.in_place_pair = kMainPortId;
    return true;
}

bool ClapWrapper::portsConfig (std::uint32_t index, clap_audio_ports_config_t& config) const
{
    if (index >= kNumPortsConfigs)
        return false;

    const bool mono = index == 1;
    const auto count = mono ? 1u : 2u;
    const auto* type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    config = {};
    config.id = mono ? kMonoConfigId : kStereoConfigId;
    copyName (mono ? "Mono" : "Stereo", config.name, sizeof (config.name));
    config.input_port_count = 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = count;
    config.main_input_port_type = type;
    config.has_main_output = true;
    config.main_output_channel_count = count;
    config.main_output_port_type = type;
    return true;
}

bool ClapWrapper::selectPortsConfig (clap_id id)
{
    if (active || (id != kStereoConfigId && id != kMonoConfigId))
        return false;
    const int wanted = id == kMonoConfigId ? 1 : 2;
    if (!processor->checkBusesLayoutSupported (layoutFor (wanted)))
        return false;
    channels = wanted;
    return true;
}

bool ClapWrapper::notePortInfo (std::uint32_t index, bool isInput, clap_note_port_info_t& info) const
{
    if (index != 0 || !isInput)
        return false;
    // MIDI only, for controller learn.
    info = {};
    info.id = 0;
    info.supported_dialects = CLAP_NOTE_DIALECT_MIDI;
    info.preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    copyName ("MIDI In", info.name, sizeof (info.name));
    return true;
}

//==============================================================================
bool ClapWrapper::saveState (const clap_ostream_t* stream)
{
    if (stream == nullptr || stream->write == nullptr)
        return false;

    // The processor's block as it is: this format adds nothing of its own.
    juce::MemoryBlock block;
    onMessageThread ([&] { processor->getStateInformation (block); });

    const auto* bytes = static_cast<const char*> (block.getData());
    std::size_t written = 0;
    while (written < block.getSize())
    {
        // A host's stream may take only part of what it is given.
        const auto count = stream->write (stream, bytes + written, block.getSize() - written);
        if (count <= 0)
            return false;
        written += (std::size_t) count;
    }
    return true;
}

bool ClapWrapper::loadState (const clap_istream_t* stream)
{
    if (stream == nullptr || stream->read == nullptr)
        return false;

    juce::MemoryBlock block;
    char chunk[kStateReadChunk];
    for (;;)
    {
        const auto count = stream->read (stream, chunk, sizeof (chunk));
        if (count < 0)
            return false;
        if (count == 0)
            break;
        block.append (chunk, std::min ((std::size_t) count, sizeof (chunk)));
        if (block.getSize() > (std::size_t) std::numeric_limits<int>::max())
            return false;
    }

    const bool accepted = onMessageThread (
        [&]
        {
            // The host rescans every value afterwards; the single changes are not sent as well.
            const ScopedThreadMark mark (loadingState);
            processor->setStateInformation (block.getData(), (int) block.getSize());
            return stateAccepted (*processor);
        });

    if (!accepted)
        return false;
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

//==============================================================================
bool ClapWrapper::createGui (const char* api, bool isFloating)
{
    if (!isEmbeddedX11 (api, isFloating) || editorWindow != nullptr)
        return false;
    editorWindow = EditorWindow::create (*processor, host, hostGui);
    return editorWindow != nullptr;
}

void ClapWrapper::destroyGui()
{
    editorWindow.reset();
}

//==============================================================================
bool ClapWrapper::isEcho() const noexcept
{
    const auto self = std::this_thread::get_id();
    return applyingHostValues.load() == self || loadingState.load() == self;
}

void ClapWrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    auto* p = parameterAt (index);
    if (p == nullptr || isEcho())
        return;
    queue ({ ParameterEvent::Kind::value, (std::uint32_t) index, p->convertFrom0to1 (newValue) });
}

void ClapWrapper::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (parameterAt (index) != nullptr && !isEcho())
        queue ({ ParameterEvent::Kind::gestureBegin, (std::uint32_t) index, 0.0 });
}

void ClapWrapper::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (parameterAt (index) != nullptr && !isEcho())
        queue ({ ParameterEvent::Kind::gestureEnd, (std::uint32_t) index, 0.0 });
}

void ClapWrapper::queue (ParameterEvent change)
{
    // A host that records both a controller and the parameter it moves would have two
    // automations fight on playback; it records the controller.
    if (fromController != nullptr && fromController (*processor))
        change.flags |= CLAP_EVENT_DONT_RECORD;
    changesForHost.push (change);

    // CLAP has a plug-in ask for a flush for every change it makes itself, and the host then
    // calls process or flush: a host that holds its blocks back without stopping processing
    // learns of the change only so. While processing, the next block takes it along as well.
    // Never asked from the audio thread, where the change goes with the block being processed.
    // Should processing stop at this moment, this side or stopProcessing sees the change and
    // asks: both the queue and the flag are sequentially consistent.
    if (!processing || juce::MessageManager::existsAndIsCurrentThread())
        requestFlush();
}

void ClapWrapper::requestFlush()
{
    // Once until it comes.
    if (hostParams != nullptr && hostParams->request_flush != nullptr && !flushRequested.exchange (true))
    {
        askedWhileProcessing = processing.load();
        hostParams->request_flush (host);
    }
}

void ClapWrapper::requestFlushForWaitingChanges()
{
    // Main thread: changes queued while blocks were still coming wait for a block that will not
    // come now. A request made while they came may have been answered with the promise of that
    // block: it is made again.
    if (changesForHost.isEmpty())
        return;
    if (!processing && askedWhileProcessing.exchange (false))
        flushRequested = false;
    requestFlush();
}

void ClapWrapper::onMainThread()
{
    requestFlushForWaitingChanges();
    if (dirtyToMark.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);
}

void ClapWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // The latency may only change while inactive: the host deactivates and reactivates, and
    // activating takes the new value and tells the host. While inactive there is nothing to do
    // before that.
    if (details.latencyChanged && active)
        host->request_restart (host);

    // State that is no parameter changed (a learned controller, the preset's name): the host
    // marks its session as changed. mark_dirty belongs to the host's main thread, which the
    // framework's message thread is not always; the callback brings it there, and changes made
    // before it comes share one mark.
    if (details.nonParameterStateChanged && hostState != nullptr && hostState->mark_dirty != nullptr &&
        !dirtyToMark.exchange (true))
        host->request_callback (host);
}

//==============================================================================
const clap_plugin_params_t ClapWrapper::paramsExtension {
    [] (const clap_plugin_t* p) { return guarded (0u, [p] { return (std::uint32_t) from (p).parameters.size(); }); },
    [] (const clap_plugin_t* p, std::uint32_t index, clap_param_info_t* info) {
        return info != nullptr && onMessageThreadGuarded (false, [&] { return from (p).parameterInfo (index, *info); });
    },
    [] (const clap_plugin_t* p, clap_id id, double* value) {
        return value != nullptr && onMessageThreadGuarded (false, [&] { return from (p).parameterValue (id, *value); });
    },
    [] (const clap_plugin_t* p, clap_id id, double value, char* display, std::uint32_t size)
    { return onMessageThreadGuarded (false, [&] { return from (p).valueToText (id, value, display, size); }); },
    [] (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    {
        return value != nullptr &&
               onMessageThreadGuarded (false, [&] { return from (p).textToValue (id, display, *value); });
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    { guarded ([&] { from (p).flush (in, out); }); },
};

const clap_plugin_audio_ports_t ClapWrapper::audioPortsExtension {
    [] (const clap_plugin_t*, bool) -> std::uint32_t { return 1; },
    [] (const clap_plugin_t* p, std::uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        return info != nullptr &&
               onMessageThreadGuarded (false, [&] { return from (p).audioPortInfo (index, isInput, *info); });
    },
};

const clap_plugin_audio_ports_config_t ClapWrapper::portsConfigExtension {
    [] (const clap_plugin_t*) { return kNumPortsConfigs; },
    [] (const clap_plugin_t* p, std::uint32_t index, clap_audio_ports_config_t* config)
    { return config != nullptr && guarded (false, [&] { return from (p).portsConfig (index, *config); }); },
    [] (const clap_plugin_t* p, clap_id id)
    { return onMessageThreadGuarded (false, [&] { return from (p).selectPortsConfig (id); }); },
};

const clap_plugin_note_ports_t ClapWrapper::notePortsExtension {
    [] (const clap_plugin_t*, bool isInput) -> std::uint32_t { return isInput ? 1 : 0; },
    [] (const clap_plugin_t* p, std::uint32_t index, bool isInput, clap_note_port_info_t* info)
    { return info != nullptr && guarded (false, [&] { return from (p).notePortInfo (index, isInput, *info); }); },
};

const clap_plugin_state_t ClapWrapper::stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream)
    { return guarded (false, [&] { return from (p).saveState (stream); }); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream)
    { return guarded (false, [&] { return from (p).loadState (stream); }); },
};

const clap_plugin_latency_t ClapWrapper::latencyExtension {
    [] (const clap_plugin_t* p) { return guarded (0u, [p] { return from (p).latencyInUse.load(); }); },
};

const clap_plugin_timer_support_t ClapWrapper::timerExtension {
    [] (const clap_plugin_t* p, clap_id id) { guarded ([&] { hostMessageLoop::onTimer (from (p).loopClient, id); }); },
};

namespace
{
// Every gui call but the two that only name what is supported reaches the editor, on the message
// thread; without a gui created they fail.
template <typename Result, typename Call>
Result withEditorWindow (std::unique_ptr<EditorWindow>& window, Result failed, Call&& call) noexcept
{
    return onMessageThreadGuarded (failed, [&] { return window != nullptr ? call (*window) : failed; });
}
} // namespace

const clap_plugin_gui_t ClapWrapper::guiExtension {
    [] (const clap_plugin_t*, const char* api, bool isFloating) { return isEmbeddedX11 (api, isFloating); },
    [] (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        if (api == nullptr || isFloating == nullptr)
            return false;
        *api = CLAP_WINDOW_API_X11;
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool isFloating)
    { return onMessageThreadGuarded (false, [&] { return from (p).createGui (api, isFloating); }); },
    [] (const clap_plugin_t* p) { guarded ([p] { onMessageThread ([p] { from (p).destroyGui(); }); }); },
    [] (const clap_plugin_t* p, double scale) {
        return withEditorWindow (from (p).editorWindow, false,
                                 [scale] (EditorWindow& w) { return w.setScale (scale); });
    },
    [] (const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height)
    {
        return width != nullptr && height != nullptr &&
               withEditorWindow (from (p).editorWindow, false,
                                 [&] (EditorWindow& w)
                                 {
                                     w.size (*width, *height);
                                     return true;
                                 });
    },
    [] (const clap_plugin_t* p)
    { return withEditorWindow (from (p).editorWindow, false, [] (EditorWindow& w) { return w.canResize(); }); },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
    {
        return hints != nullptr && withEditorWindow (from (p).editorWindow, false,
                                                     [hints] (EditorWindow& w) { return w.resizeHints (*hints); });
    },
    [] (const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height)
    {
        return width != nullptr && height != nullptr &&
               withEditorWindow (from (p).editorWindow, false,
                                 [&] (EditorWindow& w) { return w.adjustSize (*width, *height); });
    },
    [] (const clap_plugin_t* p, std::uint32_t width, std::uint32_t height)
    {
        return withEditorWindow (from (p).editorWindow, false,
                                 [&] (EditorWindow& w) { return w.setSize (width, height); });
    },
    [] (const clap_plugin_t* p, const clap_window_t* window)
    {
        return window != nullptr && isEmbeddedX11 (window->api, false) &&
               withEditorWindow (from (p).editorWindow, false,
                                 [window] (EditorWindow& w) { return w.setParent (window->x11); });
    },
    // Floating windows only, which this plug-in does not offer.
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p)
    { return withEditorWindow (from (p).editorWindow, false, [] (EditorWindow& w) { return w.show(); }); },
    [] (const clap_plugin_t* p)
    { return withEditorWindow (from (p).editorWindow, false, [] (EditorWindow& w) { return w.hide(); }); },
};

const clap_plugin_posix_fd_support_t ClapWrapper::fdExtension {
    [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t)
    { guarded ([&] { hostMessageLoop::onFd (from (p).loopClient, fd); }); },
};
} // namespace ostrel::clap
