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
    static std::unique_ptr<X11Window> open (int width, int height, const std::string& title, std::string& error);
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
    // Sends a left click to the innermost window at this point, as the server would deliver it.
    bool click (int x, int y);
    // Sends a key (an X key name: "Down", "Return") pressed and released to the innermost window
    // at this point, as the server delivers keys to the window under the pointer.
    bool pressKey (int x, int y, const char* keyName);
    // The top-level windows on the screen now, this one and a plug-in's menus among them.
    int shownTopLevelWindows() const;

private:
    // The innermost window at a point of this one, with the point in its and the root's terms.
    struct Target
    {
        unsigned long window;
        int x, y;
        unsigned long root;
        int rootX, rootY;
    };

    X11Window() = default;
    Target innermostAt (int x, int y) const;
    bool read (int x, int y, int width, int height, X11Pixels&, std::string& error);

    struct Connection;
    std::unique_ptr<Connection> connection;
    unsigned long window = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    bool mapped = false;
    bool offScreenCopy = false;
};

// The same judgement as X11Window::looksPainted, over every pixel of a capture.
bool looksPainted (const X11Pixels&);
// What a capture shows, for the message when an editor did not paint: its size and how much of
// it still shows the host's background and the host's fill.
std::string paintSummary (const X11Pixels&);
} // namespace ostrel::host
