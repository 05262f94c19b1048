#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Xlib stays inside X11Window.cpp: its macros (None, Bool, Status) collide with the framework's
// names.
namespace ostrel::host
{
// Pixels as 0xAARRGGBB, rows from the top, alpha always 0xff.
struct X11Pixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t at (int x, int y) const { return argb[(std::size_t) y * (std::size_t) width + (std::size_t) x]; }
};

// A plain top-level X11 window of the host's own, made with Xlib on a display connection of its
// own, for a plug-in to embed its editor in; nothing of a toolkit. Where nothing is drawn over it
// it shows kBackground. Its contents are also kept off-screen (the Composite extension), so the
// whole window reads back even where it lies beyond the screen's edge, as a 2000-pixel editor
// does on a 1280-pixel virtual display. The window stays unmapped until show(). One thread only:
// the host's main thread.
class X11Window
{
public:
    // A colour no editor paints large areas in.
    static constexpr std::uint32_t kBackground = 0xffff00ff;
    // What the framework's VST3 hosting fills the editor's area with before the plug-in draws.
    static constexpr std::uint32_t kHostFill = 0xff000000;

    // Null, with the reason in error, when there is no X display to open the window on.
    // Without the off-screen copy the window is read from the screen: what another window
    // covered and uncovered shows only what the plug-in drew there again.
    static std::unique_ptr<X11Window> open (int width, int height, const std::string& title, std::string& error,
                                            bool keepOffScreenCopy = true);
    ~X11Window();

    X11Window (const X11Window&) = delete;
    X11Window& operator= (const X11Window&) = delete;

    // The window's id: CLAP's clap_xwnd, and the native parent the framework embeds a component in.
    unsigned long id() const noexcept { return window; }
    // The connection's descriptor, readable when events wait for processEvents.
    int fd() const noexcept;
    int width() const noexcept { return currentWidth; }
    int height() const noexcept { return currentHeight; }
    bool isShown() const noexcept { return mapped; }

    // Maps the window and returns once the server has.
    bool show();
    void resize (int width, int height);
    // Handles the events waiting on the connection; never blocks.
    void processEvents();

    // What the window shows now, the plug-in's windows inside it included. Only while shown.
    bool capture (X11Pixels&, std::string& error);
    // Whether the editor has painted: no pixel shows kBackground any more (every part of the
    // window is drawn over) and one at least is neither kBackground nor kHostFill (the plug-in
    // drew, not only the host). Judged on a grid of whole rows and columns, which is cheap
    // enough to poll at every turn of a host's loop.
    bool looksPainted();
    // The windows directly inside this one: the plug-in's, once it has embedded.
    std::vector<unsigned long> children() const;
    // A window shown directly on the screen, in screen pixels.
    struct ScreenWindow
    {
        unsigned long id = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Every window shown directly on the screen but this one: a plug-in's menus and tooltips, for
    // one, which are windows of their own.
    std::vector<ScreenWindow> otherScreenWindows() const;
    // Counts from now on what the server reports drawn into the window, the plug-in's windows
    // inside it included (the Damage extension): each drawing request's area, in this window's
    // pixels, as processEvents receives it. False when the server lacks the extension.
    bool countDrawing();
    // The areas drawn since countDrawing (or the last call of this one), in the order drawn: all
    // that the server had drawn by the call.
    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<Area> takeDrawnAreas();

    // Moves the screen's pointer to this point of the window, as a user's hand moves before a
    // press. The events sent below go where they are addressed wherever the pointer is; a
    // plug-in that asks the server where the pointer is hears of this move alone.
    bool movePointerTo (int x, int y);
    // Sends a click of that button (1 left, 3 right, 4 and 5 the wheel up and down) to the
    // innermost window at this point, as the server would deliver it.
    bool click (int x, int y, int button = 1);
    // A drag in its three parts, as the server delivers them: the press of the left button at a
    // point, moves with the button held, each to the window that took the press (the server
    // grabs the pointer for it), and the release there. A host may close its editor before the
    // release ever comes.
    bool pressLeft (int x, int y);
    // A move with no button held to the innermost window at this point, as the server delivers
    // the pointer passing over it.
    bool hover (int x, int y);
    bool dragLeftTo (int x, int y);
    bool releaseLeft (int x, int y);
    // Sends a press and release of the key of that name ("Down", "Return") to the innermost
    // window at this point, as the server delivers keys to the window that has the focus.
    bool pressKey (int x, int y, const std::string& keyName);

private:
    X11Window() = default;
    bool read (int x, int y, int width, int height, X11Pixels&, std::string& error);

    struct Connection;
    std::unique_ptr<Connection> connection;
    unsigned long window = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    // The window that took the left button's press, and the press's point in it and in this one.
    unsigned long pressedWindow = 0;
    int pressedOffsetX = 0, pressedOffsetY = 0;
    bool mapped = false;
    bool offScreenCopy = false;
    // The Damage extension's object that follows drawing, its first event number, and whether
    // what it reports is kept.
    unsigned long damage = 0;
    int damageEventBase = 0;
    bool counting = false;
    std::vector<Area> drawnAreas;
};

// The same judgement as X11Window::looksPainted, over every pixel of a capture.
bool looksPainted (const X11Pixels&);
// What a capture shows, for the message when an editor did not paint: its size and how much of
// it still shows the host's background and the host's fill.
std::string paintSummary (const X11Pixels&);
} // namespace ostrel::host
