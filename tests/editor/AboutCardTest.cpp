// The about card: its rows for every update state and for a check started from it, where its keys
// lie, what its keys open, the record this product fills, how the user manual is found, and
// screenshots of the card in its glass overlay.

#include "editor/AboutCard.h"
#include "editor/AboutInfo.h"
#include "editor/GlassOverlay.h"
#include "online/UpdateChecker.h"
#include "panel/Resources.h"
#include "style/GlassSettings.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

#include "tests/editor/EditorFixture.h"
#include "tests/editor/OpenerMarker.h"
#include "tests/panel/PanelAnimation.h"
#include "tests/state/TempHome.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using Card = vesk::AboutCard;
namespace palette = vesk::palette;

using ostrel::test::utf8;

// The Version row expected for the record Driven fills (version 1.1.1, build 27); the product's
// own record must give the same row, as FillsTheRecordForThisProduct checks.
const juce::String kVersionRow = utf8 ("1.1.1 (build 27) \xc2\xb7 64-bit");

// A record like the product's, without artwork, whose update state and check the test drives.
struct Driven
{
    // Returned by value each time the card calls updateInfo, so a test may change it after
    // building the card and see the change once the card refreshes.
    vesk::AboutUpdate update;
    // Counts the checks the card started, so a test can show that repeated presses start only one.
    int checks = 0;
    // Holds only the latest done callback, so a second check replaces the first one's; calling it
    // delivers that check's reply.
    std::function<void (const juce::String&)> completion;
    int manualOpens = 0;

    // The lambdas capture this, so the Driven must outlive any card that may still call
    // updateInfo. Passing false leaves checkForUpdates empty, and then the card's check key does
    // nothing.
    vesk::AboutInfo info (bool withCheck = true)
    {
        vesk::AboutInfo i;
        i.productName = "OSTREL";
        i.tagline = "HYBRID TUBE PROGRAM EQ";
        i.version = "1.1.1";
        i.build = 27;
        i.trademarkLine = "OSTREL is a trademark.";
        i.creditLines = { "First credit", "Second credit" };
        i.manualUrl = "https://example.com/manual";
        i.siteUrl = "https://www.example.com/";
        i.updateInfo = [this] { return update; };
        if (withCheck)
            i.checkForUpdates = [this] (std::function<void (const juce::String&)> done)
            {
                // The check neither waits nor replies: it counts and keeps done, and the reply
                // only arrives when a test calls completion itself.
                ++checks;
                completion = std::move (done);
            };
        return i;
    }
};

// Searches only the card's direct children. On a miss it records a non-fatal failure and returns
// null, so a later call such as click, which asserts on null, stops the test there.
Card::Key* findKey (juce::Component& card, const juce::String& caption)
{
    for (auto* child : card.getChildren())
        if (auto* key = dynamic_cast<Card::Key*> (child); key != nullptr && key->getButtonText() == caption)
            return key;
    ADD_FAILURE() << "no key " << caption;
    return nullptr;
}

using ostrel::test::click;

// Joins label, value and the highlight flag into one string, so a single comparison checks all
// three.
juce::String describe (const Card::Row& row)
{
    return row.label + " | " + row.value + (row.highlight ? " | gold" : "");
}

// A stand-in for the desktop's opener, first on the search path while the fixture lives.
struct AboutOpening : ::testing::Test
{
    ostrel::test::FakeOpener opener;

    // What the last opening was given.
    juce::StringArray opened() { return opener.lastCall (3000); }
    // Whether nothing was opened by what has run so far (a click's messages have run once click
    // returns): a call made shows beside the marker's.
    bool openedNothing() { return ostrel::test::markerCall (opener) == juce::StringArray ("marker"); }
};
} // namespace

// The row text follows a fixed priority: a running check shows "Checking..." with no gold, states
// 1 to 3 replace any reply, a reply shows only in state 0, and any unknown state (7 here) reads as
// Not checked.
TEST (AboutCard, RowsShowTheVersionAndTheUpdateState)
{
    const struct
    {
        const char* name;
        int state;
        const char* latest;
        const char* reply; // delivered by a check started from the card before the state is read
        bool checking;     // a check started from the card is still running
        const char* expected;
        bool gold;
    } cases[] = {
        { "not checked", 0, "", nullptr, false, "Not checked", false },
        { "not checked, a reply", 0, "", "This is the latest version.", false, "This is the latest version.", false },
        { "up to date, a reply", 1, "", "Some reply", false, "Up to date", false },
        { "update available", 2, "1.2.0", nullptr, false, "Version 1.2.0 available", true },
        { "update available, a reply", 2, "1.2.0", "Some reply", false, "Version 1.2.0 available", true },
        { "check failed, a reply", 3, "", "Some reply", false, "Could not check", false },
        { "checking, update available", 2, "1.2.0", nullptr, true, "Checking...", false },
        { "an unknown state", 7, "", nullptr, false, "Not checked", false },
    };
    for (const auto& c : cases)
    {
        Driven driven;
        Card card (driven.info());
        card.setSize (960, 420);
        // Completion is only set once a check has been started, which is why the reply on the next
        // step is delivered only after this click.
        if (c.reply != nullptr || c.checking)
            click (findKey (card, "CHECK FOR UPDATES"));
        if (c.reply != nullptr)
            driven.completion (c.reply);
        // The state is set after the reply has been delivered, so refresh has to read both to
        // decide which one wins.
        driven.update = { c.state, c.latest };
        card.refresh();

        const auto& rows = card.getRows();
        // Every case has two rows, Version and then Updates.
        ASSERT_EQ (rows.size(), 2u) << c.name;
        EXPECT_EQ (describe (rows[0]), "Version | " + kVersionRow) << c.name;
        EXPECT_EQ (describe (rows[1]), juce::String ("Updates | ") + c.expected + (c.gold ? " | gold" : "")) << c.name;
        EXPECT_EQ (card.isChecking(), c.checking) << c.name;
        // While a check runs, its key is disabled.
        EXPECT_EQ (findKey (card, "CHECK FOR UPDATES")->isEnabled(), !c.checking) << c.name;

        // The value is painted in gold exactly when the row says so.
        ostrel::test::RecordingGraphics recorder (960, 420);
        card.paint (recorder.g);
        // The expected text is compared with its spaces removed; for example "Version 1.2.0
        // available" becomes "Version1.2.0available". When the row is not gold, no text at all may
        // be painted in gold.
        EXPECT_EQ (recorder.textIn (palette::gold), c.gold ? juce::String (c.expected).removeCharacters (" ") : "")
            << c.name;
    }
}

// A build of 0 drops the build part from the version row. A record with no updateInfo function
// reads the same as state 0.
TEST (AboutCard, TheVersionRowLeavesOutABuildOfZeroAndNoUpdateFunctionReadsAsNotChecked)
{
    Driven driven;
    auto info = driven.info();
    info.build = 0;
    info.updateInfo = nullptr;
    Card card (std::move (info));
    ASSERT_EQ (card.getRows().size(), 2u);
    EXPECT_EQ (describe (card.getRows()[0]), utf8 ("Version | 1.1.1 \xc2\xb7 64-bit"));
    EXPECT_EQ (describe (card.getRows()[1]), "Updates | Not checked");
}

// One row fewer starts 18 lower (135 against 117 at 420 high), and 421 gives the same 117 as 420.
// From 291 down, and even at height 0 with no rows, the top stays at 52.
TEST (AboutCard, RowsAndKeysAreCentredAsOneBlockAndNeverStartAbove52)
{
    const struct
    {
        int height, rows, top;
    } tops[] = {
        { 420, 2, 117 }, { 420, 1, 135 }, { 421, 2, 117 }, { 291, 2, 52 }, { 289, 2, 52 }, { 200, 2, 52 }, { 0, 0, 52 },
    };
    for (const auto& t : tops)
        EXPECT_EQ (Card::rowsTop (t.height, t.rows), t.top) << t.height << " high, " << t.rows << " rows";

    Driven driven;
    Card card (driven.info());
    // The keys sit 100 below the rows' top, for example 117 + 100 = 217 at 420 high and 52 + 100 =
    // 152 at 200.
    for (const auto& [height, keysY] : { std::pair { 420, 217 }, { 300, 157 }, { 200, 152 } })
    {
        card.setSize (960, height);
        const auto font = vesk::uiFont (2, 14.0f, 0.08f);
        // Keys start at x 380, are 36 high and have 10 between them. Each is as wide as its
        // caption in this font, rounded up, plus 40.
        auto x = 380;
        const char* captions[] = { "CHECK FOR UPDATES", "MANUAL", "WWW.EXAMPLE.COM" };
        for (const auto* caption : captions)
        {
            auto* key = findKey (card, caption);
            ASSERT_NE (key, nullptr);
            const auto width = (int) std::ceil (font.getStringWidthFloat (caption)) + 40;
            EXPECT_EQ (key->getBounds(), juce::Rectangle<int> (x, keysY, width, 36)) << caption << " at " << height;
            x += width + 10;
        }
    }

    // Built in this order, each with its help.
    ASSERT_EQ (card.getNumChildComponents(), 3);
    const char* tooltips[] = { "Look for a newer version now", "Open the user manual",
                               "Open www.example.com in your browser" };
    for (int i = 0; i < 3; ++i)
    {
        auto* key = dynamic_cast<Card::Key*> (card.getChildComponent (i));
        ASSERT_NE (key, nullptr);
        EXPECT_TRUE (key->isVisible());
        EXPECT_EQ (key->getTooltip(), tooltips[i]);
    }
}

// A card no wider than 380 must draw nothing from x 380 on. The record has an available update, so
// it has a gold row, and it has a maker logo, so there is more to draw than in the other tests.
TEST (AboutCard, ANarrowCardGivesTheRightColumnNoWidth)
{
    for (const int width : { 380, 300, 0 })
    {
        Driven driven;
        driven.update = { 2, "1.2.0" };
        auto info = driven.info();
        info.makerLogo = kelvra::ui::svgResource ("vesk-horizontal-reversed.svg");
        ASSERT_NE (info.makerLogo, nullptr);
        Card card (std::move (info));
        card.setSize (width, 420);
        // jmax keeps the recorder at least one pixel wide when the card is given width 0.
        ostrel::test::RecordingGraphics recorder (juce::jmax (1, width), 420);
        card.paint (recorder.g);
        for (const auto& op : recorder.ops())
        {
            // Glyphs are judged by their left edge. Every other drawing is judged by its right
            // edge, with half a pixel of slack past 380.
            const auto drawnRight = op.kind == ostrel::test::DrawnOp::Kind::glyph ? op.bounds.getX() >= 380.0f
                                                                                  : op.bounds.getRight() > 380.5f;
            EXPECT_FALSE (drawnRight) << width << " wide: something drawn at " << op.bounds.toString();
        }
    }
}

// Three presses reach the card, and only the first starts a check.
TEST (AboutCard, ACheckStartsOnceAndItsReplyReachesOnlyALivingCard)
{
    Driven driven;
    auto card = std::make_unique<Card> (driven.info());
    auto* check = findKey (*card, "CHECK FOR UPDATES");
    click (check);
    click (check);
    // A second press that reaches the card while its key is still enabled changes nothing either.
    check->setEnabled (true);
    click (check);
    EXPECT_EQ (driven.checks, 1);
    EXPECT_TRUE (card->isChecking());
    EXPECT_EQ (card->getRows()[1].value, "Checking...");

    // The reply ends the check, enables the key again and shows the reply text in place of
    // "Checking...".
    driven.completion ("You have the latest version.");
    EXPECT_FALSE (card->isChecking());
    EXPECT_TRUE (check->isEnabled());
    EXPECT_EQ (card->getRows()[1].value, "You have the latest version.");

    // A second check clears the old reply while it runs; its answer comes after the card is gone.
    click (check);
    EXPECT_EQ (driven.checks, 2);
    EXPECT_EQ (card->getRows()[1].value, "Checking...");
    // Completion still holds the second check's callback, so calling it after the card is
    // destroyed must neither crash nor touch the card.
    card.reset();
    driven.completion ("Too late.");

    // Without a check function the key does nothing.
    Card plain (driven.info (false));
    click (findKey (plain, "CHECK FOR UPDATES"));
    EXPECT_FALSE (plain.isChecking());
    EXPECT_EQ (plain.getRows()[1].value, "Not checked");
}

TEST (AboutCard, AnAccentKeyIsFilledWithTheCardsAccentNotTheProcessOne)
{
    const auto processAccent = vesk::accentColour();
    // The process accent is set to amber so that a key painted with the process accent, not the
    // record's oxblood, would fail the pixel check. The old accent is put back at the end.
    vesk::setAccentColour (palette::amber);

    Driven driven;
    auto info = driven.info();
    info.accent = palette::oxblood;
    Card card (std::move (info));
    auto* check = findKey (card, "CHECK FOR UPDATES");
    auto* manual = findKey (card, "MANUAL");
    ASSERT_TRUE (check != nullptr && manual != nullptr);
    // Only the check key carries an accent; the manual and site keys have none.
    EXPECT_NE (check->accent, nullptr);
    EXPECT_EQ (manual->accent, nullptr);
    EXPECT_EQ (findKey (card, "WWW.EXAMPLE.COM")->accent, nullptr);

    const auto image = check->createComponentSnapshot (check->getLocalBounds());
    // Inside the fill, left of the caption.
    const auto fill = image.getPixelAt (8, check->getHeight() / 2);
    EXPECT_EQ (fill.toString(), palette::oxblood.toString());
    EXPECT_EQ (vesk::accentColour(), palette::amber) << "painting changed the process-wide accent";

    vesk::setAccentColour (processAccent);
}

// The manual key prefers the record's openManual function over manualUrl. The site key opens
// siteUrl exactly as given. With no function and an empty manualUrl, nothing is opened.
TEST_F (AboutOpening, TheManualAndSiteKeysOpenWhatTheRecordSays)
{
    {
        // The open-manual function wins over the address.
        Driven driven;
        auto info = driven.info();
        info.openManual = [&driven] { ++driven.manualOpens; };
        Card card (std::move (info));
        click (findKey (card, "MANUAL"));
        EXPECT_EQ (driven.manualOpens, 1);
        // The function ran, so the opener must not have been called as well.
        EXPECT_TRUE (openedNothing());

        click (findKey (card, "WWW.EXAMPLE.COM"));
        EXPECT_EQ (opened(), juce::StringArray ("https://www.example.com/"));
    }
    {
        Driven driven;
        Card card (driven.info());
        click (findKey (card, "MANUAL"));
        EXPECT_EQ (opened(), juce::StringArray ("https://example.com/manual"));
    }
    {
        Driven driven;
        auto info = driven.info();
        info.manualUrl = {};
        Card card (std::move (info));
        click (findKey (card, "MANUAL"));
        EXPECT_TRUE (openedNothing());
    }
}

// openManual looks through its folders in order and opens the first manual file it finds. With no
// folder given it looks in the documents folder, and with no file found it opens the web address.
TEST_F (AboutOpening, TheManualOpensFromTheFirstFolderThatHasItElseFromTheWeb)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Documents must lie inside the temporary home, so the files this test writes and deletes are
    // never the user's own.
    ASSERT_TRUE (documents.isAChildOf (ostrel::test::tempHome())) << documents.getFullPathName();
    const auto second = ostrel::test::tempHome().getChildFile ("Applications");
    const auto manualIn = [] (const juce::File& root)
    { return root.getChildFile ("Vesk DSP").getChildFile ("OSTREL").getChildFile ("OSTREL-User-Manual.pdf"); };
    // The ASSERTs inside the lambda return only from the lambda when they fail; the failure is
    // still recorded.
    const auto place = [] (const juce::File& manual)
    {
        ASSERT_TRUE (manual.getParentDirectory().createDirectory());
        ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4\n"));
    };

    // Neither folder has it; a folder of that name is not the manual.
    ASSERT_TRUE (manualIn (documents).createDirectory());
    kelvra::ui::openManual();
    EXPECT_EQ (opened(), juce::StringArray ("https://www.veskdsp.com/ostrel/manual"));
    ASSERT_TRUE (manualIn (documents).deleteRecursively());

    place (manualIn (documents));
    kelvra::ui::openManual();
    EXPECT_EQ (opened(), juce::StringArray (manualIn (documents).getFullPathName()));

    place (manualIn (second));
    // Both folders hold the manual, so the earlier one in the list wins.
    kelvra::ui::openManual ({ documents, second });
    EXPECT_EQ (opened(), juce::StringArray (manualIn (documents).getFullPathName())) << "both folders have it";

    // A folder that does not exist is skipped in favour of the next one.
    kelvra::ui::openManual ({ ostrel::test::tempHome().getChildFile ("nowhere"), second });
    EXPECT_EQ (opened(), juce::StringArray (manualIn (second).getFullPathName()));

    documents.getChildFile ("Vesk DSP").deleteRecursively();
    second.deleteRecursively();
}

// aboutInfo takes the accent from the process at the time it is called. The accent is set to
// oxblood only for that call and restored right after, yet the record keeps oxblood.
TEST (AboutInfo, FillsTheRecordForThisProduct)
{
    const auto processAccent = vesk::accentColour();
    vesk::setAccentColour (palette::oxblood);
    const auto info = kelvra::ui::aboutInfo();
    vesk::setAccentColour (processAccent);

    EXPECT_EQ (info.productName, "OSTREL");
    EXPECT_EQ (info.tagline, "HYBRID TUBE PROGRAM EQ");
    EXPECT_NE (info.monogram, nullptr);
    EXPECT_NE (info.wordmark, nullptr);
    EXPECT_NE (info.makerLogo, nullptr);
    EXPECT_EQ (info.version, "1.1.1");
    EXPECT_EQ (info.build, 27);
    EXPECT_TRUE (info.trademarkLine.isNotEmpty());
    EXPECT_EQ (info.manualUrl, "https://www.veskdsp.com/ostrel/manual");
    EXPECT_EQ (info.siteUrl, "https://www.veskdsp.com/");
    EXPECT_EQ (info.accent, palette::oxblood);
    EXPECT_TRUE (info.updateInfo != nullptr && info.openManual != nullptr);
    EXPECT_TRUE (info.checkForUpdates == nullptr) << "the editor binds the check";

    Card card (kelvra::ui::aboutInfo());
    auto* site = findKey (card, "WWW.VESKDSP.COM");
    ASSERT_NE (site, nullptr);
    EXPECT_EQ (site->getTooltip(), "Open www.veskdsp.com in your browser");
    EXPECT_EQ (card.getRows()[0].value, kVersionRow);
}

TEST (AboutInfo, ReadsTheUpdateCheckersState)
{
    // The checker's states map as 0 to 0, 1 and 2 to 1, 3 to 3, and the unknown 9 to 0. A checker
    // that never found an update leaves latest empty.
    const struct
    {
        int checkerState, expected;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 3 }, { 9, 0 } };
    for (const auto& c : cases)
    {
        vesk::online::UpdateChecker checker;
        checker.state = c.checkerState;
        const auto update = kelvra::ui::aboutUpdate (checker);
        EXPECT_EQ (update.state, c.expected) << "checker state " << c.checkerState;
        EXPECT_TRUE (update.latest.isEmpty());
    }

    // An update found by a check: a manifest signed with a key made here.
    juce::RSAKey publicKey, privateKey;
    juce::RSAKey::createKeyPair (publicKey, privateKey, 512);
    // The var wraps the same object, so properties set on the object afterwards appear in the
    // manifest.
    auto* object = new juce::DynamicObject();
    const juce::var manifest (object);
    object->setProperty ("product", "OSTREL");
    object->setProperty ("latest", "1.2.0");
    // The signature is computed before sig is added: the SHA-256 of the unsigned JSON is raised
    // with the private key and stored as hex. The checker verifies it with the matching public
    // key.
    auto signature = vesk::online::sha256AsBigInteger (vesk::online::unsignedJson (manifest));
    privateKey.applyToValue (signature);
    object->setProperty ("sig", signature.toString (16));

    vesk::online::UpdateChecker checker;
    checker.key = publicKey;
    // fetch ignores its arguments and always returns the signed manifest text, so the check never
    // touches the network.
    checker.fetch = [text = juce::JSON::toString (manifest)] (const juce::URL&, const juce::String&, int)
    { return text; };
    ASSERT_TRUE (checker.check (true));
    const auto update = kelvra::ui::aboutUpdate (checker);
    EXPECT_EQ (update.state, 2);
    EXPECT_EQ (update.latest, "1.2.0");
}

namespace
{
// A stand-in for the front panel: lettering and knobs for the glass to blur.
struct PanelStandIn : juce::Component
{
    // Eight knobs 125 apart from x 70 to 945 on the line y 330, under lettering in the top 200,
    // give the glass detail to blur across the 1000-wide backdrop.
    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient::vertical (palette::warm3, 0.0f, palette::warm1, (float) getHeight()));
        g.fillAll();
        for (int i = 0; i < 8; ++i)
        {
            const auto centre = juce::Point<float> (70.0f + 125.0f * (float) i, 330.0f);
            g.setColour (palette::warm0);
            g.fillEllipse (juce::Rectangle<float> (80.0f, 80.0f).withCentre (centre));
            g.setColour (palette::amber);
            g.drawEllipse (juce::Rectangle<float> (70.0f, 70.0f).withCentre (centre), 4.0f);
        }
        g.setColour (palette::cream);
        g.setFont (vesk::uiFont (3, 90.0f, 0.05f));
        g.drawText ("OSTREL", getLocalBounds().withHeight (200), juce::Justification::centred, false);
    }
};

using AboutScreenshot = ostrel::test::EditorFixture;
} // namespace

// The card in the three states a user sees most, each in a glass overlay as the editor sets the
// glass, stacked into one sheet per scale.
TEST (AboutCardScreenshot, InEveryStateOnGlass)
{
    // The process accent and glass alpha are saved and replaced so the shots look as the editor
    // sets them, then put back at the end.
    const auto processAccent = vesk::accentColour();
    const auto processAlpha = vesk::glassAlpha();
    vesk::setAccentColour (palette::oxblood);
    vesk::setGlassAlpha (0.86f);

    constexpr int kWidth = 1000;
    constexpr int kHeight = 460;
    PanelStandIn backdrop;
    backdrop.setSize (kWidth, kHeight);

    const struct
    {
        vesk::AboutUpdate update;
        bool checking;
    } states[] = { { { 0, {} }, false }, { { 2, "1.2.0" }, false }, { { 0, {} }, true } };

    std::vector<std::unique_ptr<vesk::GlassOverlay>> overlays;
    for (const auto& state : states)
    {
        auto info = kelvra::ui::aboutInfo();
        info.updateInfo = [update = state.update] { return update; };
        // A check that never replies leaves the card in its checking state. With no check function
        // the click would do nothing, and the third state would not show "Checking...".
        info.checkForUpdates = [] (std::function<void (const juce::String&)>) {};
        auto card = std::make_unique<Card> (std::move (info));
        // The raw pointer is taken before the card is moved into the overlay, which owns it from
        // then on.
        auto* cardPointer = card.get();
        auto overlay =
            std::make_unique<vesk::GlassOverlay> (backdrop, std::move (card), juce::Point<int> (960, 420), [] {});
        overlay->setBounds (0, 0, kWidth, kHeight);
        if (state.checking)
            click (findKey (*cardPointer, "CHECK FOR UPDATES"));
        overlays.push_back (std::move (overlay));
    }

    for (const int scale : { 1, 2 })
    {
        // One band per state, stacked vertically; at scale 2 that is 2000 wide and 460 × 2 × 3 =
        // 2760 high.
        juce::Image sheet (juce::Image::ARGB, kWidth * scale, kHeight * scale * (int) overlays.size(), true);
        {
            juce::Graphics g (sheet);
            // The backdrop is drawn under every band, so the overlay's snapshot is seen over the
            // panel its glass covers.
            const auto under = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, (float) scale);
            for (size_t i = 0; i < overlays.size(); ++i)
            {
                const auto shot =
                    overlays[i]->createComponentSnapshot (overlays[i]->getLocalBounds(), true, (float) scale);
                g.drawImageAt (under, 0, (int) i * kHeight * scale);
                g.drawImageAt (shot, 0, (int) i * kHeight * scale);
            }
        }
        // Written as about_card_100.png and about_card_200.png.
        ostrel::test::saveScreenshot (sheet, "about_card_" + juce::String (scale * 100) + ".png");
    }

    vesk::setAccentColour (processAccent);
    vesk::setGlassAlpha (processAlpha);
}

// The card as the editor opens it from its menu: in its overlay over the editor, scaled to fit.
TEST_F (AboutScreenshot, InItsOverlayOverTheEditor)
{
    // The quick start of a first opening has come and the panel's tube glows before the card
    // takes the glass over them.
    putOnDisplay();
    // The panel is brought to rest first so the shot does not catch a frame of its animation.
    ostrel::test::runAnimationToRest (editor->getPanel());
    editor->showAbout (true);
    // The card appears only once the posted messages have run, so it is checked after pumping.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    ASSERT_NE (editor->getAboutCard(), nullptr);

    for (const int scale : { 1, 2 })
    {
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, (float) scale);
        ostrel::test::saveScreenshot (shot, "about_card_editor_" + juce::String (scale * 100) + ".png");
    }
    // The editor leaves the desktop before the fixture's TearDown destroys it.
    editor->removeFromDesktop();
}
