// The browser as the editor shows it: in a glass overlay over the editor's design surface,
// scaled to fit, with the editor at 100 % and at 200 %. Checks where it lands and writes
// screenshots under the build folder for a person to look at.

#include "browser/PresetCallbacks.h"

#include "editor/GlassOverlay.h"
#include "editor/OstrelEditor.h"
#include "plugin/OstrelPlugin.h"
#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/UserPresetFiles.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/state/TempHome.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

namespace
{
namespace presets = kelvra::presets;
using vesk::PresetBrowser;

namespace ScreenshotConstants
{
// The browser's card, and the largest it may show on the 1000 x 500 design surface.
constexpr int cardWidth = 1560;
constexpr int cardHeight = 560;
// 976 and 488 leave 24 pixels of the 1000 x 500 surface free across and 12 down.
constexpr float widest = 976.0f;
constexpr float highest = 488.0f;
constexpr float largestScale = 0.8228571f;
} // namespace ScreenshotConstants

// One preset of the user library written to disk in SetUp. The five doubles are stored in the
// preset's values under the parameter names set below, in the order they are declared.
struct UserPreset
{
    const char* name;
    const char* category;
    const char* tags;
    const char* description;
    double drive, stage, lowBoost, highBoost, air;
};

// Writes each entry as a .ostrel file in the presets folder of the test home, which SetUp has just
// reset. The parent directory is created first, in case the folder does not exist yet. A failed
// write ends this function through ASSERT_TRUE, with the preset's name in the message.
void writeUserPresets()
{
    const UserPreset library[] = {
        { "Lead Vox Sheen", "Vocals", "bright, airy", "Open top and a touch of iron on the lead vocal.", 4.5, 2, 0, 3,
          4 },
        { "Snare Crack", "Drums", "punch", "", 6.0, 1, 2, 5, 0 },
        { "Sub Hold", "Bass", "low end, tight", "Low shelf with a clean stage for the sub.", 2.0, 0, 6, 0, 0 },
        { "Bus Glue 2", "Mix Bus", "glue", "Gentle colour for the mix bus.", 3.5, 1, 1.5, 1.5, 2 },
    };
    for (const auto& p : library)
    {
        kelvra::PresetData data;
        data.name = p.name;
        data.meta.category = p.category;
        // Tags arrive as one comma-separated string and are handed to the library's parser, so
        // "low end, tight" reaches it as two parts.
        data.meta.tags = presets::parseTags (p.tags);
        data.meta.description = p.description;
        data.values.set ("drive", p.drive);
        data.values.set ("stage", p.stage);
        data.values.set ("lowBoost", p.lowBoost);
        data.values.set ("highBoost", p.highBoost);
        data.values.set ("air", p.air);
        const auto file = presets::presetsFolder().getChildFile (juce::String (p.name) + ".ostrel");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (presets::writePresetFile (file, data)) << p.name;
    }
}

// The scale the overlay applies is the smallest of the width fit, the height fit and the cap. For
// the 1560 x 560 card, 976 / 1560 ≈ 0.6256, 488 / 560 ≈ 0.8714 and the cap is 0.8229, so the width
// decides and the card shows 976 x 350.4.
float overlayScale()
{
    return juce::jmin (ScreenshotConstants::widest / (float) ScreenshotConstants::cardWidth,
                       ScreenshotConstants::highest / (float) ScreenshotConstants::cardHeight,
                       ScreenshotConstants::largestScale);
}

// The editor with the browser open in a glass overlay over its surface, as the editor opens it.
struct OpenBrowser
{
    // Builds the browser from the processor's real callbacks but replaces the actions with no-ops,
    // so a click during a screenshot loads, saves or closes nothing. Keep open reads and writes
    // the member below through this, so this object must outlive the browser.
    explicit OpenBrowser (OstrelEditor& editorToUse)
        : editor (editorToUse)
    {
        auto callbacks = kelvra::ui::presetCallbacks (editor.getProcessor());
        callbacks.load = [] (const ostrel::test::Item&) {};
        callbacks.saveAs = [] {};
        callbacks.close = [] {};
        callbacks.keepOpen = [this] { return keepOpen; };
        callbacks.setKeepOpen = [this] (bool on) { keepOpen = on; };
        auto content = std::make_unique<PresetBrowser> (std::move (callbacks));
        // The raw pointer is taken before ownership moves into the overlay, and it stays valid as
        // long as the overlay holds the content.
        browser = content.get();

        const auto e = overlayScale();
        overlay = std::make_unique<vesk::GlassOverlay> (
            editor.getView(), std::move (content),
            juce::Point<int> { ScreenshotConstants::cardWidth, ScreenshotConstants::cardHeight }, [] {});
        // The overlay is sized in unscaled pixels as the design surface divided by the scale, then
        // shrunk by the transform: 1000 / 0.6256 ≈ 1598 and 500 / 0.6256 ≈ 799. That leaves the
        // card (1598 - 1560) / 2 = 19 and (799 - 560) / 2 = 119 in from the edges, the offsets the
        // first test expects.
        overlay->setBounds (0, 0, juce::roundToInt (OstrelEditor::kDesignWidth / e),
                            juce::roundToInt (OstrelEditor::kDesignHeight / e));
        overlay->setTransform (juce::AffineTransform::scale (e));
        editor.getView().addAndMakeVisible (*overlay);
    }

    // Detaches the overlay from the editor's view before the unique_ptr member destroys it, so
    // each loop iteration leaves the view as it found it.
    ~OpenBrowser() { editor.getView().removeChildComponent (overlay.get()); }

    // Renders the whole editor with its children at a scale factor of 1, so the image has as many
    // pixels as the editor's bounds: 1000 wide at 100 % and 2000 at 200 %, as the second test
    // asserts.
    juce::Image snapshot() const { return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f); }

    OstrelEditor& editor;
    bool keepOpen = true;
    PresetBrowser* browser = nullptr;
    std::unique_ptr<vesk::GlassOverlay> overlay;
};

struct PresetBrowserScreenshot : ::testing::Test
{
    void SetUp() override
    {
        // Resets the library, writes four user presets, stars two factory presets and one user
        // preset, and loads factory preset 4 before the editor is made. The browser therefore
        // opens with a current preset, stars in both sources and user rows. It needs at least
        // seven factory presets.
        ostrel::test::resetLibraryState();
        writeUserPresets();
        presets::setFavourites (
            { "F:" + presets::factoryPresets()[2].name, "U:Snare Crack", "F:" + presets::factoryPresets()[6].name });
        ASSERT_TRUE (processor.platform.loadFactory (4, true));
        // The result of createEditor is cast to the concrete editor type; a null result, whether
        // from a failure or from another type, stops the test at the next assert.
        editor.reset (dynamic_cast<OstrelEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        // The editor is destroyed before the library is reset again, reversing the order of SetUp.
        editor.reset();
        ostrel::test::resetLibraryState();
    }

    OstrelPlugin processor;
    std::unique_ptr<OstrelEditor> editor;
};
} // namespace

TEST_F (PresetBrowserScreenshot, FitsTheDesignSurfaceAtEveryEditorScale)
{
    // Each scale gets its own OpenBrowser, which is torn down at the end of the iteration.
    for (const float scale : { 1.0f, 2.0f })
    {
        editor->applyUiScale (scale, false);
        OpenBrowser open (*editor);
        // Bounds inside the overlay do not change with the editor's scale; only the mapping to
        // editor pixels does.
        EXPECT_EQ (open.browser->getBounds(),
                   juce::Rectangle<int> (19, 119, ScreenshotConstants::cardWidth, ScreenshotConstants::cardHeight))
            << "centred in the overlay";

        // On the editor: 976 x 350.4 design pixels, times the editor's scale, centred.
        const auto shown = editor->getLocalArea (open.browser, open.browser->getLocalBounds().toFloat());
        EXPECT_NEAR (shown.getWidth(), 976.0f * scale, 1.0f) << scale;
        EXPECT_NEAR (shown.getHeight(), 350.4f * scale, 1.0f) << scale;
        EXPECT_NEAR (shown.getCentreX(), 500.0f * scale, 1.0f * scale) << scale;
        EXPECT_NEAR (shown.getCentreY(), 250.0f * scale, 1.0f * scale) << scale;

        // Its smallest text and its rows stay readable at 100 %: 38-pixel rows show 23.8 high.
        const auto row = editor->getLocalArea (open.browser, open.browser->rowBounds (0));
        // 38 * 0.6256 ≈ 23.8 at 100 %, and twice that, about 47.5, at 200 %.
        EXPECT_NEAR (row.getHeight(), 38.0f * overlayScale() * scale, 0.5f);
        const auto load = editor->getLocalArea (open.browser, open.browser->getLoadButton().getBounds().toFloat());
        // 1532 is the load button's right edge in the card (1422 + 110), and 19 is the card's
        // offset in the overlay. At 100 % that gives 1551 * 0.6256 ≈ 970.4.
        EXPECT_NEAR (load.getRight(), (19.0f + 1532.0f) * overlayScale() * scale, 1.0f * scale);
    }
}

TEST_F (PresetBrowserScreenshot, RendersInTheGlassOverlayAtOneAndTwoTimes)
{
    // Each scale writes three screenshots: all presets with row 5 hovered, the user section
    // filtered by "bus", and the same section with a search that matches nothing.
    for (const int scale : { 1, 2 })
    {
        editor->applyUiScale ((float) scale, false);
        OpenBrowser open (*editor);
        auto& browser = *open.browser;
        browser.mouseMove (ostrel::test::mouseAt (browser, ostrel::test::rowPoint (browser, 5)));
        const auto image = open.snapshot();
        ASSERT_EQ (image.getWidth(), 1000 * scale);
        ostrel::test::saveScreenshot (image, "browser_" + juce::String (scale) + "x.png");

        // The user presets with a search typed in and their section chosen.
        browser.setSection ("User");
        browser.getSearchField().setText ("bus", false);
        // front() relies on "Bus Glue 2" from writeUserPresets matching the search "bus".
        browser.select (browser.visibleItems().front());
        // A mouse exit at the corner ends the hover on row 5 set before the first screenshot.
        browser.mouseExit (ostrel::test::mouseAt (browser, { 0.0f, 0.0f }));
        ostrel::test::saveScreenshot (open.snapshot(), "browser_user_" + juce::String (scale) + "x.png");

        browser.getSearchField().setText ("no such sound", false);
        ostrel::test::saveScreenshot (open.snapshot(), "browser_empty_" + juce::String (scale) + "x.png");
    }
}

TEST_F (PresetBrowserScreenshot, RendersTheConfirmationsInTheEditorsLook)
{
    OpenBrowser open (*editor);
    // The last item must be a user preset, which the assert checks. remove and rename each only
    // open a confirmation here, and Cancel closes it without an answer.
    const auto row = open.browser->getItems().back();
    ASSERT_TRUE (row.user);

    open.browser->remove (row);
    auto* dialog = ostrel::test::openDialog();
    ASSERT_NE (dialog, nullptr);
    ostrel::test::saveScreenshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "browser_delete.png");
    ostrel::test::pressDialogButton (*dialog, "Cancel");

    open.browser->rename (row);
    dialog = ostrel::test::openDialog();
    ASSERT_NE (dialog, nullptr);
    ostrel::test::saveScreenshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "browser_rename.png");
    ostrel::test::pressDialogButton (*dialog, "Cancel");
    // Both dialogs were cancelled, so none is left open.
    EXPECT_EQ (ostrel::test::openDialog(), nullptr);
}
