#pragma once

#include "tools/host/Vst3Plugin.h"
#include "tools/host/X11Window.h"

#include <memory>
#include <string>

namespace ostrel::host
{
// A loaded VST3 plug-in's editor driven the way hosts that do not build on the framework drive
// it: the plug-in's own view (IPlugView) from an edit controller of its own, attached to a plain
// X11 window of the host's, and told its size with onSize as the host's frame has it, without
// asking checkSizeConstraint first (as some hosts do). The frame the view gets offers the host's
// run loop, which serves the plug-in's file descriptors and timers from this thread's message
// loop (Vst3Plugin::idle). The view needs the plug-in to have no other editor open. Message
// thread only.
class Vst3View
{
public:
    // The view attached and shown at its own size, or null with the reason.
    static std::unique_ptr<Vst3View> open (Vst3Plugin&, std::string& error);
    ~Vst3View();

    Vst3View (const Vst3View&) = delete;
    Vst3View& operator= (const Vst3View&) = delete;

    X11Window& window() noexcept;
    // The host's frame resized to this, and the view told so as it is.
    bool forceSize (int width, int height);
    // What the view makes of this size when a host asks first (checkSizeConstraint).
    bool constrainedSize (int& width, int& height);
    // The size the view gives.
    bool viewSize (int& width, int& height);
    void idle (int milliseconds);

    struct State;

private:
    explicit Vst3View (std::unique_ptr<State>);
    std::unique_ptr<State> state;
};
} // namespace ostrel::host
