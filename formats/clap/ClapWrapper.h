#pragma once

#include "formats/clap/ClapAbiExtensions.h"
#include "formats/clap/EditorWindow.h"
#include "formats/clap/HostMessageLoop.h"
#include "formats/clap/ParameterEventQueue.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ostrel::clap
{
// One CLAP plug-in instance around a juce::AudioProcessor, which it owns and serves every CLAP
// call through. A parameter's CLAP id is the hash of its id string that the VST3 module publishes
// as well (hostParameterId), never its position, and CLAP values are the parameters' plain values.
// The processor's editor is offered embedded in a host's X11 window (EditorWindow).
//
// Threads: the CLAP main-thread calls arrive on the host's main thread, which is also the
// framework's message thread (see HostMessageLoop); when the host offers no way to run messages
// there, those of them that reach the framework or the processor are handed to our own message
// thread and the host's thread waits for them. process, and flush while active, run on the audio
// thread; they allocate, lock and wait for nothing of their own (applying a parameter value
// notifies the framework's parameter listeners, as every framework client does). Creating and
// destroying instances is serialised across the process (lifetimeLock).
class ClapWrapper final : private juce::AudioProcessorListener
{
public:
    // setStateInformation returns nothing; this tells whether the last block was accepted.
    using StateCheck = std::function<bool (juce::AudioProcessor&)>;
    // Whether the parameter change the calling thread is making comes from a MIDI controller.
    // Such changes reach the host marked not to be recorded: the host records the controller.
    using ControllerCheck = std::function<bool (juce::AudioProcessor&)>;

    ClapWrapper (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor,
                 std::unique_ptr<juce::AudioProcessor> processor, StateCheck stateAccepted,
                 ControllerCheck changeFromController = {});
    ~ClapWrapper() override;

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }
    juce::AudioProcessor& audioProcessor() noexcept { return *processor; }

    // Held while an instance is created and while one is destroyed: the framework's initialiser
    // count and its message manager are process-wide and unguarded, and a host may create
    // instances on several threads at once.
    static std::mutex& lifetimeLock();

    static constexpr int kMaxChannels = 2;

private:
    // CLAP calls, forwarded from the C entry points.
    bool init();
    bool activate (double sampleRate, std::uint32_t maxFrames);
    bool prepare (double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    void stopProcessing();
    clap_process_status process (const clap_process_t&);
    const void* extension (const char* id) const;
    void releaseProcessor();

    // Audio.
    void processSegment (std::uint32_t start, std::uint32_t length);
    void applyParameterValue (const clap_event_param_value_t&);
    void addMidi (const clap_event_midi_t&, std::uint32_t segmentStart);
    void sendQueuedChanges (const clap_output_events_t*);

    // Parameters.
    void indexParameters();
    juce::RangedAudioParameter* parameter (clap_id) const noexcept;
    juce::RangedAudioParameter* parameterAt (int index) const noexcept;
    bool parameterInfo (std::uint32_t index, clap_param_info_t&) const;
    bool parameterValue (clap_id, double&) const;
    bool valueToText (clap_id, double value, char* display, std::uint32_t size) const;
    bool textToValue (clap_id, const char* display, double&) const;
    void flush (const clap_input_events_t*, const clap_output_events_t*);
    void applyAndSend (const clap_input_events_t*, const clap_output_events_t*);

    // Ports.
    bool audioPortInfo (std::uint32_t index, bool isInput, clap_audio_port_info_t&) const;
    bool portsConfig (std::uint32_t index, clap_audio_ports_config_t&) const;
    bool selectPortsConfig (clap_id);
    bool notePortInfo (std::uint32_t index, bool isInput, clap_note_port_info_t&) const;

    // State.
    bool saveState (const clap_ostream_t*);
    bool loadState (const clap_istream_t*);

    // Editor; message thread.
    bool createGui (const char* api, bool isFloating);
    void destroyGui();

    // Changes made inside the plug-in; message thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void queue (ParameterEvent);
    void requestFlush();
    void requestFlushForWaitingChanges();
    // The host's main-thread callback: flushes owed and the session's dirty mark.
    void onMainThread();
    bool isEcho() const noexcept;

    static ClapWrapper& from (const clap_plugin_t*) noexcept;
    static const clap_plugin_params_t paramsExtension;
    static const clap_plugin_audio_ports_t audioPortsExtension;
    static const clap_plugin_audio_ports_config_t portsConfigExtension;
    static const clap_plugin_note_ports_t notePortsExtension;
    static const clap_plugin_state_t stateExtension;
    static const clap_plugin_latency_t latencyExtension;
    static const clap_plugin_timer_support_t timerExtension;
    static const clap_plugin_posix_fd_support_t fdExtension;
    static const clap_plugin_gui_t guiExtension;

    // Keeps the framework up while this instance lives; first in, last out.
    const juce::ScopedJuceInitialiser_GUI frameworkInUse;

    const clap_host_t* const host;
    clap_plugin_t plugin {};
    std::unique_ptr<juce::AudioProcessor> processor;
    const StateCheck stateAccepted;
    const ControllerCheck fromController;
    juce::Array<juce::RangedAudioParameter*> parameters;
    // Built once: each parameter's CLAP id by position, and the positions sorted by CLAP id for
    // the look-up, which the audio thread makes without allocating, locking or waiting.
    std::vector<clap_id> hostIds;
    std::vector<std::pair<clap_id, int>> positionsById;
    bool hostIdsUnique = true;

    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_state_t* hostState = nullptr;
    MessageLoopClient loopClient;
    bool attachedToLoop = false;

    int channels = kMaxChannels; // of the chosen port layout, input and output alike
    std::atomic<bool> active { false };
    std::atomic<bool> processing { false };
    // The latency the host is told, taken when activating and fixed until the next activation.
    std::atomic<std::uint32_t> latencyInUse { 0 };

    // Audio thread: views and buffers sized in activate.
    std::array<float*, kMaxChannels> channelPointers {};
    juce::AudioBuffer<float> spareChannels; // stands in for channels a host leaves out
    juce::MidiBuffer midi;
    int midiEventsInSegment = 0;

    // Created and destroyed on the message thread, as every call that reaches it runs there.
    std::unique_ptr<EditorWindow> editorWindow;

    ParameterEventQueue changesForHost;
    std::atomic<bool> flushRequested { false };
    // Whether the flush waiting to come was asked for while processing.
    std::atomic<bool> askedWhileProcessing { false };
    // A dirty mark waits for the host's main-thread callback.
    std::atomic<bool> dirtyToMark { false };

    // Parameter listeners hear every value the host applies and every value a state load sets;
    // those must not go back to the host. Each is marked by the thread doing it, so a change the
    // plug-in makes on another thread at the same moment still goes through.
    std::atomic<std::thread::id> applyingHostValues {};
    std::atomic<std::thread::id> loadingState {};
};
} // namespace ostrel::clap
