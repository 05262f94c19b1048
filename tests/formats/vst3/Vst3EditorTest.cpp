// The built OSTREL.vst3's editor as a host shows it through the framework's VST3 hosting, in a
// plain X11 window of the host's own at 100 % and 150 % (the host resizes the view), painted all
// over (screenshots in the build's screenshots folder), closed and opened again. Skipped while the
// module reports no editor.

#include "tests/formats/vst3/ModuleFixture.h"
#include "tests/support/MessagePump.h"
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
