// Linked into every program that opens real windows on a bare virtual display (the tests, the
// render tool, the benchmarks), where no window manager has created the atoms a desktop always
// has. The framework looks several of them up only if they exist and then sets window properties
// with the missing atom, which the server refuses (BadAtom) and the process dies. Creating them
// before the framework opens the display gives its windows the desktop they expect. The
// connection stays open for the whole run: a virtual display resets, forgetting its atoms, when
// its last client goes.

#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        for (const char* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
               "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS" })
            XInternAtom (display, name, False);
        XFlush (display);
    }

    // Held here so that a leak checker sees the connection is kept on purpose.
    Display* display = nullptr;
};

const WindowManagerAtoms atoms;
} // namespace
