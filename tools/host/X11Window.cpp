/*
 * Opens a top-level window on a display connection of its own, lets the server keep an off-screen
 * copy of it when asked and able, and follows drawing into it with the Damage extension.
 * processEvents is the only place that reads the event queue. It keeps the mapped flag (which
 * show, read, capture and looksPainted depend on) and the drawn areas current. read converts a
 * server image to 0xAARRGGBB pixels for capture and looksPainted. The input methods build button,
 * motion and key events and send them to the innermost child under a point; pressLeft stores the
 * window that dragLeftTo and releaseLeft then address.
 */
#include "tools/host/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace ostrel::host
{
namespace
{
// How long show() waits for the server to map the window; without a window manager it is at once.
constexpr int kMapTimeoutMs = 2000;
// Rows and columns that looksPainted reads, edges included.
constexpr int kGridLines = 9;

// The bits of one colour channel under a visual's mask, widened to eight.
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    // A zero mask would leave the shift loop below with no set bit to stop at, so such a channel
    // reads as zero.
    if (mask == 0)
        return 0;
    // Finds the channel's lowest bit; the next loop counts how many bits follow it in a row.
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    int bits = 0;
    while (((mask >> (shift + bits)) & 1u) != 0)
        ++bits;
    const auto value = (std::uint32_t) ((pixel & mask) >> shift);
    // Example: the 5-bit red mask 0xf800 gives shift 11 and bits 5, so a pixel of 0xf800 gives 31,
    // widened by 3 bits to 248; a 10-bit channel is narrowed by 2 bits instead.
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

// Like any host, ours outlives the X errors that a plug-in's requests cause (one on a window the
// host has already destroyed, say) instead of ending the process as Xlib's own handler does. The
// framework installs a handler of its own only in a standalone application, never in a
// plug-in. A request of ours that fails answers as failed (XGetImage returns no image).
int ignoreXError (Display*, XErrorEvent*)
{
    // Xlib ignores the return value; the error is simply dropped and the failing request's own
    // result carries it.
    return 0;
}

// This layout already holds 0x00RRGGBB in each 32-bit word, so read can copy whole words instead
// of decoding every pixel.
bool isStandardTrueColour (const XImage& image)
{
    return image.bits_per_pixel == 32 && image.red_mask == 0xff0000 && image.green_mask == 0xff00 &&
           image.blue_mask == 0xff && image.byte_order == LSBFirst;
}
} // namespace

struct X11Window::Connection
{
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display = nullptr;
};

std::unique_ptr<X11Window> X11Window::open (int width, int height, const std::string& title, std::string& error,
                                            bool keepOffScreenCopy)
{
    // Being static, this installs the handler once per process, on the first open only.
    [[maybe_unused]] static const auto previousHandler = XSetErrorHandler (ignoreXError);
    std::unique_ptr<X11Window> created (new X11Window());
    // The connection exists before the display is opened, so every failure return below destroys
    // created and its Connection closes whatever was opened.
    created->connection = std::make_unique<Connection>();
    auto* display = created->connection->display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "cannot open the X display (is DISPLAY set? on a machine without one, run under xvfb-run -a)";
        return nullptr;
    }

    const int screen = DefaultScreen (display);
    XColor background {};
    // Each 8-bit channel is widened to X's 16 bits by 257: 0xff gives 0xffff and 0x80 gives
    // 0x8080.
    background.red = (unsigned short) (((kBackground >> 16) & 0xff) * 257);
    background.green = (unsigned short) (((kBackground >> 8) & 0xff) * 257);
    background.blue = (unsigned short) ((kBackground & 0xff) * 257);
    background.flags = DoRed | DoGreen | DoBlue;
    // On success XAllocColor stores the colormap's pixel value for that colour in
    // background.pixel, which the window then uses as its background.
    if (XAllocColor (display, DefaultColormap (display, screen), &background) == 0)
    {
        error = "the X display has no colour to paint the window's background with";
        return nullptr;
    }

    // Sizes are clamped to at least 1, because X refuses a window of zero width or height.
    created->currentWidth = std::max (width, 1);
    created->currentHeight = std::max (height, 1);
    created->window =
        XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, (unsigned) created->currentWidth,
                             (unsigned) created->currentHeight, 0, BlackPixel (display, screen), background.pixel);
    // StructureNotifyMask brings this window's MapNotify and UnmapNotify, which processEvents
    // turns into mapped.
    XSelectInput (display, created->window, StructureNotifyMask | SubstructureNotifyMask | ExposureMask);
    XStoreName (display, created->window, title.c_str());

    // The whole window, the plug-in's windows inside included, is kept in an off-screen copy that
    // the server updates as they draw and copies to the screen; reading the window reads that
    // copy, even where the window lies beyond the screen's edge.
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // The redirect is used only when the server reports Composite 0.2 or above; otherwise
    // offScreenCopy stays false and read checks the screen's bounds.
    if (keepOffScreenCopy && XCompositeQueryExtension (display, &eventBase, &errorBase) != 0 &&
        XCompositeQueryVersion (display, &major, &minor) != 0 && (major > 0 || minor >= 2))
    {
        XCompositeRedirectWindow (display, created->window, CompositeRedirectAutomatic);
        created->offScreenCopy = true;
    }
    // Drawing is followed from the window's creation; countDrawing starts keeping what is reported.
    int damageErrorBase = 0;
    // Without the extension damage stays 0, which countDrawing reports as false and processEvents
    // skips.
    if (XDamageQueryExtension (display, &created->damageEventBase, &damageErrorBase) != 0)
        created->damage = XDamageCreate (display, created->window, XDamageReportRawRectangles);
    // The round trip has the server carry out every request above before the window is handed out.
    XSync (display, False);
    return created;
}

X11Window::~X11Window()
{
    // An open that failed early leaves no display or no window, so nothing is sent to the server
    // then.
    if (connection != nullptr && connection->display != nullptr && window != 0)
    {
        if (damage != 0)
            XDamageDestroy (connection->display, damage);
        XDestroyWindow (connection->display, window);
        XSync (connection->display, False);
    }
}

int X11Window::fd() const noexcept
{
    return ConnectionNumber (connection->display);
}

bool X11Window::show()
{
    auto* display = connection->display;
    // Maps the window and raises it to the top of the stack.
    XMapRaised (display, window);
    XFlush (display);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (kMapTimeoutMs);
    for (;;)
    {
        // Events are handled before waiting, because the MapNotify may already be queued. poll
        // then sleeps only until more arrive or the time left runs out.
        processEvents();
        if (mapped)
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watched { fd(), POLLIN, 0 };
        poll (&watched, 1, (int) left);
    }
}

void X11Window::resize (int width, int height)
{
    // The same clamp as in open. The stored size is what capture and looksPainted read.
    currentWidth = std::max (width, 1);
    currentHeight = std::max (height, 1);
    XResizeWindow (connection->display, window, (unsigned) currentWidth, (unsigned) currentHeight);
    // The sync makes later reads see the window at its new size.
    XSync (connection->display, False);
}

void X11Window::processEvents()
{
    auto* display = connection->display;
    // XPending returns what is queued or readable without blocking, so the loop drains the
    // connection and stops.
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
        // Damage events are always taken here, even when not counting, so that they never reach
        // the window checks below.
        if (damage != 0 && event.type == damageEventBase + XDamageNotify)
        {
            const auto& drawn = reinterpret_cast<const XDamageNotifyEvent&> (event);
            if (counting)
                drawnAreas.push_back ({ drawn.area.x, drawn.area.y, drawn.area.width, drawn.area.height });
            continue;
        }
        // A child's map event carries this window as its event window but the child as
        // xmap.window, hence the second test below.
        if (event.xany.window != window)
            continue;
        if (event.type == MapNotify && event.xmap.window == window)
            mapped = true;
        else if (event.type == UnmapNotify && event.xunmap.window == window)
            mapped = false;
    }
}

bool X11Window::countDrawing()
{
    if (damage == 0)
        return false;
    // Draws reported before this call reach the queue now and are dropped by the clear, so only
    // later drawing is counted.
    XSync (connection->display, False);
    processEvents();
    counting = true;
    drawnAreas.clear();
    return true;
}

std::vector<X11Window::Area> X11Window::takeDrawnAreas()
{
    // The round trip brings every event the server has sent so far.
    XSync (connection->display, False);
    processEvents();
    // The list is emptied while counting stays on, so the next call returns only what is drawn
    // after this one.
    return std::exchange (drawnAreas, {});
}

bool X11Window::read (int x, int y, int width, int height, X11Pixels& pixels, std::string& error)
{
    auto* display = connection->display;
    // mapped is only as current as the last processEvents; read does not handle events itself.
    if (!mapped)
    {
        error = "the window is not shown";
        return false;
    }

    // A redirected window reads back whole from its off-screen copy, wherever it lies.
    if (!offScreenCopy)
    {
        // Without the off-screen copy only what lies on the screen can be read.
        XWindowAttributes attributes {};
        ::Window child = 0;
        int rootX = 0, rootY = 0;
        XGetWindowAttributes (display, window, &attributes);
        // The window's origin on the screen. Example: at rootX 100, reading 2000 columns from x 0
        // on a 1280-pixel screen fails, because 100 + 0 + 2000 > 1280.
        XTranslateCoordinates (display, window, attributes.root, 0, 0, &rootX, &rootY, &child);
        if (rootX < 0 || rootY < 0 || rootX + x + width > WidthOfScreen (attributes.screen) ||
            rootY + y + height > HeightOfScreen (attributes.screen))
        {
            error = "the window reaches beyond the screen, and the X server keeps no copy of it "
                    "(no Composite extension): use a larger screen";
            return false;
        }
    }

    // With the error handler ignoring errors, a failed request shows up here as a null image.
    XImage* image = XGetImage (display, window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        error = "the X server returned no image of the window";
        return false;
    }

    pixels.width = width;
    pixels.height = height;
    pixels.argb.resize ((std::size_t) width * (std::size_t) height);
    auto* out = pixels.argb.data();
    if (isStandardTrueColour (*image))
    {
        for (int row = 0; row < height; ++row)
        {
            const auto* in =
                reinterpret_cast<const std::uint32_t*> (image->data + (std::ptrdiff_t) row * image->bytes_per_line);
            for (int column = 0; column < width; ++column)
                *out++ = 0xff000000u | (in[column] & 0xffffffu);
        }
    }
    else
    {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                // Any other layout is decoded pixel by pixel from the image's channel masks.
                const auto pixel = XGetPixel (image, column, row);
                *out++ = 0xff000000u | (channel (pixel, image->red_mask) << 16) |
                         (channel (pixel, image->green_mask) << 8) | channel (pixel, image->blue_mask);
            }
    }
    XDestroyImage (image);
    return true;
}

bool X11Window::capture (X11Pixels& pixels, std::string& error)
{
    // Events are handled first so mapped reflects the window as it is now.
    processEvents();
    return read (0, 0, currentWidth, currentHeight, pixels, error);
}

bool X11Window::looksPainted()
{
    processEvents();
    if (!mapped)
        return false;

    bool anyBackground = false;
    bool anyOwnColour = false;
    const auto judge = [&] (const X11Pixels& line)
    {
        for (const auto pixel : line.argb)
        {
            anyBackground = anyBackground || pixel == kBackground;
            anyOwnColour = anyOwnColour || (pixel != kBackground && pixel != kHostFill);
        }
    };

    X11Pixels line;
    std::string ignored;
    // The loop stops at the first background pixel, since the answer is then false.
    for (int i = 0; i < kGridLines && !anyBackground; ++i)
    {
        // Example: a height of 600 gives rows 0, 74, 149, 224, 299, 374, 449, 524 and 599, so both
        // edges are read.
        const int y = (currentHeight - 1) * i / (kGridLines - 1);
        const int x = (currentWidth - 1) * i / (kGridLines - 1);
        // A read that fails, for an unmapped window or one beyond the screen, counts as not
        // painted.
        if (!read (0, y, currentWidth, 1, line, ignored))
            return false;
        judge (line);
        if (!read (x, 0, 1, currentHeight, line, ignored))
            return false;
        judge (line);
    }
    return !anyBackground && anyOwnColour;
}

std::vector<unsigned long> X11Window::children() const
{
    ::Window root = 0, parent = 0;
    ::Window* list = nullptr;
    unsigned int count = 0;
    std::vector<unsigned long> found;
    // XQueryTree gives the children bottom to top in stacking order; on failure the list stays
    // empty.
    if (XQueryTree (connection->display, window, &root, &parent, &list, &count) != 0)
    {
        found.assign (list, list + count);
        if (list != nullptr)
            XFree (list);
    }
    return found;
}

std::vector<X11Window::ScreenWindow> X11Window::otherScreenWindows() const
{
    auto* display = connection->display;
    ::Window root = 0, parent = 0;
    ::Window* list = nullptr;
    unsigned int count = 0;
    std::vector<ScreenWindow> found;
    // Only the root's direct children are listed: top-level windows.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &list, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        // Skips this window, windows gone since the query, and windows not viewable (unmapped
        // themselves or with an unmapped ancestor).
        if (list[i] == window || XGetWindowAttributes (display, list[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        // Coordinates are relative to the parent, here the root, so they are screen pixels.
        found.push_back ({ list[i], attributes.x, attributes.y, attributes.width, attributes.height });
    }
    if (list != nullptr)
        XFree (list);
    return found;
}

namespace
{
// The innermost window at a point of a window, and the point in its own and in root coordinates:
// where the server would deliver a press there.
struct EventTarget
{
    ::Window window = 0;
    ::Window root = 0;
    int x = 0, y = 0;
    int rootX = 0, rootY = 0;
};

// A point of that window, and the same in root coordinates. A window that is gone gives none.
EventTarget pointIn (Display* display, ::Window window, int x, int y)
{
    EventTarget target { window, 0, x, y, 0, 0 };
    XWindowAttributes attributes {};
    // A zeroed target, whose window 0 marks that no window was found.
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};
    target.root = attributes.root;
    ::Window unusedChild = 0;
    XTranslateCoordinates (display, target.window, target.root, target.x, target.y, &target.rootX, &target.rootY,
                           &unusedChild);
    return target;
}

EventTarget innermostAt (Display* display, ::Window top, int x, int y)
{
    EventTarget target { top, 0, x, y, 0, 0 };
    ::Window unusedChild = 0;
    for (;;)
    {
        ::Window child = 0;
        int childX = 0, childY = 0;
        // Translating a window to itself reports the child that contains the point, or 0 when
        // there is none. Example: a child at (10, 10) turns the point (50, 40) into (40, 30) in
        // the child, and the search goes on from there.
        if (XTranslateCoordinates (display, target.window, target.window, target.x, target.y, &childX, &childY,
                                   &child) == 0 ||
            child == 0)
            break;
        XTranslateCoordinates (display, target.window, child, target.x, target.y, &childX, &childY, &unusedChild);
        target.window = child;
        target.x = childX;
        target.y = childY;
    }

    // The root and root coordinates come from the innermost window found.
    return pointIn (display, target.window, target.x, target.y);
}
// A button or key event (their fields share names) addressed to the target as the server would.
template <typename Event>
void address (Event& event, int type, Display* display, const EventTarget& target)
{
    event.type = type;
    event.display = display;
    event.window = target.window;
    event.root = target.root;
    event.subwindow = 0;
    event.time = CurrentTime;
    event.x = target.x;
    event.y = target.y;
    event.x_root = target.rootX;
    event.y_root = target.rootY;
    event.same_screen = True;
}

// Sends a press or release of the button to the target; the release carries the button's own
// mask, as the state before it. Buttons 4 and 5 are the wheel.
bool sendButton (Display* display, const EventTarget& target, int type, int button)
{
    // Indexed by button - 1, after the range check below.
    const unsigned int masks[] { Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask };
    if (button < 1 || button > 5)
        return false;
    XEvent event {};
    address (event.xbutton, type, display, target);
    // X reports the buttons held just before the event, so a release includes its own button and a
    // press none.
    event.xbutton.state = type == ButtonRelease ? masks[button - 1] : 0;
    event.xbutton.button = (unsigned int) button;
    // With propagate True, the server passes the event on to the nearest ancestor that selects it
    // when the target does not.
    return XSendEvent (display, target.window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                       &event) != 0;
}

// Sends a move of the pointer to the target, with these buttons held (Button1Mask, or 0).
bool sendMotion (Display* display, const EventTarget& target, unsigned int buttons)
{
    XEvent event {};
    address (event.xmotion, MotionNotify, display, target);
    event.xmotion.state = buttons;
    event.xmotion.is_hint = NotifyNormal;
    // ButtonMotionMask is added when a button is held, matching what the server itself uses for
    // such a move.
    return XSendEvent (display, target.window, True, PointerMotionMask | (buttons != 0 ? ButtonMotionMask : 0),
                       &event) != 0;
}
} // namespace

bool X11Window::movePointerTo (int x, int y)
{
    auto* display = connection->display;
    XWarpPointer (display, 0, window, 0, 0, 0, 0, x, y);
    XSync (display, False);
    return true;
}

bool X11Window::click (int x, int y, int button)
{
    auto* display = connection->display;
    const auto target = innermostAt (display, window, x, y);
    // The release is sent only if the press was.
    const bool sent =
        sendButton (display, target, ButtonPress, button) && sendButton (display, target, ButtonRelease, button);
    XSync (display, False);
    return sent;
}

bool X11Window::pressLeft (int x, int y)
{
    auto* display = connection->display;
    const auto target = innermostAt (display, window, x, y);
    // The offset maps this window's points into the pressed window. Example: a press at (120, 80)
    // that lands at (20, 30) in a child stores (100, 50), so a drag to (300, 80) goes to (200, 30)
    // in that child, even outside its bounds.
    pressedWindow = target.window;
    pressedOffsetX = x - target.x;
    pressedOffsetY = y - target.y;
    const bool sent = sendButton (display, target, ButtonPress, Button1);
    XSync (display, False);
    return sent;
}

bool X11Window::dragLeftTo (int x, int y)
{
    auto* display = connection->display;
    // Without an earlier press, pressedWindow is 0 and the check below refuses the move.
    const auto target = pointIn (display, pressedWindow, x - pressedOffsetX, y - pressedOffsetY);
    if (pressedWindow == 0 || target.window == 0)
        return false;
    const bool sent = sendMotion (display, target, Button1Mask);
    XSync (display, False);
    return sent;
}

bool X11Window::hover (int x, int y)
{
    auto* display = connection->display;
    const bool sent = sendMotion (display, innermostAt (display, window, x, y), 0);
    XSync (display, False);
    return sent;
}

bool X11Window::releaseLeft (int x, int y)
{
    auto* display = connection->display;
    // With no press stored, the release goes to the innermost window at the point. The stored
    // press is cleared either way.
    const auto target = pressedWindow != 0 ? pointIn (display, pressedWindow, x - pressedOffsetX, y - pressedOffsetY)
                                           : innermostAt (display, window, x, y);
    pressedWindow = 0;
    const bool sent = target.window != 0 && sendButton (display, target, ButtonRelease, Button1);
    XSync (display, False);
    return sent;
}

bool X11Window::pressKey (int x, int y, const std::string& keyName)
{
    auto* display = connection->display;
    const auto keysym = XStringToKeysym (keyName.c_str());
    // A name XStringToKeysym does not know, or a keysym the keyboard map lacks, gives keycode 0
    // and no events.
    const unsigned int keycode = keysym != NoSymbol ? (unsigned int) XKeysymToKeycode (display, keysym) : 0u;
    if (keycode == 0)
        return false;
    const auto target = innermostAt (display, window, x, y);

    bool sent = true;
    // The release is sent even if the press failed; sent reports whether both succeeded.
    for (const int type : { KeyPress, KeyRelease })
    {
        XEvent event {};
        address (event.xkey, type, display, target);
        event.xkey.state = 0;
        event.xkey.keycode = keycode;
        sent =
            XSendEvent (display, target.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event) != 0 &&
            sent;
    }
    XSync (display, False);
    return sent;
}

bool looksPainted (const X11Pixels& pixels)
{
    bool anyOwnColour = false;
    for (const auto pixel : pixels.argb)
    {
        // One background pixel is enough to make the answer false.
        if (pixel == X11Window::kBackground)
            return false;
        anyOwnColour = anyOwnColour || pixel != X11Window::kHostFill;
    }
    return anyOwnColour;
}

std::string paintSummary (const X11Pixels& pixels)
{
    const auto share = [&pixels] (std::uint32_t colour)
    {
        const auto count = std::count (pixels.argb.begin(), pixels.argb.end(), colour);
        // Shares are whole percentages, truncated. Example: 257 of 1000 pixels gives "25"; an
        // empty capture gives "0".
        return std::to_string (pixels.argb.empty() ? 0 : (int) (100 * count / (long) pixels.argb.size()));
    };
    return std::to_string (pixels.width) + " x " + std::to_string (pixels.height) + " pixels, " +
           share (X11Window::kBackground) + " % showing the host's background, " + share (X11Window::kHostFill) +
           " % the host's fill";
}
} // namespace ostrel::host
