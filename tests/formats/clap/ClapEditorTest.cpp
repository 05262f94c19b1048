// The built OSTREL.clap's editor as a host shows it: embedded in a plain X11 window of our host's
// own at 100 % and 150 %, painted all over (screenshots in the build's screenshots folder), closed
// and opened again, and gone cleanly when the host destroys the plug-in with it still open.
// Skipped while the module offers no editor.

#include "ClapModuleFixture.h"

#include "tests/formats/EditorPoints.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ModuleSettings.h"
#include "tests/support/Screenshot.h"
#include "tools/host/X11Image.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// The first open in the process decodes the artwork and registers the fonts; a sanitizer build
// takes several times longer. A pass never waits this long.
constexpr int kPaintPatienceMs = 10000;
constexpr int kIdleStepMs = 2;

class ClapEditorTest : public ostrel::test::ClapModuleTest
{
protected:
    void SetUp() override
    {
        ClapModuleTest::SetUp();
        if (host->gui() == nullptr)
            GTEST_SKIP() << "the module offers no editor yet (no clap.gui extension)";
    }

    // Opens the editor, at this size if one is given, and waits until it has painted the window.
    void open (std::uint32_t width = 0, std::uint32_t height = 0)
    {
        std::string error;
        ASSERT_TRUE (host->openGui (error, width, height)) << error;
        ASSERT_FALSE (host->guiWindow()->children().empty()) << "the editor's window sits inside the host's";
        const auto deadline =
            juce::Time::getMillisecondCounterHiRes() + kPaintPatienceMs * ostrel::test::testTimeScale();
        while (!host->guiWindow()->looksPainted())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
            {
                ostrel::host::X11Pixels shown;
                host->guiWindow()->capture (shown, error);
                FAIL() << "the editor never painted its window: " << ostrel::host::paintSummary (shown);
            }
            host->idle (kIdleStepMs);
        }
    }
};
} // namespace

TEST_F (ClapEditorTest, OpensAtItsSizeAndAtOneAndAHalfTimesItPaintedAllOverAndReopens)
{
    const struct
    {
        const char* name;
        std::uint32_t askedWidth, askedHeight;
        int width, height;
        const char* screenshot;
    } rows[] = {
        { "its own size", 0, 0, 1000, 500, "clap-editor-100.png" },
        { "150 %", 1500, 750, 1500, 750, "clap-editor-150.png" },
        // The editor keeps its size in the plug-in's state and comes back at it.
        { "its own size once more", 0, 0, 1500, 750, nullptr },
    };
    for (const auto& row : rows)
    {
        open (row.askedWidth, row.askedHeight);
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE (host->gui()->get_size (host->plugin(), &width, &height));
        EXPECT_EQ ((int) width, row.width) << row.name;
        EXPECT_EQ ((int) height, row.height) << row.name;

        ostrel::host::X11Pixels shown;
        std::string error;
        ASSERT_TRUE (host->guiWindow()->capture (shown, error)) << error;
        EXPECT_EQ (shown.width, row.width) << row.name;
        EXPECT_EQ (shown.height, row.height) << row.name;
        EXPECT_TRUE (ostrel::host::looksPainted (shown)) << row.name << ": " << ostrel::host::paintSummary (shown);
        if (row.screenshot != nullptr)
            ostrel::test::saveScreenshot (ostrel::host::toImage (shown), row.screenshot);

        host->closeGui();
    }
}

TEST_F (ClapEditorTest, GoesWithThePluginWhenTheHostDestroysItOpen)
{
    ostrel::host::ClapHostOptions careless;
    careless.closeGuiBeforeDestroying = false;
    create (careless);
    open();
    host->destroy();

    // The module is as good as before.
    create();
    open();
}

// The editor's shape and limits reach the host: 2:1, from 75 % to 200 % of 1000 x 500.
TEST_F (ClapEditorTest, OffersItsShapeAndLimitsForResizing)
{
    const auto* gui = host->gui();
    const auto* plugin = host->plugin();
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE (gui->can_resize (plugin));
    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (gui->get_resize_hints (plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically);
    EXPECT_TRUE (hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width, 2u);
    EXPECT_EQ (hints.aspect_ratio_height, 1u);

    const struct
    {
        std::uint32_t width, height, adjustedWidth, adjustedHeight;
    } rows[] = {
        { 1000, 500, 1000, 500 },
        { 1600, 700, 1600, 800 },
        { 100, 100, 750, 375 },
        { 5000, 5000, 2000, 1000 },
    };
    for (const auto& row : rows)
    {
        std::uint32_t width = row.width, height = row.height;
        ASSERT_TRUE (gui->adjust_size (plugin, &width, &height));
        EXPECT_EQ (width, row.adjustedWidth) << row.width << "x" << row.height;
        EXPECT_EQ (height, row.adjustedHeight) << row.width << "x" << row.height;
    }
    gui->destroy (plugin);
}

// A new user's first opening: an editor the host creates and destroys without showing it is no
// opening, and the quick start waits for the one the host shows.
TEST_F (ClapEditorTest, OnlyAnEditorShownOnTheScreenSpendsTheFirstOpening)
{
    // A new user: the module reads its settings afresh once its last instance has gone.
    host.reset();
    ostrel::test::writeModuleSettings (false);
    create();
    bindTimerWitness();
    start();

    const auto* gui = host->gui();
    const auto* plugin = host->plugin();
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    // Its timer, which notices a later showing, turns while it is there.
    ASSERT_TRUE (waitForPluginTimerTurns()) << "the plug-in's timers never turned";
    gui->destroy (plugin);
    // The editor has gone with whatever it had posted, so nothing can mark it later: the next
    // turns of the timers come after all of that.
    ASSERT_TRUE (waitForPluginTimerTurns()) << "the plug-in's timers never turned";
    EXPECT_FALSE (ostrel::test::moduleSettingsFlag ("quickStartSeen")) << "spent on an editor nobody saw";

    open();
    EXPECT_TRUE (ostrel::test::waitUntil ([] { return ostrel::test::moduleSettingsFlag ("quickStartSeen"); },
                                          [this] { host->idle (kIdleStepMs); }, kPaintPatienceMs));
    host->closeGui();
}

namespace
{
// The editor's scale as the plug-in's state stores it; 0 when it stores none.
double storedUiSize (ostrel::host::ClapHost& host)
{
    std::vector<std::uint8_t> block;
    if (!host.saveState (block, SIZE_MAX))
        return -1.0;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.data(), (int) block.size());
    return xml != nullptr ? xml->getDoubleAttribute ("uiSize", 0.0) : -1.0;
}
} // namespace

// The user picks 150 % from the menu (by keyboard: MENU, then down to "UI size", into it and
// down to "150 %") in a host that refuses the editor's request to resize its window. Editor and
// window stay at 100 %, and so do the stored scale and the next opening.
TEST_F (ClapEditorTest, AScaleTheHostRefusesGoesBackToWhatTheWindowShows)
{
    ostrel::host::ClapHostOptions refusing;
    refusing.acceptResizeRequests = false;
    create (refusing);
    open();
    auto& window = *host->guiWindow();
    const auto step = [this] { host->idle (kIdleStepMs); };
    const auto menusOpen = [&window, before = window.otherScreenWindows().size()] (int count)
    { return [&window, before, count] { return window.otherScreenWindows().size() == before + count; }; };

    // The MENU key at the top bar's right end.
    constexpr int kMenuX = 973, kMenuY = 20;
    ASSERT_TRUE (window.click (kMenuX, kMenuY));
    ASSERT_TRUE (ostrel::test::waitUntil (menusOpen (1), step, kPaintPatienceMs)) << "the main menu did not open";
    // Init preset, Load preset file, Save preset file, Open presets folder, Show hidden presets,
    // Keep preset list open, then UI size.
    for (int i = 0; i < 7; ++i)
        window.pressKey (kMenuX, kMenuY, "Down");
    window.pressKey (kMenuX, kMenuY, "Right");
    ASSERT_TRUE (ostrel::test::waitUntil (menusOpen (2), step, kPaintPatienceMs)) << "no UI size menu";
    // 75 % is chosen on the way in.
    for (int i = 0; i < 3; ++i)
        window.pressKey (kMenuX, kMenuY, "Down");
    window.pressKey (kMenuX, kMenuY, "Return");
    ASSERT_TRUE (
        ostrel::test::waitUntil ([this] { return host->requests().guiResize.load() > 0; }, step, kPaintPatienceMs))
        << "the editor never asked for a new size";
    EXPECT_EQ (host->requests().guiResize.load(), 1);
    ASSERT_TRUE (ostrel::test::waitUntil (menusOpen (0), step, kPaintPatienceMs));

    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE (host->gui()->get_size (host->plugin(), &width, &height));
    EXPECT_EQ (width, 1000u);
    EXPECT_EQ (height, 500u);
    EXPECT_EQ (window.width(), 1000);
    EXPECT_DOUBLE_EQ (storedUiSize (*host), 1.0) << "the state keeps a scale the window never showed";

    host->closeGui();
    open();
    ASSERT_TRUE (host->gui()->get_size (host->plugin(), &width, &height));
    EXPECT_EQ (width, 1000u) << "the next opening is at a scale the host refused";
}

// A HiDPI host whose scale is 2 on a display the framework reads as 1: the editor opens at 100 %
// in a window of twice its size, painted all over, and a click lands where it shows.
TEST_F (ClapEditorTest, TakesTheHostsScale)
{
    ostrel::host::ClapHostOptions hiDpi;
    hiDpi.guiScale = 2.0;
    create (hiDpi);
    open();
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE (host->gui()->get_size (host->plugin(), &width, &height));
    EXPECT_EQ (width, 2000u);
    EXPECT_EQ (height, 1000u);

    auto& window = *host->guiWindow();
    ostrel::host::X11Pixels shown;
    std::string error;
    ASSERT_TRUE (window.capture (shown, error)) << error;
    EXPECT_EQ (shown.width, 2000);
    EXPECT_EQ (shown.height, 1000);
    EXPECT_TRUE (ostrel::host::looksPainted (shown)) << ostrel::host::paintSummary (shown);
    ostrel::test::saveScreenshot (ostrel::host::toImage (shown), "clap-editor-host-scale-2.png");
    EXPECT_DOUBLE_EQ (storedUiSize (*host), 0.0) << "the host's scale is no choice of the user's";

    // The MENU key, at twice its place on the design surface.
    const auto before = window.otherScreenWindows().size();
    ASSERT_TRUE (window.click (2 * 973, 2 * 20));
    EXPECT_TRUE (ostrel::test::waitUntil ([&] { return window.otherScreenWindows().size() == before + 1; },
                                          [this] { host->idle (kIdleStepMs); }, kPaintPatienceMs))
        << "the main menu did not open";
    window.pressKey (2 * 973, 2 * 20, "Escape");
    EXPECT_TRUE (ostrel::test::waitUntil ([&] { return window.otherScreenWindows().size() == before; },
                                          [this] { host->idle (kIdleStepMs); }, kPaintPatienceMs));
}

namespace
{
// The pixels of a capture that differ from another's within an area.
int differingPixels (const ostrel::host::X11Pixels& one, const ostrel::host::X11Pixels& other,
                     const juce::RectangleList<int>& area)
{
    int count = 0;
    for (const auto& part : area)
        for (int y = part.getY(); y < part.getBottom(); ++y)
            for (int x = part.getX(); x < part.getRight(); ++x)
            {
                const auto i = (size_t) (y * one.width + x);
                count += one.argb[i] != other.argb[i] ? 1 : 0;
            }
    return count;
}
} // namespace

// A menu row that opens a dialog ("Load preset file..." here), on a desktop without a compositor,
// where the editor's window shows only what the editor draws: the closed menu leaves no trace on
// the editor, though the pointer stays where it was.
TEST_F (ClapEditorTest, AMenuRowThatOpensADialogLeavesNoMenuDrawnOnTheEditor)
{
    ostrel::host::ClapHostOptions withoutCompositor;
    withoutCompositor.offScreenCopy = false;
    create (withoutCompositor);
    // CLEAN: the tube stays dark, so the editor holds still once it has painted.
    ostrel::host::ClapEventList in, sent;
    in.addParamValue (0, ostrel::test::idOf ("stage"), 0.0);
    host->flush (in, sent);
    open();
    auto& window = *host->guiWindow();
    const auto step = [this] { host->idle (kIdleStepMs); };
    std::string error;

    ostrel::host::X11Pixels before, now;
    ASSERT_TRUE (ostrel::test::waitUntil (
        [&]
        {
            const auto previous = before;
            return window.capture (before, error) && previous.argb == before.argb;
        },
        step, kPaintPatienceMs))
        << "the editor never held still";
    const auto windowsBefore = window.otherScreenWindows();

    // The MENU key, in the top bar, which lights while its menu is open: only the panel below is
    // compared.
    constexpr int kMenuX = 973, kMenuY = 20, kTopBarHeight = 40;
    ASSERT_TRUE (window.click (kMenuX, kMenuY));
    ASSERT_TRUE (ostrel::test::waitUntil (
        [&] { return window.otherScreenWindows().size() == windowsBefore.size() + 1; }, step, kPaintPatienceMs))
        << "the main menu did not open";
    const auto menu = window.otherScreenWindows().back();
    const auto menuArea = juce::Rectangle<int> (menu.x, menu.y, menu.width, menu.height)
                              .getIntersection ({ 0, kTopBarHeight, before.width, before.height - kTopBarHeight });
    ASSERT_FALSE (menuArea.isEmpty()) << "the menu opens over the editor";
    juce::RectangleList<int> covered (menuArea);
    ASSERT_TRUE (ostrel::test::waitUntil (
        [&] { return window.capture (now, error) && differingPixels (before, now, covered) > 0; }, step,
        kPaintPatienceMs))
        << "the menu never showed over the editor";

    // Init preset, then Load preset file.
    for (const char* key : { "Down", "Down", "Return" })
        ASSERT_TRUE (window.pressKey (kMenuX, kMenuY, key)) << key;
    EXPECT_TRUE (ostrel::test::waitUntil (
        [&]
        {
            const auto shown = window.otherScreenWindows();
            return std::none_of (shown.begin(), shown.end(), [&menu] (const auto& w) { return w.id == menu.id; }) &&
                   shown.size() > windowsBefore.size();
        },
        step, kPaintPatienceMs))
        << "the menu did not close, or the dialog did not open";
    // Where the dialog lies over the editor, it shows.
    for (const auto& shown : window.otherScreenWindows())
        covered.subtract (juce::Rectangle<int> (shown.x, shown.y, shown.width, shown.height));
    EXPECT_TRUE (ostrel::test::waitUntil (
        [&] { return window.capture (now, error) && differingPixels (before, now, covered) == 0; }, step,
        kPaintPatienceMs))
        << differingPixels (before, now, covered) << " pixels of the " << menuArea.getWidth() << " x "
        << menuArea.getHeight() << " the menu covered still show it";
    host->closeGui();
}

// Two instances' editors open at once, as a host shows them side by side: menus opened and closed
// in one draw nothing in the other, while the one they lay over draws again what they covered.
TEST_F (ClapEditorTest, AMenuClosingInOneEditorDrawsNothingInAnother)
{
    // CLEAN: the tube stays dark, so each editor holds still once it has painted.
    const auto clean = [] (ostrel::host::ClapHost& instance)
    {
        ostrel::host::ClapEventList in, sent;
        in.addParamValue (0, ostrel::test::idOf ("stage"), 0.0);
        instance.flush (in, sent);
    };
    ostrel::host::ClapHost other;
    std::string error;
    ASSERT_TRUE (other.create (ostrel::test::builtClapModule(), ostrel::test::kPluginId, error)) << error;
    clean (other);
    ASSERT_TRUE (other.openGui (error)) << error;
    clean (*host);
    bindTimerWitness();
    start();
    open();
    const auto step = [this] { host->idle (kIdleStepMs); };
    ASSERT_TRUE (
        ostrel::test::waitUntil ([&other] { return other.guiWindow()->looksPainted(); }, step, kPaintPatienceMs));

    EXPECT_TRUE (ostrel::test::menusCloseWithoutDrawingElsewhere (
        *host->guiWindow(), *other.guiWindow(), step, [this] { return waitForPluginTimerTurns(); }, kPaintPatienceMs));
    other.closeGui();
    host->closeGui();
}
