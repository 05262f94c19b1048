#pragma once

#include "formats/clap/ClapAbiExtensions.h"
#include "tools/host/X11Window.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A small CLAP host in plain C++: enough of the host side to load a module, drive one plug-in
// instance through its life, show its editor in a plain X11 window, and run the main loop that
// the plug-in's timers and file descriptors and that window need. The render tool and the module tests use it; nothing
// here is real-time safe. The thread that creates a host is its main thread and, unless another thread runs the
// processing calls (start, process, stop) while the main thread makes none but plug-in calls, its audio thread.
namespace ostrel::host
{
// A CLAP module, opened with dlopen (or an entry linked into the program) and initialised.
class ClapModule
{
public:
    static std::unique_ptr<ClapModule> open (const std::string& path, std::string& error);
    static std::unique_ptr<ClapModule> fromEntry (const clap_plugin_entry_t& entry, const std::string& path,
                                                  std::string& error);
    ~ClapModule();

    const clap_plugin_entry_t& entry() const noexcept { return *moduleEntry; }
    const clap_plugin_factory_t& factory() const noexcept { return *pluginFactory; }

private:
    ClapModule() = default;
    void* handle = nullptr;
    const clap_plugin_entry_t* moduleEntry = nullptr;
    const clap_plugin_factory_t* pluginFactory = nullptr;
};

// Any one event the host sends or the plug-in sends back.
union ClapEvent
{
    clap_event_header_t header;
    clap_event_param_value_t paramValue;
    clap_event_param_gesture_t gesture;
    clap_event_midi_t midi;
    clap_event_note_t note;
};

// A list of events, usable as the plug-in's input (kept in time order) or output.
class ClapEventList
{
public:
    ClapEventList();
    ClapEventList (const ClapEventList&) = delete;
    ClapEventList& operator= (const ClapEventList&) = delete;

    void addParamValue (std::uint32_t time, clap_id id, double value, void* cookie = nullptr);
    void addGesture (std::uint32_t time, clap_id id, bool begin);
    void addMidi (std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void clear() { events.clear(); }

    std::size_t size() const noexcept { return events.size(); }
    const ClapEvent& operator[] (std::size_t index) const { return events[index]; }

    const clap_input_events_t* input() noexcept { return &inputList; }
    const clap_output_events_t* output() noexcept { return &outputList; }

private:
    void add (const ClapEvent&);

    std::vector<ClapEvent> events;
    clap_input_events_t inputList {};
    clap_output_events_t outputList {};
};

// What the host offers; tests withhold parts to reach the plug-in's other paths.
struct ClapHostOptions
{
    bool offerTimers = true;
    bool offerFds = true;
    // On a restart request the idle loop deactivates and reactivates the plug-in.
    bool restartOnRequest = true;
    // In one turn of the idle loop, the plug-in's main-thread callback runs before a restart
    // (or after it).
    bool callbackBeforeRestart = true;
    // deactivate stops processing first, as it should; a careless host leaves that out.
    bool stopBeforeDeactivating = true;
    // destroy closes the editor first; a careless host leaves that to the plug-in.
    bool closeGuiBeforeDestroying = true;
    // closeGui hides the editor before destroying it; some hosts destroy a shown editor at once.
    bool hideGuiBeforeDestroying = true;
    // How the host answers the plug-in's requests to resize its editor's window.
    bool acceptResizeRequests = true;
    // A HiDPI host tells the editor its scale (set_scale) right after creating it; 0: it does not.
    double guiScale = 0.0;
    // The editor's window keeps an off-screen copy (X11Window::open); without one it is read from
    // the screen, as a desktop without a compositor shows it.
    bool offScreenCopy = true;
};

class ClapHost
{
public:
    using Creator = std::function<const clap_plugin_t*(const clap_host_t*)>;

    explicit ClapHost (ClapHostOptions options = {});
    ~ClapHost();
    ClapHost (const ClapHost&) = delete;
    ClapHost& operator= (const ClapHost&) = delete;

    // Creates and initialises the plug-in; a null id takes the factory's first plug-in.
    bool create (const ClapModule& module, const char* pluginId, std::string& error);
    bool create (const Creator& creator, std::string& error);
    // Deactivates if needed and destroys the plug-in.
    void destroy();

    const clap_plugin_t* plugin() const noexcept { return instance; }
    // What the plug-in is given as its host, for creating instances elsewhere.
    const clap_host_t* clapHost() const noexcept { return &hostStruct; }
    const clap_plugin_params_t* params() const noexcept { return paramsExtension; }
    const clap_plugin_audio_ports_t* audioPorts() const noexcept { return audioPortsExtension; }
    const clap_plugin_audio_ports_config_t* portsConfig() const noexcept { return portsConfigExtension; }
    const clap_plugin_note_ports_t* notePorts() const noexcept { return notePortsExtension; }
    const clap_plugin_state_t* state() const noexcept { return stateExtension; }
    const clap_plugin_latency_t* latencyExtension() const noexcept { return latencyExt; }
    const clap_plugin_gui_t* gui() const noexcept { return guiExtension; }

    // Chooses the plug-in's port layout with this many channels in and out (while inactive).
    bool selectChannels (std::uint32_t channels);

    bool activate (double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool isActive() const noexcept { return active; }
    bool startProcessing();
    void stopProcessing();
    bool isProcessing() const noexcept { return processing; }
    // Asks the plug-in to forget what it played, as a host does when its transport jumps.
    void reset();

    // One block; inputs and outputs may be the very same channels.
    clap_process_status process (const float* const* inputs, float* const* outputs, std::uint32_t channels,
                                 std::uint32_t frames, ClapEventList& in, ClapEventList& out);
    void flush (ClapEventList& in, ClapEventList& out);

    std::uint32_t paramCount() const;
    bool paramInfo (std::uint32_t index, clap_param_info_t& info) const;
    bool paramValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, std::string& text) const;
    bool textToValue (clap_id id, const std::string& text, double& value) const;
    std::uint32_t latency() const;

    // State through streams that move at most chunkBytes per call, as a host's may.
    bool saveState (std::vector<std::uint8_t>& block, std::size_t chunkBytes);
    bool loadState (const std::vector<std::uint8_t>& block, std::size_t chunkBytes);

    // The plug-in's editor in a top-level X11 window of the host's own, opened in the order a host
    // takes: create for X11 and embedded; the host's scale when it has one; when a size is given (as one kept from an
    // earlier session is), that size adjusted and set; the plug-in's size; the window shown at that size; set_parent;
    // show. False, with the reason, when any step fails; nothing stays open then.
    bool openGui (std::string& error, std::uint32_t width = 0, std::uint32_t height = 0);
    // Hides and destroys the plug-in's editor, then closes the window.
    void closeGui();
    // The window while the editor is open, else null.
    X11Window* guiWindow() noexcept { return window.get(); }

    // Runs the main loop for a while (at least one pass): the plug-in's timers and readable file
    // descriptors, the editor window's events, and the plug-in's callback, restart and flush
    // requests.
    void idle (int milliseconds);
    // The same, leaving the plug-in's requests waiting for a later turn.
    void runTimers (int milliseconds);
    // The host restarts the plug-in on the next turn of the idle loop, of its own accord: it
    // deactivates it if active and activates it as it was last activated.
    void restartOnNextTurn() noexcept { restartPlanned = true; }

    // What the plug-in asked of the host so far. The counters may be raised on any thread.
    struct Requests
    {
        std::atomic<int> restart { 0 };
        std::atomic<int> process { 0 };
        std::atomic<int> callback { 0 };
        std::atomic<int> flush { 0 };
        std::atomic<int> latencyChanged { 0 };
        std::atomic<int> rescanValues { 0 };
        std::atomic<int> rescanOther { 0 };
        std::atomic<int> guiResize { 0 };
        std::atomic<int> guiResizeHintsChanged { 0 };
        std::atomic<int> guiClosed { 0 };
        // The session marked as changed (clap_host_state.mark_dirty), and how many of those came
        // from a thread other than the main thread, which CLAP forbids.
        std::atomic<int> markDirty { 0 };
        std::atomic<int> markDirtyOffMainThread { 0 };
    };
    const Requests& requests() const noexcept { return asked; }
    int restartsDone() const noexcept { return restarts; }
    // What the plug-in sent back in the flushes the idle loop made for it.
    ClapEventList& flushedEvents() noexcept { return flushOutput; }
    std::vector<std::string> logLines() const;
    std::size_t timerCount() const noexcept { return timers.size(); }
    std::size_t fdCount() const noexcept { return fds.size(); }

private:
    struct Timer
    {
        clap_id id;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };

    static ClapHost& from (const clap_host_t*);
    const void* hostExtension (const char* id) const;
    bool initialise (std::string& error);
    void runLoop (int milliseconds, bool serviceTheRequests);
    void serviceRequests();
    void runDueTimers();
    void pollFds (int timeoutMs);
    bool onMainThread() const noexcept { return std::this_thread::get_id() == mainThread; }
    void resizeWindowAsRequested();
    void releaseGui();

    ClapHostOptions options;
    clap_host_t hostStruct {};
    const std::thread::id mainThread;
    std::atomic<std::thread::id> audioThread {};

    const clap_plugin_t* instance = nullptr;
    const clap_plugin_params_t* paramsExtension = nullptr;
    const clap_plugin_audio_ports_t* audioPortsExtension = nullptr;
    const clap_plugin_audio_ports_config_t* portsConfigExtension = nullptr;
    const clap_plugin_note_ports_t* notePortsExtension = nullptr;
    const clap_plugin_state_t* stateExtension = nullptr;
    const clap_plugin_latency_t* latencyExt = nullptr;
    const clap_plugin_timer_support_t* timerExtension = nullptr;
    const clap_plugin_posix_fd_support_t* fdExtension = nullptr;
    const clap_plugin_gui_t* guiExtension = nullptr;

    std::unique_ptr<X11Window> window;
    bool guiCreated = false;
    // A size the plug-in asked for from a thread of its own, applied on the next turn of the loop.
    std::mutex resizeLock;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> requestedSize;

    bool active = false;
    bool processing = false;
    double activeRate = 0.0;
    std::uint32_t activeMinFrames = 0;
    std::uint32_t activeMaxFrames = 0;
    std::int64_t steadyTime = 0;

    Requests asked;
    std::atomic<bool> restartPending { false };
    std::atomic<bool> callbackPending { false };
    std::atomic<bool> flushPending { false };
    bool restartPlanned = false;
    int restarts = 0;
    ClapEventList flushOutput;

    std::vector<Timer> timers;
    clap_id nextTimerId = 1;
    std::map<int, clap_posix_fd_flags_t> fds;

    mutable std::mutex logLock;
    std::vector<std::string> log;
};
} // namespace ostrel::host
