// The wrapper's gui extension, hosted in-process around the probe processor and its plain editor,
// embedded in our host's X11 window on the virtual display: the answers and sizes, the embedding
// and the paint, X events reaching the editor through whichever loop the host offers, the
// editor's own resizes, and the editor's life however the host ends it.

#include "ProbeProcessor.h"

#include "formats/clap/ClapWrapper.h"
#include "tests/support/MessagePump.h"
#include "tools/host/ClapHost.h"
#include "tools/host/X11Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using ostrel::host::ClapHost;
using ostrel::host::ClapHostOptions;
using ostrel::host::X11Pixels;
using ostrel::host::X11Window;
using ostrel::test::ProbeEditor;
using ostrel::test::ProbeProcessor;

const char* probeFeatures[] = { nullptr };
const clap_plugin_descriptor_t probeDescriptor { CLAP_VERSION_INIT, "test.probe", "Probe", "", "", "", "", "1", "",
                                                 probeFeatures };

// Far longer than a paint or an event takes, on a loaded machine too; a failure waits this long, a
// pass never does.
constexpr int kPatienceMs = 10000;
constexpr int kIdleStepMs = 2;
// The period of the framework's timer that watches an open menu (20 Hz).
constexpr int kMenuTimerMs = 50;

// The share of a capture's pixels in exactly this colour.
double shareOf (const X11Pixels& pixels, std::uint32_t colour)
{
    const auto count = std::count (pixels.argb.begin(), pixels.argb.end(), colour);
    return pixels.argb.empty() ? 0.0 : (double) count / (double) pixels.argb.size();
}

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { create ({}); }

    void create (ClapHostOptions options)
    {
        host = std::make_unique<ClapHost> (options);
        std::string error;
        ASSERT_TRUE (host->create (
            [this] (const clap_host_t* h)
            {
                auto processor = std::make_unique<ProbeProcessor>();
                probe = processor.get();
                auto* wrapper = new ostrel::clap::ClapWrapper (h, &probeDescriptor, std::move (processor),
                                                               [] (juce::AudioProcessor&) { return true; });
                return wrapper->clapPlugin();
            },
            error))
            << error;
        gui = host->gui();
        ASSERT_NE (gui, nullptr);
    }

    const clap_plugin_t* plugin() const { return host->plugin(); }

    // Another window of the host's, shown, as the editor's next parent.
    static std::unique_ptr<X11Window> openParent (const char* title)
    {
        std::string error;
        auto window = X11Window::open (ProbeEditor::kWidth, ProbeEditor::kHeight, title, error);
        EXPECT_NE (window, nullptr) << error;
        EXPECT_TRUE (window == nullptr || window->show());
        return window;
    }

    // Moves the editor into that window and shows it, as a host does.
    bool moveInto (const X11Window& window)
    {
        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window.id();
        return gui->set_parent (plugin(), &parent) && gui->show (plugin());
    }
    ProbeEditor* editor() const { return dynamic_cast<ProbeEditor*> (probe->getActiveEditor()); }

    // Runs the host's loop until the condition holds or patience runs out.
    template <typename Condition>
    bool idleUntil (Condition&& holds)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + kPatienceMs * ostrel::test::testTimeScale();
        while (!holds())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            host->idle (kIdleStepMs);
        }
        return true;
    }

    bool open()
    {
        std::string error;
        const bool opened = host->openGui (error);
        EXPECT_TRUE (opened) << error;
        return opened && idleUntil ([this] { return host->guiWindow()->looksPainted(); });
    }

    X11Pixels capture()
    {
        X11Pixels pixels;
        std::string error;
        EXPECT_TRUE (host->guiWindow()->capture (pixels, error)) << error;
        return pixels;
    }

    // The framework for the probe, which is built before the wrapper that keeps it up.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<ClapHost> host;
    ProbeProcessor* probe = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
};
} // namespace

TEST_F (EditorWindowTest, OffersOnlyAnEmbeddedX11Window)
{
    const struct
    {
        const char* api;
        bool floating;
        bool supported;
    } rows[] = {
        { CLAP_WINDOW_API_X11, false, true },      { CLAP_WINDOW_API_X11, true, false },
        { CLAP_WINDOW_API_WAYLAND, false, false }, { CLAP_WINDOW_API_WIN32, false, false },
        { CLAP_WINDOW_API_COCOA, false, false },   { nullptr, true, false },
    };
    for (const auto& row : rows)
    {
        const auto name = std::string (row.api != nullptr ? row.api : "no api") + (row.floating ? ", floating" : "");
        EXPECT_EQ (gui->is_api_supported (plugin(), row.api, row.floating), row.supported) << name;
        EXPECT_EQ (gui->create (plugin(), row.api, row.floating), row.supported) << name;
        gui->destroy (plugin());
    }

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin(), &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    // Nothing answers without a gui, and one gui at a time.
    std::uint32_t width = 0, height = 0;
    EXPECT_FALSE (gui->get_size (plugin(), &width, &height));
    EXPECT_FALSE (gui->show (plugin()));
    ASSERT_TRUE (gui->create (plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->show (plugin())) << "not embedded yet";
    clap_window_t floatingParent {};
    floatingParent.api = CLAP_WINDOW_API_X11;
    EXPECT_FALSE (gui->set_transient (plugin(), &floatingParent));
    gui->destroy (plugin());
    EXPECT_EQ (ProbeEditor::alive, 0);
}

TEST_F (EditorWindowTest, SizesKeepTheEditorsShapeAndLimits)
{
    ASSERT_TRUE (gui->create (plugin(), CLAP_WINDOW_API_X11, false));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin(), &width, &height));
    EXPECT_EQ (width, (std::uint32_t) ProbeEditor::kWidth);
    EXPECT_EQ (height, (std::uint32_t) ProbeEditor::kHeight);

    EXPECT_TRUE (gui->can_resize (plugin()));
    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (gui->get_resize_hints (plugin(), &hints));
    EXPECT_TRUE (hints.can_resize_horizontally);
    EXPECT_TRUE (hints.can_resize_vertically);
    EXPECT_TRUE (hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width, 2u);
    EXPECT_EQ (hints.aspect_ratio_height, 1u);

    // As a drag on the bottom-right corner reaches them, from the editor's 400 x 200, within
    // 300 x 150 .. 800 x 400.
    const struct
    {
        std::uint32_t width, height, adjustedWidth, adjustedHeight;
    } rows[] = {
        { 400, 200, 400, 200 }, { 500, 300, 600, 300 },   { 700, 300, 700, 350 },
        { 100, 100, 300, 150 }, { 5000, 5000, 800, 400 }, { 0, 0, 300, 150 },
    };
    for (const auto& row : rows)
    {
        std::uint32_t w = row.width, h = row.height;
        ASSERT_TRUE (gui->adjust_size (plugin(), &w, &h));
        EXPECT_EQ (w, row.adjustedWidth) << row.width << "x" << row.height;
        EXPECT_EQ (h, row.adjustedHeight) << row.width << "x" << row.height;
    }

    // Only a size the editor takes is set; anything else changes nothing.
    EXPECT_TRUE (gui->set_size (plugin(), 600, 300));
    EXPECT_FALSE (gui->set_size (plugin(), 500, 300));
    EXPECT_FALSE (gui->set_size (plugin(), 2000, 1000));
    ASSERT_TRUE (gui->get_size (plugin(), &width, &height));
    EXPECT_EQ (width, 600u);
    EXPECT_EQ (height, 300u);

    // The host's scale is the window's, whatever the display's: twice the display's doubles the
    // window around the same editor, and sizes go on crossing in the window's pixels.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_TRUE (gui->set_scale (plugin(), display->scale));
    ASSERT_TRUE (gui->get_size (plugin(), &width, &height));
    EXPECT_EQ (width, (std::uint32_t) std::lround (600 * display->scale));
    EXPECT_TRUE (gui->set_scale (plugin(), display->scale * 2.0));
    ASSERT_TRUE (gui->get_size (plugin(), &width, &height));
    EXPECT_EQ (width, (std::uint32_t) std::lround (1200 * display->scale));
    EXPECT_EQ (height, (std::uint32_t) std::lround (600 * display->scale));
    EXPECT_EQ (editor()->getWidth(), 600) << "the editor's own size stays";
    // The editor's limits, 800 x 400 at most, now take twice as many pixels.
    std::uint32_t w = 5000, h = 5000;
    ASSERT_TRUE (gui->adjust_size (plugin(), &w, &h));
    EXPECT_EQ (w, (std::uint32_t) std::lround (1600 * display->scale));
    EXPECT_EQ (h, (std::uint32_t) std::lround (800 * display->scale));

    for (const double refused : { std::numeric_limits<double>::quiet_NaN(), 0.0, -1.0, 100.0 })
        EXPECT_FALSE (gui->set_scale (plugin(), refused)) << refused;
    gui->destroy (plugin());
}

TEST_F (EditorWindowTest, EmbedsInTheHostsWindowAndPaintsAllOfIt)
{
    ASSERT_TRUE (open());
    EXPECT_FALSE (host->guiWindow()->children().empty()) << "the editor's window sits inside the host's";
    EXPECT_GT (editor()->paints, 0);

    const auto shown = capture();
    EXPECT_EQ (shown.width, ProbeEditor::kWidth);
    EXPECT_EQ (shown.height, ProbeEditor::kHeight);
    EXPECT_EQ (shareOf (shown, ProbeEditor::kColour), 1.0) << "every pixel is the editor's";
    EXPECT_EQ (ostrel::host::toImage (shown).getPixelAt (0, 0), juce::Colour (ProbeEditor::kColour));

    // Hidden, the host's window shows through; shown again, the editor paints it over.
    ASSERT_TRUE (gui->hide (plugin()));
    EXPECT_TRUE (idleUntil ([this] { return shareOf (capture(), X11Window::kBackground) == 1.0; }));
    ASSERT_TRUE (gui->show (plugin()));
    EXPECT_TRUE (idleUntil ([this] { return shareOf (capture(), ProbeEditor::kColour) == 1.0; }));
}

// A host may move the editor to another window of its own.
TEST_F (EditorWindowTest, MovesIntoANewParentWindow)
{
    ASSERT_TRUE (open());
    auto other = openParent ("another");
    ASSERT_NE (other, nullptr);
    ASSERT_TRUE (moveInto (*other));
    EXPECT_TRUE (idleUntil ([&other] { return other->looksPainted(); }));
    EXPECT_TRUE (idleUntil ([this] { return host->guiWindow()->children().empty(); })) << "it left the first window";
    host->closeGui();
}

// A host may destroy the window it gave the editor without telling the plug-in, and then give it
// another: the editor shows whole in the new one, at the size it says it has.
TEST_F (EditorWindowTest, ShowsWholeInANewParentAfterTheFirstWentWithoutAWord)
{
    for (const bool timers : { true, false })
    {
        create ({ timers, true });
        ASSERT_TRUE (open());
        auto first = openParent ("first");
        ASSERT_NE (first, nullptr);
        ASSERT_TRUE (moveInto (*first));
        ASSERT_TRUE (idleUntil ([&first] { return first->looksPainted(); }));
        // Gone, with the editor's window inside it, and the framework hears of it on its connection.
        first.reset();
        host->idle (kIdleStepMs);

        auto second = openParent ("second");
        ASSERT_NE (second, nullptr);
        ASSERT_TRUE (moveInto (*second));
        EXPECT_TRUE (idleUntil ([&second] { return second->looksPainted(); }))
            << (timers ? "with" : "without") << " timers, the new window shows "
            << [&second]
        {
            X11Pixels pixels;
            std::string error;
            return second->capture (pixels, error) ? ostrel::host::paintSummary (pixels) : error;
        }();
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (plugin(), &width, &height));
        EXPECT_EQ ((int) width, ProbeEditor::kWidth);
        EXPECT_EQ ((int) height, ProbeEditor::kHeight);
        host->destroy();
    }
}

// The click goes to the server, which hands it to the editor's window; the framework reads it
// from its display connection only when the host's loop serves that connection. Each click is
// awaited whole, press and release: an editor that goes between the two leaves the framework's
// mouse source with its button down, and the next editor's press would count as a drag.
TEST_F (EditorWindowTest, XEventsReachTheEditorWhateverLoopTheHostOffers)
{
    const struct
    {
        const char* name;
        bool timers, fds;
    } rows[] = {
        { "timers and file descriptors", true, true },
        { "timers only", true, false },
        { "file descriptors only", false, true },
        { "neither: the plug-in's own message thread", false, false },
    };
    for (const auto& row : rows)
    {
        create ({ row.timers, row.fds });
        ASSERT_TRUE (open()) << row.name;
        const bool heldBefore = juce::Desktop::getInstance().getMainMouseSource().isDragging();
        ASSERT_TRUE (host->guiWindow()->click (ProbeEditor::kWidth / 2, ProbeEditor::kHeight / 2)) << row.name;
        EXPECT_TRUE (idleUntil ([this] { return editor()->clicks == 1 && editor()->releases == 1; }))
            << row.name << ": presses " << editor()->clicks << ", releases " << editor()->releases
            << ", a button held from before " << heldBefore << ", the editor showing " << editor()->isShowing()
            << ", the host's window holding " << host->guiWindow()->children().size() << " window(s), its paint "
            << ostrel::host::paintSummary (capture());
        host->destroy();
    }
}

TEST_F (EditorWindowTest, TheEditorsOwnResizeIsAskedOfTheHostAndUndoneWhenRefused)
{
    for (const bool accepts : { true, false })
    {
        ClapHostOptions options;
        options.acceptResizeRequests = accepts;
        create (options);
        ASSERT_TRUE (open());

        // As the editor's scale menu does; the host's main thread is the message thread here.
        editor()->setSize (600, 300);
        EXPECT_EQ (host->requests().guiResize, 1);
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (plugin(), &width, &height));
        const int expectedWidth = accepts ? 600 : ProbeEditor::kWidth;
        EXPECT_EQ ((int) width, expectedWidth) << (accepts ? "accepted" : "refused");
        EXPECT_EQ (host->guiWindow()->width(), expectedWidth) << (accepts ? "accepted" : "refused");
        EXPECT_TRUE (idleUntil ([this, expectedWidth]
                                { return capture().width == expectedWidth && host->guiWindow()->looksPainted(); }));
        host->destroy();
    }
}

TEST_F (EditorWindowTest, TheEditorGoesHoweverTheHostEndsIt)
{
    // Hidden and destroyed, as a host should.
    ASSERT_TRUE (open());
    host->closeGui();
    EXPECT_EQ (ProbeEditor::alive, 0);
    EXPECT_EQ (probe->getActiveEditor(), nullptr);

    // Destroyed while shown.
    ASSERT_TRUE (open());
    gui->destroy (plugin());
    EXPECT_EQ (ProbeEditor::alive, 0);
    EXPECT_TRUE (idleUntil ([this] { return host->guiWindow()->children().empty(); })) << "its window went with it";
    host->closeGui();

    // Opened and closed over and over, painting or not.
    for (int round = 0; round < 10; ++round)
    {
        std::string error;
        ASSERT_TRUE (round % 2 == 0 ? open() : host->openGui (error)) << error;
        host->closeGui();
    }
    EXPECT_EQ (ProbeEditor::alive, 0);

    // The plug-in destroyed with its editor open.
    ClapHostOptions careless;
    careless.closeGuiBeforeDestroying = false;
    create (careless);
    ASSERT_TRUE (open());
    host->destroy();
    EXPECT_EQ (ProbeEditor::alive, 0);
}

namespace
{
int openMenuWindows()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->getName() == "menu" && window->isVisible())
            ++count;
    return count;
}
} // namespace

// A menu open elsewhere in the process, in another instance's editor or in the host's own window:
// the host closing this instance's editor leaves it open.
TEST_F (EditorWindowTest, ClosingTheEditorLeavesMenusOpenElsewhereInTheProcess)
{
    ASSERT_TRUE (open());
    juce::Component elsewhere;
    elsewhere.setWantsKeyboardFocus (true);
    elsewhere.setBounds (0, 600, 300, 200);
    elsewhere.addToDesktop (0);
    elsewhere.setVisible (true);
    // The user has clicked into that window: a menu of an application without focus closes.
    elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (
        idleUntil ([&elsewhere] { return elsewhere.hasKeyboardFocus (false) && juce::Process::isForegroundProcess(); }))
        << "the window never took the focus";

    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&elsewhere));
    ASSERT_TRUE (idleUntil ([] { return openMenuWindows() == 1; }));

    host->closeGui();
    // Whatever the closing posted has run by then, and the menu's own timer, which closes a menu
    // whose application has lost the focus, has turned.
    ASSERT_TRUE (ostrel::test::waitForTimerTurns (
        kMenuTimerMs, [this] { host->idle (kIdleStepMs); }, kPatienceMs));
    EXPECT_EQ (openMenuWindows(), 1) << "closing the editor closed a menu it did not open";
    juce::PopupMenu::dismissAllActiveMenus();
}
