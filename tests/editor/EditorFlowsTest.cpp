// The editor's overlays and preset flows against a real platform and library in a temporary
// home: the quick start, the preset browser, save as, save over, edit meta, the preset file
// dialogs (replaced by a test chooser) and the alerts.

#include "browser/PresetBrowser.h"
#include "browser/PresetMetaPlate.h"
#include "editor/QuickStartPanel.h"
#include "state/FactoryPresetTable.h"
#include "state/PresetFile.h"
#include "state/UserPresetFiles.h"
#include "tests/editor/EditorFixture.h"
#include "tests/state/TempHome.h"

#include <cmath>

namespace
{
using ostrel::test::EditorFixture;

struct EditorFlows : EditorFixture
{
    void SetUp() override
    {
        ostrel::test::resetLibraryState();
        // Seen already, so no quick start covers what these tests open.
        vesk::settings::properties()->setValue ("quickStartSeen", true);
        EditorFixture::SetUp();
    }

    void TearDown() override
    {
        dismissAlerts();
        EditorFixture::TearDown();
        ostrel::test::resetLibraryState();
    }

    // The meta plate open over the editor's view, or null.
    vesk::PresetMetaPlate* plate()
    {
        for (auto* child : editor->getView().getChildren())
            if (auto* p = dynamic_cast<vesk::PresetMetaPlate*> (child); p != nullptr && !p->isClosing())
                return p;
        return nullptr;
    }

    // Types the name and description into the open plate and saves it.
    void savePlate (const juce::String& name, const juce::String& description)
    {
        auto* p = plate();
        ASSERT_NE (p, nullptr);
        if (name.isNotEmpty())
            p->getNameField().setText (name, true);
        p->getDescriptionField().setText (description, true);
        p->textEditorReturnKeyPressed (p->getDescriptionField());
        // The plate's deletion, and any alert it leads to, come in messages.
        ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    }

    kelvra::Platform& platform() { return processor.platform; }
};

TEST_F (EditorFlows, SaveAsMakesAUserPresetAndAsksBeforeReplacing)
{
    setPlain ("drive", 7.0f);
    editor->showSaveAs();
    ASSERT_NE (plate(), nullptr);
    EXPECT_TRUE (plate()->getNameField().isReadOnly() == false);
    savePlate ("Lead Vocal", "first take");
    const auto file = kelvra::presets::userPresetFile ("Lead Vocal");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (platform().currentName(), "Lead Vocal");
    EXPECT_EQ (kelvra::presets::readPresetFile (file)->meta.description, "first take");
    EXPECT_EQ (plate(), nullptr) << "the plate closes after saving";

    // The same name again asks; CANCEL keeps the file, REPLACE overwrites it.
    setPlain ("drive", 2.0f);
    editor->showSaveAs();
    savePlate ("Lead Vocal", "second take");
    ASSERT_NE (alert(), nullptr);
    EXPECT_TRUE (alert()->getDescription().contains ("\"Lead Vocal\" exists. Replace it?"));
    answer ("CANCEL");
    EXPECT_EQ (kelvra::presets::readPresetFile (file)->meta.description, "first take");
    editor->showSaveAs();
    savePlate ("Lead Vocal", "second take");
    answer ("REPLACE");
    EXPECT_EQ (kelvra::presets::readPresetFile (file)->meta.description, "second take");

    // A name no file can have.
    editor->showSaveAs();
    savePlate ("///", "");
    ASSERT_NE (alert(), nullptr);
    EXPECT_EQ (alert()->getDescription(), "Please give the preset a name a file can have.");
}

TEST_F (EditorFlows, SaveOverwritesOnlyAUserPreset)
{
    // A factory preset: SAVE asks for a name.
    editor->getTopBar().onSave();
    ASSERT_NE (plate(), nullptr);
    savePlate ("Mine", "kept meta");
    ASSERT_EQ (platform().currentName(), "Mine");

    // The current user preset: SAVE overwrites it in place and keeps its meta, without asking.
    setPlain ("air", 6.0f);
    editor->getTopBar().onSave();
    // No plate and no alert: whatever the save posted has run.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    EXPECT_EQ (plate(), nullptr);
    EXPECT_EQ (alert(), nullptr);
    const auto saved = kelvra::presets::readPresetFile (kelvra::presets::userPresetFile ("Mine"));
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (saved->meta.description, "kept meta");
    EXPECT_NEAR ((float) saved->values["air"], 6.0f, 1e-4f);
}

TEST_F (EditorFlows, EditMetaRewritesOnlyTheMeta)
{
    editor->showSaveAs();
    savePlate ("Drums Bus", "before");
    const auto file = kelvra::presets::userPresetFile ("Drums Bus");
    const auto before = kelvra::presets::readPresetFile (file);

    editor->showEditMeta ("Drums Bus");
    ASSERT_NE (plate(), nullptr);
    EXPECT_TRUE (plate()->getNameField().isReadOnly());
    savePlate ({}, "after");
    const auto after = kelvra::presets::readPresetFile (file);
    ASSERT_TRUE (after.has_value());
    EXPECT_EQ (after->meta.description, "after");
    EXPECT_EQ (after->values.size(), before->values.size());

    editor->showEditMeta ("No Such Preset");
    EXPECT_EQ (plate(), nullptr) << "a preset that cannot be read opens nothing";
}

TEST_F (EditorFlows, PresetFileDialogs)
{
    juce::String askedTitle;
    bool askedSave = false;
    juce::File proposed, answerWith;
    editor->fileDialog = [&] (const juce::String& title, bool save, const juce::File& initial,
                              std::function<void (const juce::File&)> done)
    {
        askedTitle = title;
        askedSave = save;
        proposed = initial;
        done (answerWith);
    };

    // Without a presets folder the dialog starts in the documents folder, with the preset's name.
    answerWith = juce::File();
    editor->savePresetFile();
    EXPECT_EQ (askedTitle, "Save preset file");
    EXPECT_TRUE (askedSave);
    EXPECT_EQ (proposed.getFileName(), "Init.ostrel");
    EXPECT_EQ (proposed.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (alert(), nullptr) << "cancelling shows nothing";

    ASSERT_TRUE (kelvra::presets::presetsFolder().createDirectory());
    const auto elsewhere = ostrel::test::tempHome().getChildFile ("shared/mix.ostrel");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    answerWith = elsewhere;
    setPlain ("drive", 8.0f);
    editor->savePresetFile();
    EXPECT_EQ (proposed.getParentDirectory(), kelvra::presets::presetsFolder());
    EXPECT_TRUE (elsewhere.existsAsFile());

    setPlain ("drive", 1.0f);
    editor->loadPresetFile();
    const auto drive = [this] { return param ("drive").convertFrom0to1 (param ("drive").getValue()); };
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([&drive] { return std::abs (drive() - 8.0f) <= 1e-3f; }, 5000))
        << "drive " << drive();
    EXPECT_EQ (askedTitle, "Load preset file");
    EXPECT_FALSE (askedSave);

    const auto junk = ostrel::test::tempHome().getChildFile ("junk.ostrel");
    ASSERT_TRUE (junk.replaceWithText ("not a preset"));
    answerWith = junk;
    editor->loadPresetFile();
    ASSERT_NE (alert(), nullptr);
    EXPECT_EQ (alert()->getDescription(), "This is not a OSTREL preset file.");

    // A result after the editor has gone is ignored.
    dismissAlerts();
    std::function<void (const juce::File&)> late;
    editor->fileDialog = [&] (const juce::String&, bool, const juce::File&,
                              std::function<void (const juce::File&)> done) { late = std::move (done); };
    editor->loadPresetFile();
    editor.reset();
    late (junk);
    EXPECT_EQ (alert(), nullptr);
}

TEST_F (EditorFlows, SavingAPresetFileAsksBeforeReplacingTheFileTheExtensionLeadsTo)
{
    setPlain ("drive", 3.0f);
    editor->showSaveAs();
    savePlate ("Warm", "its own description");
    const auto warm = kelvra::presets::userPresetFile ("Warm");
    ASSERT_TRUE (warm.existsAsFile());
    const auto storedDrive = [&warm] { return (float) kelvra::presets::readPresetFile (warm)->values["drive"]; };

    // The dialog itself asks about the file as typed (its own question is not part of this test).
    juce::File typed;
    editor->fileDialog = [&typed] (const juce::String&, bool, const juce::File&,
                                   std::function<void (const juce::File&)> done) { done (typed); };
    const auto folder = kelvra::presets::presetsFolder();
    const auto question = [] (const char* fileName)
    { return juce::String ("A file named \"") + fileName + "\" exists. Replace it?"; };

    setPlain ("drive", 9.0f);
    for (const auto* name : { "Warm", "Warm.txt" })
    {
        typed = folder.getChildFile (name);
        editor->savePresetFile();
        ASSERT_NE (alert(), nullptr) << name;
        EXPECT_EQ (alert()->getName(), "Save preset file");
        EXPECT_EQ (alert()->getDescription(), question ("Warm.ostrel")) << name;
        answer ("CANCEL");
        EXPECT_EQ (alert(), nullptr);
        EXPECT_EQ (kelvra::presets::readPresetFile (warm)->meta.description, "its own description") << name;
        EXPECT_NEAR (storedDrive(), 3.0f, 1e-4f) << name;
    }
    EXPECT_FALSE (folder.getChildFile ("Warm").exists());

    typed = folder.getChildFile ("Warm");
    editor->savePresetFile();
    answer ("REPLACE");
    EXPECT_NEAR (storedDrive(), 9.0f, 1e-4f);
    EXPECT_EQ (platform().currentName(), "Warm");

    // Typed as it is, or a file that is not there: the dialog's question was the only one needed.
    setPlain ("drive", 5.0f);
    for (const auto* name : { "Warm.ostrel", "Fresh" })
    {
        typed = folder.getChildFile (name);
        editor->savePresetFile();
        EXPECT_EQ (alert(), nullptr) << name;
    }
    EXPECT_NEAR (storedDrive(), 5.0f, 1e-4f);
    EXPECT_TRUE (folder.getChildFile ("Fresh.ostrel").existsAsFile());

    // An answer after the editor has gone writes nothing.
    setPlain ("drive", 1.0f);
    typed = folder.getChildFile ("Fresh");
    editor->savePresetFile();
    ASSERT_NE (alert(), nullptr);
    auto* left = alert();
    editor.reset();
    left->triggerButtonClick ("REPLACE");
    // The click and the alert's answer have run: had it written, it would have.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    EXPECT_NEAR ((float) kelvra::presets::readPresetFile (folder.getChildFile ("Fresh.ostrel"))->values["drive"], 5.0f,
                 1e-4f);
}

TEST_F (EditorFlows, OneOverlayAtATime)
{
    editor->showQuickStart (true);
    ASSERT_NE (editor->getQuickStart(), nullptr);
    editor->showPresetBrowser (true);
    EXPECT_EQ (editor->getQuickStart(), nullptr);
    ASSERT_NE (editor->getPresetBrowser(), nullptr);
    ASSERT_NE (editor->getOverlay(), nullptr);
    // The browser is shown at 976 / 1560 of its size, over the whole design surface.
    EXPECT_TRUE (editor->getOverlay()->getTransform() == juce::AffineTransform::scale (976.0f / 1560.0f));

    // The name box toggles the browser.
    editor->getTopBar().onName();
    EXPECT_EQ (editor->getPresetBrowser(), nullptr);
    EXPECT_EQ (editor->getOverlay(), nullptr);

    // BROWSE ALL closes the quick start and opens the browser in a later message.
    editor->showQuickStart (true);
    EXPECT_TRUE (editor->getOverlay()->getTransform() == juce::AffineTransform::scale (0.8228571f));
    juce::Button* browseAll = nullptr;
    for (auto* child : editor->getQuickStart()->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->getButtonText() == "BROWSE ALL")
            browseAll = button;
    ASSERT_NE (browseAll, nullptr);
    browseAll->triggerClick();
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return editor->getPresetBrowser() != nullptr; }, 5000));
    EXPECT_EQ (editor->getQuickStart(), nullptr);

    // Starting from a tile loads its preset and closes the quick start.
    editor->showQuickStart (true);
    editor->getQuickStart()->activate();
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return editor->getOverlay() == nullptr; }, 5000));
    EXPECT_EQ (platform().currentName(), kelvra::presets::quickStartPresets().front().name);
}

TEST_F (EditorFlows, QuickStartGreetsTheFirstOpening)
{
    editor.reset();
    ostrel::test::resetLibraryState();
    // An editor a host builds only to learn that there is one, and releases unseen, is no opening.
    editor.reset (dynamic_cast<OstrelEditor*> (processor.createEditor()));
    // What the editor posted has run (nor can any later turn of its timer find it on a screen).
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    EXPECT_EQ (editor->getQuickStart(), nullptr);
    editor.reset();
    EXPECT_FALSE (vesk::settings::properties()->getBoolValue ("quickStartSeen", false));

    // One the host puts on the screen is. Whether it greets is settled once what the showing
    // posted, and what that posted in turn, has run.
    const auto openOnScreen = [this]
    {
        editor.reset (dynamic_cast<OstrelEditor*> (processor.createEditor()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_EQ (editor->getQuickStart(), nullptr) << "shown by a later message";
        ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    };
    openOnScreen();
    EXPECT_NE (editor->getQuickStart(), nullptr);
    EXPECT_TRUE (vesk::settings::properties()->getBoolValue ("quickStartSeen", false));

    // Later openings show it only when asked to.
    openOnScreen();
    EXPECT_EQ (editor->getQuickStart(), nullptr);
    vesk::settings::properties()->setValue ("quickStartAtStartup", true);
    openOnScreen();
    EXPECT_NE (editor->getQuickStart(), nullptr);

    // The logo opens it too.
    editor->closeOverlay();
    editor->getPanel().onLogoClick();
    EXPECT_NE (editor->getQuickStart(), nullptr);
}
} // namespace

// The open browser refreshes when the platform announces a change: a preset made outside the
// plug-in shows once the sound has moved on (a step), and the step's preset heads the recent list.
TEST_F (EditorFlows, TheOpenBrowserRefreshesWhenThePlatformAnnouncesAChange)
{
    editor->showPresetBrowser (true);
    auto* browser = editor->getPresetBrowser();
    ASSERT_NE (browser, nullptr);
    const auto lists = [browser] (const juce::String& id)
    {
        for (const auto& row : browser->getItems())
            if (row.user && row.id == id)
                return true;
        return false;
    };

    kelvra::PresetData made;
    made.name = "Fresh";
    const auto file = kelvra::presets::presetsFolder().getChildFile ("Fresh.ostrel");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (kelvra::presets::writePresetFile (file, made));
    // Whatever the browser had posted has run: a refresh without an announcement would have.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    ASSERT_FALSE (lists ("Fresh")) << "nothing announced yet";

    platform().step (1);
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([&lists] { return lists ("Fresh"); }, 5000));
    browser->setSection ("Recent");
    ASSERT_FALSE (browser->visibleItems().empty());
    EXPECT_EQ (browser->visibleItems().front().id, platform().currentName());
}
