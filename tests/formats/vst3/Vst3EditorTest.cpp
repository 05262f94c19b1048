// The built OSTREL.vst3's editor as a host shows it through the framework's VST3 hosting, in a
// plain X11 window of the host's own at 100 % and 150 % (the host resizes the view), painted all
// over (screenshots in the build's screenshots folder), closed and opened again. Skipped while the
// module reports no editor.

#include "tests/formats/vst3/ModuleFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ModuleSettings.h"
#include "tests/support/Screenshot.h"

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
        // Its top bar's update badge or anything else posted at opening has settled by now.
        editor->idle (200);
        panel = editor->capture (error);
        ASSERT_TRUE (panel.isValid()) << error;
    }

    // A new user: the module reads its settings afresh once its last instance has gone.
    plugin.reset();
    ostrel::test::writeModuleSettings (false);
    reload();
    ASSERT_TRUE (plugin->instance().hasEditor());
    plugin->idle (100);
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
