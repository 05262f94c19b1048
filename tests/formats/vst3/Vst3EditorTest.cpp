// The built OSTREL.vst3's editor as a host shows it through the framework's VST3 hosting, in a
// plain X11 window of the host's own at 100 % and 150 % (the host resizes the view), painted all
// over (screenshots in the build's screenshots folder), closed and opened again. Skipped while the
// module reports no editor.

#include "tests/formats/EditorPoints.h"
#include "tests/formats/vst3/ModuleFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ModuleSettings.h"
#include "tests/support/Screenshot.h"
#include "tools/host/Vst3View.h"
#include "tools/host/X11Image.h"

namespace
{
using ostrel::test::Vst3ModuleTest;

// The first open in the process decodes the artwork and registers the fonts. A pass never waits
// this long.
constexpr int kPaintPatienceMs = 10000;
} // namespace

TEST_F (Vst3ModuleTest, TheEditorOpensAtItsSizeAndAtOneAndAHalfTimesItPaintedAllOverAndReopens)
{
    if (!plugin->instance().hasEditor())
        GTEST_SKIP() << "the module reports no editor yet";

    const struct
    {
        const char* name;
        int askedWidth, askedHeight;
        int width, height;
        const char* screenshot;
    } rows[] = {
        { "its own size", 0, 0, 1000, 500, "vst3-editor-100.png" },
        { "150 %", 1500, 750, 1500, 750, "vst3-editor-150.png" },
        // The editor keeps its size in the plug-in's state and comes back at it.
        { "its own size once more", 0, 0, 1500, 750, nullptr },
    };
    for (const auto& row : rows)
    {
        juce::String error;
        auto editor = plugin->openEditor (error, row.askedWidth, row.askedHeight);
        ASSERT_NE (editor, nullptr) << error;
        EXPECT_FALSE (editor->window().children().empty()) << "the editor's window sits inside the host's";
        ASSERT_TRUE (editor->waitForPaint ((int) (kPaintPatienceMs * ostrel::test::testTimeScale())))
            << "the editor never painted its window at " << row.name << ": " << editor->describeWindow();

        const auto shown = editor->capture (error);
        ASSERT_TRUE (shown.isValid()) << error;
        EXPECT_EQ (shown.getWidth(), row.width) << row.name;
        EXPECT_EQ (shown.getHeight(), row.height) << row.name;
        if (row.screenshot != nullptr)
            ostrel::test::saveScreenshot (shown, row.screenshot);
    }
}

namespace
{
// The share of two same-sized pictures' pixels that differ clearly in any channel.
double shareChanged (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getWidth() == 0)
        return 1.0;
    constexpr int kClearly = 24;
    int changed = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > kClearly || std::abs (p.getGreen() - q.getGreen()) > kClearly ||
                std::abs (p.getBlue() - q.getBlue()) > kClearly)
                ++changed;
        }
    return (double) changed / (double) (a.getWidth() * a.getHeight());
}
} // namespace

// A new user's first opening in a host built on the framework's hosting: it asks hasEditor()
// first, which builds a view and releases it unseen, and then opens the editor in its window.
// The quick start greets that opening, and only an opening on the screen marks it seen.
TEST_F (Vst3ModuleTest, TheQuickStartGreetsTheFirstOpeningAfterTheHostAskedWhetherThereIsAnEditor)
{
    if (!plugin->instance().hasEditor())
        GTEST_SKIP() << "the module reports no editor yet";
    const int patienceMs = kPaintPatienceMs;

    // The front panel as a returning user opens it, to tell the quick start from.
    juce::String error;
    juce::Image panel;
    {
        auto editor = plugin->openEditor (error, 0, 0);
        ASSERT_NE (editor, nullptr) << error;
        ASSERT_TRUE (editor->waitForPaint (patienceMs)) << editor->describeWindow();
        // Once what was posted at opening (the top bar's update badge, say) has been painted, two
        // pictures a few turns of the loop apart are the same.
        const bool settled = ostrel::test::waitUntil (
            [&]
            {
                const auto before = panel;
                panel = editor->capture (error);
                return before.isValid() && panel.isValid() && shareChanged (before, panel) == 0.0;
            },
            [&] { editor->idle (20); }, patienceMs);
        ASSERT_TRUE (settled) << "the front panel never held still " << error;
    }

    // A new user: the module reads its settings afresh once its last instance has gone.
    plugin.reset();
    ostrel::test::writeModuleSettings (false);
    reload();
    ASSERT_TRUE (plugin->instance().hasEditor());
    // The view was gone before hasEditor() returned, and what it had posted went with it (a call
    // it left behind finds no editor): nothing can mark the opening after this.
    EXPECT_FALSE (ostrel::test::moduleSettingsFlag ("quickStartSeen")) << "spent on a view nobody saw";

    auto editor = plugin->openEditor (error, 0, 0);
    ASSERT_NE (editor, nullptr) << error;
    ASSERT_TRUE (editor->waitForPaint (patienceMs)) << editor->describeWindow();
    juce::Image shown;
    const bool covered = ostrel::test::waitUntil (
        [&]
        {
            shown = editor->capture (error);
            // The card covers most of the panel, much of it in colours near the panel's own; two
            // pictures of the same panel differ in no pixel.
            return shareChanged (shown, panel) > 0.1;
        },
        [&] { editor->idle (20); }, patienceMs);
    ostrel::test::saveScreenshot (shown, "vst3-editor-first-opening.png");
    EXPECT_TRUE (covered) << "no quick start over the front panel";
    EXPECT_TRUE (ostrel::test::moduleSettingsFlag ("quickStartSeen"));
}

namespace
{
// What the editor paints around its design surface when the window has another shape.
constexpr std::uint32_t kChassis = 0xff1a1c22;

// The framework's corner grip, in the window's bottom-right corner whatever the surface's place.
constexpr int kCornerGrip = 24;

// The smallest box holding every pixel that is not the chassis around the surface, the corner
// grip left aside.
juce::Rectangle<int> drawnSurface (const juce::Image& shown)
{
    int left = shown.getWidth(), right = -1, top = shown.getHeight(), bottom = -1;
    const auto grip = juce::Rectangle<int> (shown.getWidth() - kCornerGrip, shown.getHeight() - kCornerGrip,
                                            kCornerGrip, kCornerGrip);
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            if (shown.getPixelAt (x, y).getARGB() != kChassis && !grip.contains (x, y))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}
} // namespace

// A host that hands its frame's size straight to the view (no checkSizeConstraint first), as
// some do when the window manager gives the window another shape: the whole design surface, so
// every control on it, stays in the view at the scale that fits, centred, with the chassis
// around it. A host that asks first keeps the editor's 2:1 shape.
TEST_F (Vst3ModuleTest, EveryControlStaysInViewAtAnySizeTheHostForces)
{
    if (!plugin->instance().hasEditor())
        GTEST_SKIP() << "the module reports no editor yet";
    std::string error;
    auto view = ostrel::host::Vst3View::open (*plugin, error);
    ASSERT_NE (view, nullptr) << error;
    const auto step = [&view] { view->idle (10); };
    ASSERT_TRUE (ostrel::test::waitUntil ([&view] { return view->window().looksPainted(); }, step, kPaintPatienceMs));
    juce::String captureError;
    const auto capture = [&view, &captureError]
    {
        ostrel::host::X11Pixels pixels;
        std::string reason;
        if (!view->window().capture (pixels, reason))
            captureError = juce::String (reason);
        return ostrel::host::toImage (pixels);
    };
    const auto whole = capture();
    ASSERT_EQ (whole.getWidth(), 1000);

    const struct
    {
        int width, height;
        juce::Rectangle<int> surface;
        const char* screenshot;
    } rows[] = {
        { 1800, 796, { 104, 0, 1592, 796 }, "vst3-editor-forced-1800x796.png" },
        { 1000, 700, { 0, 100, 1000, 500 }, "vst3-editor-forced-1000x700.png" },
        { 1600, 500, { 300, 0, 1000, 500 }, nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + " x " + juce::String (row.height));
        ASSERT_TRUE (view->forceSize (row.width, row.height));
        juce::Image shown;
        // Drawn from edge to edge (on the bottom row too) at the right place, however long it
        // takes the editor to follow the window.
        const bool placed = ostrel::test::waitUntil (
            [&]
            {
                shown = capture();
                return shown.getWidth() == row.width && shown.getHeight() == row.height &&
                       drawnSurface (shown).expanded (1).contains (row.surface) &&
                       row.surface.expanded (1).contains (drawnSurface (shown));
            },
            step, kPaintPatienceMs);
        EXPECT_TRUE (placed) << "the surface shows at " << drawnSurface (shown).toString() << captureError;
        int width = 0, height = 0;
        ASSERT_TRUE (view->viewSize (width, height));
        EXPECT_EQ (width, row.width) << "the view holds the size it was given";
        EXPECT_EQ (height, row.height);

        // The surface shows the whole front panel as at 100 %, not a part of it stretched: brought
        // back to 1000 x 500 it differs from the picture at 100 % in a few edge pixels only.
        const auto scaled = shown.getClippedImage (drawnSurface (shown)).rescaled (1000, 500);
        EXPECT_LT (shareChanged (scaled, whole), 0.02);
        if (row.screenshot != nullptr)
            ostrel::test::saveScreenshot (shown, row.screenshot);
    }

    // Asked first, the editor keeps its shape within its limits.
    const struct
    {
        int width, height, constrainedWidth, constrainedHeight;
    } asked[] = {
        { 1800, 796, 1592, 796 }, { 1000, 700, 1000, 500 }, { 1600, 500, 1000, 500 }, { 5000, 2000, 2000, 1000 }
    };
    for (const auto& row : asked)
    {
        int width = row.width, height = row.height;
        ASSERT_TRUE (view->constrainedSize (width, height));
        EXPECT_EQ (width, row.constrainedWidth) << row.width << " x " << row.height;
        EXPECT_EQ (height, row.constrainedHeight) << row.width << " x " << row.height;
    }
}

// Two instances' editors open at once, as a host shows them side by side: menus opened and closed
// in one draw nothing in the other, while the one they lay over draws again what they covered.
TEST_F (Vst3ModuleTest, AMenuClosingInOneEditorDrawsNothingInAnother)
{
    if (!plugin->instance().hasEditor())
        GTEST_SKIP() << "the module reports no editor yet";
    const auto patience = (int) (kPaintPatienceMs * ostrel::test::testTimeScale());
    juce::String error;
    auto other = ostrel::host::Vst3Plugin::load (ostrel::test::builtVst3Module(), error);
    ASSERT_NE (other, nullptr) << error;
    // CLEAN: the tube stays dark, so each editor holds still once it has painted.
    ASSERT_TRUE (other->setParameterText ("stage", "CLEAN"));
    setParameters ("stage=CLEAN");
    ASSERT_TRUE (plugin->prepare (48000.0, 256, 2));
    bindTimerWitness();
    auto otherEditor = other->openEditor (error, 0, 0);
    ASSERT_NE (otherEditor, nullptr) << error;
    auto editor = plugin->openEditor (error, 0, 0);
    ASSERT_NE (editor, nullptr) << error;
    ASSERT_TRUE (editor->waitForPaint (patience) && otherEditor->waitForPaint (patience))
        << "the editors never painted";

    EXPECT_TRUE (ostrel::test::menusCloseWithoutDrawingElsewhere (
        editor->window(), otherEditor->window(), [this] { plugin->idle (2); },
        [this] { return waitForPluginTimerTurns(); }, kPaintPatienceMs));
}
