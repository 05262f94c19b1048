/*
 * Loads a CLAP plug-in library and drives one instance of it for testing. ClapModule opens the
 * library, checks its entry and fetches the factory. ClapHost supplies the host structure the
 * plug-in calls back into, creates and initialises an instance, caches its extensions, and then
 * activates it, processes blocks, saves and loads state, and embeds its editor in an X11 window.
 * Most plug-in callbacks only count requests in asked and set pending flags, which runLoop later
 * services while running due timers and polling the registered descriptors and the window.
 * ClapEventList keeps events sorted by time and presents itself as both the input and the output
 * list of a process or flush call.
 */
#include "tools/host/ClapHost.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace ostrel::host
{
namespace
{
constexpr char kHostName[] = "OSTREL test host";
constexpr char kHostVendor[] = "Vesk DSP";
constexpr char kHostVersion[] = "1.1.1";
// Size of the buffer offered to value_to_text, which is told this limit.
constexpr std::size_t kTextBytes = 256;

// Every event the host builds is in the core space with no flags; size tells the plug-in which
// struct follows the header.
void fillHeader (clap_event_header_t& header, std::uint32_t size, std::uint32_t time, std::uint16_t type)
{
    header.size = size;
    header.time = time;
    header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    header.type = type;
    header.flags = 0;
}

// Translates read and write interest into poll bits. The error flag needs no request bit because
// poll reports errors without being asked.
short pollEvents (clap_posix_fd_flags_t flags)
{
    short events = 0;
    if ((flags & CLAP_POSIX_FD_READ) != 0)
        events |= POLLIN;
    if ((flags & CLAP_POSIX_FD_WRITE) != 0)
        events |= POLLOUT;
    return events;
}

// Maps poll's results back, folding POLLERR, POLLHUP and POLLNVAL into the single CLAP error flag.
clap_posix_fd_flags_t fdFlags (short revents)
{
    clap_posix_fd_flags_t flags = 0;
    if ((revents & POLLIN) != 0)
        flags |= CLAP_POSIX_FD_READ;
    if ((revents & POLLOUT) != 0)
        flags |= CLAP_POSIX_FD_WRITE;
    if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        flags |= CLAP_POSIX_FD_ERROR;
    return flags;
}

// Context for the save stream: the vector the bytes go to, and the most that one write call may
// take.
struct Writer
{
    std::vector<std::uint8_t>* block;
    std::size_t chunk;
};

// Context for the load stream; position counts the bytes already handed out.
struct Reader
{
    const std::vector<std::uint8_t>* block;
    std::size_t chunk;
    std::size_t position;
};
} // namespace

//==============================================================================
std::unique_ptr<ClapModule> ClapModule::open (const std::string& path, std::string& error)
{
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here. RTLD_LOCAL keeps
    // the plug-in's symbols out of later lookups by other libraries.
    void* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return nullptr;
    }

    // clap_entry is a data symbol, so dlsym yields the address of the struct itself.
    const auto* entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    if (entry == nullptr)
    {
        error = path + " exports no clap_entry";
        dlclose (handle);
        return nullptr;
    }

    // On failure fromEntry has already filled error; the handle is closed here because no module
    // owns it yet.
    auto module = fromEntry (*entry, path, error);
    if (module == nullptr)
    {
        dlclose (handle);
        return nullptr;
    }
    // The handle is set only after success, so the destructor unloads only libraries opened by
    // open; a module made by fromEntry alone keeps a null handle.
    module->handle = handle;
    return module;
}

std::unique_ptr<ClapModule> ClapModule::fromEntry (const clap_plugin_entry_t& entry, const std::string& path,
                                                   std::string& error)
{
    // Steps run in this order: check the version, then init, then ask for the factory, so deinit
    // is reached only after init has succeeded.
    if (!clap_version_is_compatible (entry.clap_version))
    {
        error = path + " was built for an incompatible CLAP version";
        return nullptr;
    }
    if (entry.init == nullptr || !entry.init (path.c_str()))
    {
        error = path + ": the entry's init failed";
        return nullptr;
    }

    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
    {
        error = path + " offers no plug-in factory";
        // Init has succeeded, so it is balanced with deinit before giving up.
        entry.deinit();
        return nullptr;
    }

    std::unique_ptr<ClapModule> module (new ClapModule());
    module->moduleEntry = &entry;
    module->pluginFactory = factory;
    return module;
}

ClapModule::~ClapModule()
{
    // Every module that exists has passed init, so deinit always pairs with it. The library is
    // unloaded only afterwards, because deinit's code lives inside it.
    moduleEntry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

//==============================================================================
ClapEventList::ClapEventList()
{
    // Both lists carry this object's address in ctx, which each callback casts back to reach the
    // events vector.
    inputList.ctx = this;
    inputList.size = [] (const clap_input_events_t* list)
    { return (std::uint32_t) static_cast<ClapEventList*> (list->ctx)->events.size(); };
    inputList.get = [] (const clap_input_events_t* list, std::uint32_t index) -> const clap_event_header_t*
    {
        const auto& stored = static_cast<ClapEventList*> (list->ctx)->events;
        // An index past the end returns null instead of reading outside the vector.
        return index < stored.size() ? &stored[index].header : nullptr;
    };

    outputList.ctx = this;
    outputList.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event)
    {
        // Events larger than a ClapEvent are refused with false rather than cut short. Smaller
        // ones are copied into a zeroed ClapEvent, so any bytes past their size read as zero.
        if (event == nullptr || event->size < sizeof (clap_event_header_t) || event->size > sizeof (ClapEvent))
            return false;
        ClapEvent copy {};
        std::memcpy (&copy, event, event->size);
        // Pushed at the back rather than through add, so output lists keep the plug-in's push
        // order, not time order.
        static_cast<ClapEventList*> (list->ctx)->events.push_back (copy);
        return true;
    };
}

void ClapEventList::addParamValue (std::uint32_t time, clap_id id, double value, void* cookie)
{
    ClapEvent event {};
    fillHeader (event.header, sizeof (clap_event_param_value_t), time, CLAP_EVENT_PARAM_VALUE);
    event.paramValue.param_id = id;
    event.paramValue.cookie = cookie;
    // A value of -1 for note id, port, channel and key makes the change apply to the whole
    // parameter rather than to one note.
    event.paramValue.note_id = -1;
    event.paramValue.port_index = -1;
    event.paramValue.channel = -1;
    event.paramValue.key = -1;
    event.paramValue.value = value;
    add (event);
}

void ClapEventList::addGesture (std::uint32_t time, clap_id id, bool begin)
{
    ClapEvent event {};
    fillHeader (event.header, sizeof (clap_event_param_gesture_t), time,
                begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END);
    event.gesture.param_id = id;
    add (event);
}

void ClapEventList::addMidi (std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    ClapEvent event {};
    fillHeader (event.header, sizeof (clap_event_midi_t), time, CLAP_EVENT_MIDI);
    // Always port 0 with three data bytes, so only three-byte messages fit.
    event.midi.port_index = 0;
    event.midi.data[0] = status;
    event.midi.data[1] = data1;
    event.midi.data[2] = data2;
    add (event);
}

void ClapEventList::add (const ClapEvent& event)
{
    // Kept in time order as events arrive, so handing the list over costs nothing; events of
    // the same time stay in the order they were added.
    const auto later = std::upper_bound (events.begin(), events.end(), event.header.time,
                                         [] (std::uint32_t time, const ClapEvent& e) { return time < e.header.time; });
    // upper_bound finds the first event that is strictly later, so a new event goes after others
    // with the same time. Adding times 5, 2 and 5 gives 2, 5, 5, with the first 5 still first.
    events.insert (later, event);
}

//==============================================================================
ClapHost::ClapHost (ClapHostOptions hostOptions)
    : options (hostOptions)
    , mainThread (std::this_thread::get_id())
{
    // host_data points back at this host, and each callback recovers it through from. The thread
    // that constructed the host is recorded as the main thread for the thread checks.
    hostStruct.clap_version = CLAP_VERSION;
    hostStruct.host_data = this;
    hostStruct.name = kHostName;
    hostStruct.vendor = kHostVendor;
    hostStruct.url = "";
    hostStruct.version = kHostVersion;
    hostStruct.get_extension = [] (const clap_host_t* h, const char* id) { return from (h).hostExtension (id); };
    // Requests are only counted and flagged inside the plug-in's call; serviceRequests acts on the
    // flags later.
    hostStruct.request_restart = [] (const clap_host_t* h)
    {
        ++from (h).asked.restart;
        from (h).restartPending = true;
    };
    // A process request is only counted, because the caller drives processing itself.
    hostStruct.request_process = [] (const clap_host_t* h) { ++from (h).asked.process; };
    hostStruct.request_callback = [] (const clap_host_t* h)
    {
        ++from (h).asked.callback;
        from (h).callbackPending = true;
    };
}

ClapHost::~ClapHost()
{
    destroy();
}

ClapHost& ClapHost::from (const clap_host_t* h)
{
    return *static_cast<ClapHost*> (h->host_data);
}

const void* ClapHost::hostExtension (const char* id) const
{
    // These tables are function-local statics shared by every host. Each callback finds its host
    // through the clap_host_t it receives, since the lambdas capture nothing.
    static const clap_host_params_t params {
        [] (const clap_host_t* h, clap_param_rescan_flags flags)
        {
            if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                ++from (h).asked.rescanValues;
            // Any flag other than the values flag counts once as some other rescan, so values plus
            // info in one call raises both counters.
            if ((flags & ~(clap_param_rescan_flags) CLAP_PARAM_RESCAN_VALUES) != 0)
                ++from (h).asked.rescanOther;
        },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* h)
        {
            // A flush request is acted on later by serviceRequests, and only while processing is
            // off.
            ++from (h).asked.flush;
            from (h).flushPending = true;
        },
    };
    static const clap_host_latency_t latency { [] (const clap_host_t* h) { ++from (h).asked.latencyChanged; } };
    static const clap_host_state_t state { [] (const clap_host_t* h)
                                           {
                                               auto& host = from (h);
                                               ++host.asked.markDirty;
                                               // Counts the mark_dirty calls that arrive from any
                                               // thread other than the one that built the host.
                                               if (!host.onMainThread())
                                                   ++host.asked.markDirtyOffMainThread;
                                           } };
    // The main-thread check compares against the constructing thread. The audio-thread check
    // compares against whatever process or flush has published, which is the empty id between
    // calls and so matches no running thread.
    static const clap_host_thread_check_t threadCheck {
        [] (const clap_host_t* h) { return std::this_thread::get_id() == from (h).mainThread; },
        [] (const clap_host_t* h) { return std::this_thread::get_id() == from (h).audioThread.load(); },
    };
    static const clap_host_log_t logSupport { [] (const clap_host_t* h, clap_log_severity severity, const char* message)
                                              {
                                                  auto& host = from (h);
                                                  // The lock lets the plug-in log from any thread, and
                                                  // logLines copies the lines under the same lock.
                                                  const std::lock_guard<std::mutex> lock (host.logLock);
                                                  host.log.push_back (std::to_string (severity) + ": " +
                                                                      (message != nullptr ? message : ""));
                                              } };
    static const clap_host_timer_support_t timerSupport {
        [] (const clap_host_t* h, std::uint32_t periodMs, clap_id* timerId)
        {
            auto& host = from (h);
            // A null out-pointer is refused before an id is used up.
            if (timerId == nullptr)
                return false;
            // A period of 0 is raised to 1 ms, and the first firing comes one period after
            // registration.
            const auto period = std::chrono::milliseconds (std::max<std::uint32_t> (periodMs, 1));
            *timerId = host.nextTimerId++;
            host.timers.push_back ({ *timerId, period, std::chrono::steady_clock::now() + period });
            return true;
        },
        [] (const clap_host_t* h, clap_id timerId)
        {
            auto& registered = from (h).timers;
            const auto before = registered.size();
            // Erases every timer with that id; comparing the sizes makes an unknown id report
            // false.
            registered.erase (std::remove_if (registered.begin(), registered.end(),
                                              [timerId] (const Timer& t) { return t.id == timerId; }),
                              registered.end());
            return registered.size() != before;
        },
    };
    // fds maps each descriptor to its flags. Registering a descriptor twice fails because emplace
    // keeps the first entry, and modifying or unregistering an unknown descriptor also fails.
    static const clap_host_posix_fd_support_t fdSupport {
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
        { return from (h).fds.emplace (fd, flags).second; },
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
        {
            auto& registered = from (h).fds;
            const auto found = registered.find (fd);
            if (found == registered.end())
                return false;
            found->second = flags;
            return true;
        },
        [] (const clap_host_t* h, int fd) { return from (h).fds.erase (fd) > 0; },
    };

    static const clap_host_gui_t gui {
        [] (const clap_host_t* h) { ++from (h).asked.guiResizeHintsChanged; },
        [] (const clap_host_t* h, std::uint32_t width, std::uint32_t height)
        {
            auto& host = from (h);
            ++host.asked.guiResize;
            // A refused or zero-sized request returns false and leaves the window alone, though it
            // has already been counted above.
            if (!host.options.acceptResizeRequests || width == 0 || height == 0)
                return false;
            // The window belongs to the main thread; a request from elsewhere waits for its loop.
            if (host.onMainThread())
            {
                if (host.window != nullptr)
                    host.window->resize ((int) width, (int) height);
            }
            else
            {
                // Only the latest request from another thread is kept; pollFds applies it through
                // resizeWindowAsRequested.
                const std::lock_guard<std::mutex> lock (host.resizeLock);
                host.requestedSize = std::make_pair (width, height);
            }
            return true;
        },
        // An embedded editor shows and hides with the host's window, not on its own.
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t* h, bool) { ++from (h).asked.guiClosed; },
    };

    // A null id returns nothing. The timer and descriptor extensions are offered only when the
    // options ask for them, so a plug-in can also be run without them.
    if (id == nullptr)
        return nullptr;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &gui;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &threadCheck;
    if (std::strcmp (id, CLAP_EXT_LOG) == 0)
        return &logSupport;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0 && options.offerTimers)
        return &timerSupport;
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0 && options.offerFds)
        return &fdSupport;
    return nullptr;
}

bool ClapHost::create (const ClapModule& module, const char* pluginId, std::string& error)
{
    const auto& factory = module.factory();
    // With no id given, the factory's first descriptor is used.
    if (pluginId == nullptr)
    {
        const auto* descriptor =
            factory.get_plugin_count (&factory) > 0 ? factory.get_plugin_descriptor (&factory, 0) : nullptr;
        if (descriptor == nullptr)
        {
            error = "the module offers no plug-in";
            return false;
        }
        pluginId = descriptor->id;
    }
    // Goes through the creator overload, so both ways of creating an instance share the same
    // initialisation path.
    return create (
        [&factory, pluginId] (const clap_host_t* h) { return factory.create_plugin (&factory, h, pluginId); }, error);
}

bool ClapHost::create (const Creator& creator, std::string& error)
{
    // Any existing instance is torn down first, so a host holds at most one plug-in.
    destroy();
    instance = creator (&hostStruct);
    if (instance == nullptr)
    {
        error = "the factory created no plug-in";
        return false;
    }
    return initialise (error);
}

bool ClapHost::initialise (std::string& error)
{
    // A plug-in whose init fails is destroyed at once, leaving the host empty; extension pointers
    // are fetched only after a successful init.
    if (!instance->init (instance))
    {
        error = "the plug-in's init failed";
        instance->destroy (instance);
        instance = nullptr;
        return false;
    }

    // A missing extension stays null. Each method below that uses one checks for null and then
    // returns false or 0, or does nothing.
    const auto extension = [this] (const char* id) { return instance->get_extension (instance, id); };
    paramsExtension = static_cast<const clap_plugin_params_t*> (extension (CLAP_EXT_PARAMS));
    audioPortsExtension = static_cast<const clap_plugin_audio_ports_t*> (extension (CLAP_EXT_AUDIO_PORTS));
    portsConfigExtension =
        static_cast<const clap_plugin_audio_ports_config_t*> (extension (CLAP_EXT_AUDIO_PORTS_CONFIG));
    notePortsExtension = static_cast<const clap_plugin_note_ports_t*> (extension (CLAP_EXT_NOTE_PORTS));
    stateExtension = static_cast<const clap_plugin_state_t*> (extension (CLAP_EXT_STATE));
    latencyExt = static_cast<const clap_plugin_latency_t*> (extension (CLAP_EXT_LATENCY));
    timerExtension = static_cast<const clap_plugin_timer_support_t*> (extension (CLAP_EXT_TIMER_SUPPORT));
    fdExtension = static_cast<const clap_plugin_posix_fd_support_t*> (extension (CLAP_EXT_POSIX_FD_SUPPORT));
    guiExtension = static_cast<const clap_plugin_gui_t*> (extension (CLAP_EXT_GUI));
    return true;
}

void ClapHost::destroy()
{
    if (instance == nullptr)
        return;
    // Teardown runs in order: the editor (when the options say so), then deactivation, which stops
    // processing first only when its option says so, then destroy.
    if (options.closeGuiBeforeDestroying)
        closeGui();
    deactivate();
    instance->destroy (instance);
    instance = nullptr;
    // The plug-in took its editor down with it; the window goes after it.
    guiCreated = false;
    window.reset();
    paramsExtension = nullptr;
    audioPortsExtension = nullptr;
    portsConfigExtension = nullptr;
    notePortsExtension = nullptr;
    stateExtension = nullptr;
    latencyExt = nullptr;
    timerExtension = nullptr;
    fdExtension = nullptr;
    guiExtension = nullptr;
}

//==============================================================================
bool ClapHost::selectChannels (std::uint32_t channels)
{
    // The port configuration changes only while inactive. The first configuration whose main
    // output has the wanted channel count is selected; if none matches, the call returns false.
    if (portsConfigExtension == nullptr || active)
        return false;
    const auto count = portsConfigExtension->count (instance);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        clap_audio_ports_config_t config {};
        if (portsConfigExtension->get (instance, i, &config) && config.has_main_output &&
            config.main_output_channel_count == channels)
            return portsConfigExtension->select (instance, config.id);
    }
    return false;
}

bool ClapHost::activate (double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    if (instance == nullptr || active)
        return false;
    // The arguments are kept so that a restart can reactivate with the same rate and block sizes.
    active = instance->activate (instance, sampleRate, minFrames, maxFrames);
    if (active)
    {
        activeRate = sampleRate;
        activeMinFrames = minFrames;
        activeMaxFrames = maxFrames;
    }
    return active;
}

void ClapHost::deactivate()
{
    if (!active)
        return;
    // processing is cleared even when stopProcessing was skipped, so the host never believes an
    // inactive plug-in is processing.
    if (options.stopBeforeDeactivating)
        stopProcessing();
    instance->deactivate (instance);
    active = false;
    processing = false;
}

bool ClapHost::startProcessing()
{
    if (!active)
        return false;
    // Called again while processing, this does nothing and returns true; a refused start leaves
    // processing false.
    if (!processing)
        processing = instance->start_processing (instance);
    return processing;
}

void ClapHost::stopProcessing()
{
    if (!processing)
        return;
    instance->stop_processing (instance);
    processing = false;
}

void ClapHost::reset()
{
    // Reset reaches only an active plug-in; otherwise the call does nothing.
    if (active)
        instance->reset (instance);
}

clap_process_status ClapHost::process (const float* const* inputs, float* const* outputs, std::uint32_t channels,
                                       std::uint32_t frames, ClapEventList& in, ClapEventList& out)
{
    // Input and output are one port each and share a single channel count; the const_cast only
    // fits CLAP's non-const buffer type.
    clap_audio_buffer_t input {};
    input.data32 = const_cast<float**> (inputs);
    input.channel_count = channels;
    clap_audio_buffer_t output {};
    output.data32 = const_cast<float**> (outputs);
    output.channel_count = channels;

    clap_process_t block {};
    block.steady_time = steadyTime;
    block.frames_count = frames;
    block.audio_inputs = &input;
    block.audio_outputs = &output;
    block.audio_inputs_count = 1;
    block.audio_outputs_count = 1;
    block.in_events = in.input();
    block.out_events = out.output();

    // This thread counts as the audio thread only for the length of the call, so the audio-thread
    // check is true from inside process and false afterwards.
    audioThread = std::this_thread::get_id();
    const auto status = instance->process (instance, &block);
    audioThread = std::thread::id {};
    // steady_time advances by the frames processed: blocks of 64 and then 128 frames start at 0
    // and 64, and the next block starts at 192.
    steadyTime += frames;
    return status;
}

void ClapHost::flush (ClapEventList& in, ClapEventList& out)
{
    if (paramsExtension == nullptr)
        return;
    // While active a flush is an audio-thread call; this thread stands in for the audio thread.
    if (active)
        audioThread = std::this_thread::get_id();
    // The audio-thread id is cleared afterwards either way, so an inactive flush behaves as a
    // main-thread call.
    paramsExtension->flush (instance, in.input(), out.output());
    audioThread = std::thread::id {};
}

//==============================================================================
std::uint32_t ClapHost::paramCount() const
{
    return paramsExtension != nullptr ? paramsExtension->count (instance) : 0;
}

bool ClapHost::paramInfo (std::uint32_t index, clap_param_info_t& info) const
{
    return paramsExtension != nullptr && paramsExtension->get_info (instance, index, &info);
}

bool ClapHost::paramValue (clap_id id, double& value) const
{
    return paramsExtension != nullptr && paramsExtension->get_value (instance, id, &value);
}

bool ClapHost::valueToText (clap_id id, double value, std::string& text) const
{
    // Zero-initialised, so a plug-in that returns true without writing yields an empty string.
    char display[kTextBytes] {};
    if (paramsExtension == nullptr || !paramsExtension->value_to_text (instance, id, value, display, sizeof (display)))
        return false;
    text = display;
    return true;
}

bool ClapHost::textToValue (clap_id id, const std::string& text, double& value) const
{
    return paramsExtension != nullptr && paramsExtension->text_to_value (instance, id, text.c_str(), &value);
}

std::uint32_t ClapHost::latency() const
{
    return latencyExt != nullptr ? latencyExt->get (instance) : 0;
}

bool ClapHost::saveState (std::vector<std::uint8_t>& block, std::size_t chunkBytes)
{
    if (stateExtension == nullptr)
        return false;
    block.clear();
    // A chunk size of 0 is raised to 1. With chunk 4, a 10-byte write takes 4 bytes and returns 4,
    // and the plug-in must write the rest.
    Writer writer { &block, std::max<std::size_t> (chunkBytes, 1) };
    clap_ostream_t stream {};
    stream.ctx = &writer;
    stream.write = [] (const clap_ostream_t* s, const void* buffer, std::uint64_t size) -> std::int64_t
    {
        auto& w = *static_cast<Writer*> (s->ctx);
        const auto count = std::min<std::uint64_t> (size, w.chunk);
        const auto* bytes = static_cast<const std::uint8_t*> (buffer);
        w.block->insert (w.block->end(), bytes, bytes + count);
        return (std::int64_t) count;
    };
    return stateExtension->save (instance, &stream);
}

bool ClapHost::loadState (const std::vector<std::uint8_t>& block, std::size_t chunkBytes)
{
    if (stateExtension == nullptr)
        return false;
    Reader reader { &block, std::max<std::size_t> (chunkBytes, 1), 0 };
    clap_istream_t stream {};
    stream.ctx = &reader;
    stream.read = [] (const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t
    {
        auto& r = *static_cast<Reader*> (s->ctx);
        // Each read returns the smallest of the request, the chunk size and the bytes left. At the
        // end of the block it returns 0.
        const auto count =
            std::min<std::uint64_t> ({ size, (std::uint64_t) r.chunk, (std::uint64_t) (r.block->size() - r.position) });
        if (count > 0) // an empty block has no data to copy from
            std::memcpy (buffer, r.block->data() + r.position, count);
        r.position += count;
        return (std::int64_t) count;
    };
    return stateExtension->load (instance, &stream);
}

//==============================================================================
bool ClapHost::openGui (std::string& error, std::uint32_t width, std::uint32_t height)
{
    // Any earlier editor is closed first, so at most one is open at a time.
    closeGui();
    if (guiExtension == nullptr)
    {
        error = "the plug-in offers no editor (no clap.gui extension)";
        return false;
    }
    // Only an embedded X11 editor is tried; a floating window is never requested.
    if (!guiExtension->is_api_supported (instance, CLAP_WINDOW_API_X11, false) ||
        !guiExtension->create (instance, CLAP_WINDOW_API_X11, false))
    {
        error = "the plug-in cannot embed its editor in an X11 window";
        return false;
    }
    guiCreated = true;

    // Once create has succeeded, every failure goes through releaseGui, which destroys the
    // plug-in's editor and drops any host window.
    const auto fail = [this, &error] (const std::string& reason)
    {
        error = reason;
        releaseGui();
        return false;
    };

    // A scale of 0 or less leaves the editor's own scale alone.
    if (options.guiScale > 0.0 && !guiExtension->set_scale (instance, options.guiScale))
        return fail ("the editor does not take the host's scale " + std::to_string (options.guiScale));

    if (width > 0 && height > 0)
    {
        const auto wanted = std::to_string (width) + "x" + std::to_string (height);
        // adjust_size may change width and height to a size the editor accepts, and set_size
        // receives that adjusted size.
        if (!guiExtension->can_resize (instance) || !guiExtension->adjust_size (instance, &width, &height) ||
            !guiExtension->set_size (instance, width, height))
            return fail ("the editor does not take the size " + wanted);
    }

    std::uint32_t shownWidth = 0, shownHeight = 0;
    // The window is sized from what the editor reports after any resize, not from the requested
    // size.
    if (!guiExtension->get_size (instance, &shownWidth, &shownHeight) || shownWidth == 0 || shownHeight == 0)
        return fail ("the editor gives no size");

    // The host's window is on the screen before the plug-in's goes into it, as in any host: the
    // plug-in's window then becomes visible inside a visible one, and the server asks it to paint.
    window = X11Window::open ((int) shownWidth, (int) shownHeight, "OSTREL test host", error, options.offScreenCopy);
    if (window == nullptr)
        return fail (error);
    if (!window->show())
        return fail ("the X server did not map the host's window");

    clap_window_t parent {};
    parent.api = CLAP_WINDOW_API_X11;
    parent.x11 = window->id();
    // The editor is parented into the window's X id and then shown; a failure at either step still
    // releases both the editor and the window.
    if (!guiExtension->set_parent (instance, &parent))
        return fail ("the editor did not embed in the host's window");
    if (!guiExtension->show (instance))
        return fail ("the editor did not show");
    return true;
}

void ClapHost::releaseGui()
{
    // The editor is destroyed only if create succeeded, but the window is dropped either way.
    if (guiCreated && guiExtension != nullptr)
        guiExtension->destroy (instance);
    guiCreated = false;
    window.reset();
}

void ClapHost::closeGui()
{
    // hide is sent only when the options ask for it and the editor sits in a window that is shown.
    if (options.hideGuiBeforeDestroying && guiCreated && guiExtension != nullptr && window != nullptr &&
        window->isShown())
        guiExtension->hide (instance);
    releaseGui();
}

void ClapHost::resizeWindowAsRequested()
{
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    {
        const std::lock_guard<std::mutex> lock (resizeLock);
        // The pending request is taken and cleared under the lock, while the resize itself runs
        // outside the lock.
        size = std::exchange (requestedSize, std::nullopt);
    }
    if (size.has_value() && window != nullptr)
        window->resize ((int) size->first, (int) size->second);
}

//==============================================================================
void ClapHost::idle (int milliseconds)
{
    // idle also services the plug-in's requests, whereas runTimers only fires timers and polls.
    runLoop (milliseconds, true);
}

void ClapHost::runTimers (int milliseconds)
{
    runLoop (milliseconds, false);
}

void ClapHost::runLoop (int milliseconds, bool serviceTheRequests)
{
    using Clock = std::chrono::steady_clock;
    // A negative duration counts as 0, which still runs one pass: timers, a zero-timeout poll and,
    // for idle, the requests.
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (milliseconds, 0));

    for (;;)
    {
        if (serviceTheRequests)
            serviceRequests();
        runDueTimers();

        const auto now = Clock::now();
        if (now >= deadline)
        {
            pollFds (0);
            break;
        }

        // The poll waits until the deadline or the earliest due timer, whichever comes first; a
        // timer due in 5 ms during a 100 ms idle wakes the loop after about 5 ms.
        auto wakeUp = deadline;
        for (const auto& timer : timers)
            wakeUp = std::min (wakeUp, timer.due);
        // duration_cast truncates, so a wait under 1 ms becomes a zero-timeout poll and the loop
        // keeps passing until the time arrives.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds> (wakeUp - now).count();
        pollFds ((int) std::max<long long> (wait, 0));
    }
    // A final service pass handles requests made during the last timer or descriptor callbacks.
    if (serviceTheRequests)
        serviceRequests();
}

void ClapHost::pollFds (int timeoutMs)
{
    // A resize requested from another thread is applied at the start of each poll, before pending
    // window events are handled.
    resizeWindowAsRequested();
    if (window != nullptr)
        window->processEvents();

    std::vector<pollfd> watched;
    for (const auto& [fd, flags] : fds)
        watched.push_back ({ fd, pollEvents (flags), 0 });
    // The host's own window is served by the same loop, behind the plug-in's descriptors.
    if (window != nullptr)
        watched.push_back ({ window->fd(), POLLIN, 0 });

    if (watched.empty())
    {
        // With nothing to watch, sleeping takes the place of the poll's timeout.
        std::this_thread::sleep_for (std::chrono::milliseconds (timeoutMs));
        return;
    }
    // A timeout or a poll error ends this round with nothing handled.
    if (poll (watched.data(), (nfds_t) watched.size(), timeoutMs) <= 0)
        return;

    for (const auto& entry : watched)
    {
        if (entry.revents == 0)
            continue;
        if (window != nullptr && entry.fd == window->fd())
            window->processEvents();
        // The plug-in may have given the descriptor up in an earlier callback of this round.
        else if (fds.count (entry.fd) > 0 && fdExtension != nullptr)
            fdExtension->on_fd (instance, entry.fd, fdFlags (entry.revents));
    }
}

void ClapHost::runDueTimers()
{
    // One time reading covers the whole pass. A due timer is rescheduled from now rather than from
    // its old due time, so a late timer fires once instead of catching up.
    const auto now = std::chrono::steady_clock::now();
    // Ids are collected before any callback because on_timer may register or unregister timers,
    // which changes the vector being walked.
    std::vector<clap_id> due;
    for (auto& timer : timers)
        if (timer.due <= now)
        {
            due.push_back (timer.id);
            timer.due = now + timer.period;
        }
    for (const auto id : due)
        if (timerExtension != nullptr)
            timerExtension->on_timer (instance, id);
}

void ClapHost::serviceRequests()
{
    if (instance == nullptr)
        return;

    const auto runCallback = [this]
    {
        // exchange clears the flag before the callback runs, so a request made inside
        // on_main_thread waits for the next pass.
        if (callbackPending.exchange (false))
            instance->on_main_thread (instance);
    };
    if (options.callbackBeforeRestart)
        runCallback();

    // A requested restart counts only while active and when the options allow it, while
    // restartPlanned forces one. activeRate above 0 shows that an earlier activation succeeded.
    const bool requested = restartPending.exchange (false) && active && options.restartOnRequest;
    if ((std::exchange (restartPlanned, false) || requested) && activeRate > 0.0)
    {
        // Processing restarts only if it was running and reactivation succeeded; restarts counts
        // every attempt, whether or not it succeeded.
        const bool wasProcessing = processing;
        deactivate();
        if (activate (activeRate, activeMinFrames, activeMaxFrames) && wasProcessing)
            startProcessing();
        ++restarts;
    }

    if (!options.callbackBeforeRestart)
        runCallback();

    // While processing, the next block carries the plug-in's changes; otherwise the host flushes.
    if (flushPending.exchange (false) && !processing)
    {
        // The flush gets an empty input list, and the plug-in's output events collect in
        // flushOutput.
        ClapEventList none;
        flush (none, flushOutput);
    }
}

std::vector<std::string> ClapHost::logLines() const
{
    const std::lock_guard<std::mutex> lock (logLock);
    // Returns a copy, so the caller can read it while the plug-in keeps logging.
    return log;
}
} // namespace ostrel::host
