#pragma once

#include "tools/host/X11Window.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace ostrel::host
{
// The plug-in's editor as a host shows it: embedded in a top-level X11 window of the host's own
// (X11Window), as large as the editor. Destroying this closes the editor, then the window.
class HostedEditor
{
public:
    virtual ~HostedEditor() = default;

    virtual X11Window& window() = 0;
    // Runs the host's main loop for a while, which serves the editor as well.
    virtual void idle (int milliseconds) = 0;

    // Runs the host's loop until the editor has painted its whole window
    // (X11Window::looksPainted), or until the time is up: false then.
    bool waitForPaint (int timeoutMs);
    // What the window shows; an invalid image, with the reason, when it cannot be read.
    juce::Image capture (juce::String& error);
    // What the window shows in words (paintSummary), for when the editor did not paint.
    juce::String describeWindow();
};

// One built plug-in module loaded as a host loads it, whatever its format. The render tool and
// the module tests drive the plug-in only through this.
class HostedPlugin
{
public:
    virtual ~HostedPlugin() = default;

    virtual juce::String formatName() const = 0;
    // Activates processing for this rate, largest block and channel count (1 or 2).
    virtual bool prepare (double sampleRate, int maximumBlock, int channels) = 0;
    // Processes the buffer in place; any length up to the prepared maximum.
    virtual void process (juce::AudioBuffer<float>& buffer) = 0;
    // Sets a parameter by id from a text as a user would type it ("4x", "IRON", "+1.5 dB", "7").
    // False, and nothing set, when the id is unknown or the text is not a value of the parameter.
    virtual bool setParameterText (const juce::String& id, const juce::String& text) = 0;
    // Whether the plug-in has a parameter with this id; lets a caller tell a wrong id from a
    // wrong value when setParameterText refuses.
    virtual bool hasParameter (const juce::String& id) = 0;
    virtual int latencySamples() = 0;
    // Loads the factory preset of that name through the host's program list ("Vocal Silk", or
    // as the list shows it, "Vocals - Vocal Silk") and returns once the plug-in has applied it.
    // False when there is no such program (a CLAP plug-in has no program list) or the plug-in
    // never applied it.
    virtual bool loadFactoryPreset (const juce::String&) { return false; }
    // Runs the host's main-thread loop for a while, so the plug-in's timers can fire.
    virtual void idle (int milliseconds) = 0;
    virtual bool hasEditor() = 0;
    // Opens the editor in a window of the host's own and shows it: at the size it opens at, or at
    // the size given (in physical pixels), as a host opens it at a size the user chose in an
    // earlier session. Null, with the reason, when the plug-in has no editor, refuses the size or
    // there is no display.
    virtual std::unique_ptr<HostedEditor> openEditor (juce::String& error, int width = 0, int height = 0) = 0;
};

std::unique_ptr<HostedPlugin> loadVst3Plugin (const juce::File& module, juce::String& error);
std::unique_ptr<HostedPlugin> loadClapPlugin (const juce::File& module, juce::String& error);

// Typed values, shared by the loaders: a text is taken as a number only when it starts with one
// ("7", "-3", "+1.5 dB", ".5"), since the plug-in's own parser reads anything else as 0; and a
// number counts as accepted only when the plug-in's text for the value it chose reads back as the
// number typed, so "drive=15" is refused instead of quietly set to 10.
bool startsWithNumber (const juce::String& text);
bool readsBackAs (const juce::String& shownText, const juce::String& typedText);

// Chooses the loader by the module's extension (".vst3" or ".clap").
std::unique_ptr<HostedPlugin> loadPlugin (const juce::File& module, juce::String& error);
} // namespace ostrel::host
