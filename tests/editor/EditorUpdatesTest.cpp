// The editor's side of the update check and the support tools, against the process-wide checker
// fed with signed test manifests: the badge and the update alert after a daily check, the answers
// to a check the user asked for (menu and about card), the alert's download key, and the menu's
// manual, system report and log folder rows. What the editor opens goes to a stand-in opener.

#include "editor/AboutCard.h"
#include "online/Alerts.h"
#include "online/EditorLink.h"
#include "online/Jobs.h"
#include "online/Log.h"
#include "online/UpdateChecker.h"

#include "tests/editor/EditorFixture.h"
#include "tests/editor/OpenerMarker.h"
#include "tests/online/ManifestVectors.h"
#include "tests/online/RunTimeSigner.h"
#include "tests/state/TempHome.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/Screenshot.h"

namespace
{
using ostrel::test::EditorFixture;
using ostrel::test::utf8;
namespace manifests = ostrel::test::manifests;
using Checker = vesk::online::UpdateChecker;

Checker& checker()
{
    return Checker::instance();
}

// Waits until no check runs on the update slot, so the checker may be changed safely, and leaves
// the slot free for the next request.
void waitForIdleChecks()
{
    const bool idle =
        ostrel::test::waitUntil ([] { return vesk::online::runJob (vesk::online::updateJobSlot, [] {}); }, 10000);
    EXPECT_TRUE (idle) << "a check still runs";
    if (idle)
        vesk::online::stopAllJobs();
}

// Texts of the alert's buttons, in order.
juce::StringArray buttonsOf (juce::AlertWindow* alert)
{
    juce::StringArray texts;
    if (alert != nullptr)
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                texts.add (button->getButtonText());
    return texts;
}

struct EditorUpdates : EditorFixture
{
    void SetUp() override
    {
        vesk::settings::properties()->setValue ("quickStartSeen", true);
        EditorFixture::SetUp();
        ostrel::test::pumpPostedMessages();
        waitForIdleChecks();
        // The answer of a check an earlier test left running has arrived.
        ostrel::test::pumpPostedMessages();
        dismissAlerts();
        editor->closeOverlay(); // the quick start of a first opening
        checker().key = juce::RSAKey (manifests::kTestPublicKey);
        // No update known, whatever an earlier test found.
        serve (utf8 (manifests::kLatest111));
        checker().check (true);
        serve ({});
        editor->refreshTopBar();
    }

    void TearDown() override
    {
        waitForIdleChecks();
        dismissAlerts();
        EditorFixture::TearDown();
        serve ({});
        checker().key = {};
    }

    // What the manifest server answers from now on (empty: no connection).
    static void serve (juce::String reply)
    {
        waitForIdleChecks();
        checker().fetch = [reply] (const juce::URL&, const juce::String&, int) { return reply; };
    }

    // A check as the daily one finishes it: on the job thread, then the change message.
    void finishCheck (const char* manifest)
    {
        serve (utf8 (manifest));
        checker().check (true);
        checker().sendChangeMessage();
        ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    }

    // Waits for the answer to a check started in the background.
    void waitForAnswer()
    {
        EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return !editor->getLink().manualCheck; }, 10000))
            << "no answer to the check";
        waitForIdleChecks();
        ostrel::test::pumpPostedMessages();
    }

    juce::Button* aboutKey (const juce::String& caption)
    {
        if (auto* card = editor->getAboutCard())
            for (auto* child : card->getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == caption)
                    return b;
        return nullptr;
    }

    juce::String aboutRow (const juce::String& label)
    {
        if (auto* card = editor->getAboutCard())
            for (const auto& row : card->getRows())
                if (row.label == label)
                    return row.value;
        return "(no row " + label + ")";
    }

    // Runs a main-menu row as a click on it would.
    void runMenuRow (const juce::String& path)
    {
        const auto row = ostrel::test::findRow (ostrel::test::walk (editor->buildMainMenu()), path);
        ASSERT_TRUE (row.item.action != nullptr) << path;
        row.item.action();
        ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    }
};

TEST_F (EditorUpdates, ADailyCheckShowsTheBadgeAndOnlyACriticalUpdateAsksOnce)
{
    finishCheck (manifests::kLatest112);
    EXPECT_EQ (checker().state.load(), Checker::updateAvailable);
    EXPECT_EQ (editor->getTopBar().getBadge(), "UPDATE 1.1.2");
    EXPECT_EQ (alert(), nullptr) << "an update that is not critical stays in the badge";
    const auto rows = ostrel::test::walk (editor->buildMainMenu());
    ASSERT_FALSE (rows.empty());
    EXPECT_EQ (rows.front().item.text, utf8 ("Update available: 1.1.2\xe2\x80\xa6"));

    // The badge opens the alert.
    editor->getTopBar().onBadge();
    ASSERT_TRUE (ostrel::test::pumpMessagesUntil ([] { return alert() != nullptr; }, 5000));
    EXPECT_EQ (alert()->getName(), "Update available");
    dismissAlerts();

    // A critical release is announced once per user, whichever editor hears of it first.
    finishCheck (manifests::kCritical112);
    ASSERT_NE (alert(), nullptr);
    EXPECT_TRUE (alert()->getDescription().startsWith ("OSTREL 1.1.2 (2025-03-04) is available."));
    dismissAlerts();
    checker().sendChangeMessage();
    // The change message and what it posted have run: a second alert would be up.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    EXPECT_EQ (alert(), nullptr);

    // Back to no update: the badge goes and the menu starts with "Init preset".
    finishCheck (manifests::kLatest111);
    EXPECT_EQ (editor->getTopBar().getBadge(), "");
    EXPECT_EQ (ostrel::test::walk (editor->buildMainMenu()).front().item.text, "Init preset");
}

TEST_F (EditorUpdates, ACheckTheUserAskedForAlwaysAnswers)
{
    // No connection.
    serve ({});
    runMenuRow ("Check now");
    waitForAnswer();
    ASSERT_NE (alert(), nullptr);
    EXPECT_EQ (alert()->getName(), "OSTREL");
    EXPECT_EQ (alert()->getDescription(), "Could not check for updates. Check the connection and try again later.");
    dismissAlerts();
    EXPECT_FALSE (editor->getLink().manualCheck);

    // Up to date.
    serve (utf8 (manifests::kLatest111));
    runMenuRow ("Check now");
    waitForAnswer();
    ASSERT_NE (alert(), nullptr);
    EXPECT_EQ (alert()->getDescription(), "You're up to date: OSTREL 1.1.1 is the latest version.");
    dismissAlerts();

    // An update: the alert with the version, its date and the notes.
    serve (utf8 (manifests::kLatest112));
    runMenuRow ("Check now");
    waitForAnswer();
    ASSERT_NE (alert(), nullptr);
    EXPECT_EQ (alert()->getName(), "Update available");
    EXPECT_EQ (buttonsOf (alert()), juce::StringArray ("DOWNLOAD", "LATER"));
}

TEST_F (EditorUpdates, EditorsComeAndGoWhileACheckRuns)
{
    // A slow server: the check outlives the editor that asked for it. The server answers once
    // the editors have come and gone (or after ten seconds, should the test fail before that).
    waitForIdleChecks();
    auto answer = std::make_shared<juce::WaitableEvent> (true);
    checker().fetch = [answer] (const juce::URL&, const juce::String&, int)
    {
        answer->wait (10000);
        return utf8 (manifests::kLatest112);
    };
    editor->getLink().checkNow();
    editor.reset();
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    editor.reset (dynamic_cast<OstrelEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    editor.reset();
    editor.reset (dynamic_cast<OstrelEditor*> (processor.createEditor()));
    EXPECT_EQ (editor->getTopBar().getBadge(), "") << "answered before the server did";
    answer->signal();

    // The editor open when the answer comes shows it in its badge; no one asked it, so no alert.
    EXPECT_TRUE (
        ostrel::test::pumpMessagesUntil ([this] { return editor->getTopBar().getBadge().isNotEmpty(); }, 10000));
    EXPECT_EQ (editor->getTopBar().getBadge(), "UPDATE 1.1.2");
    // The answer's messages have all run: an alert would be up by now.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    EXPECT_EQ (alert(), nullptr);
}

TEST_F (EditorUpdates, TheAboutCardAnswersItsOwnCheck)
{
    runMenuRow ("About OSTREL");
    ASSERT_NE (editor->getAboutCard(), nullptr);
    EXPECT_EQ (aboutRow ("Version"), utf8 ("1.1.1 (build 27) \xc2\xb7 64-bit"));

    // Up to date: the card says so and no alert covers it.
    serve (utf8 (manifests::kLatest111));
    auto* check = aboutKey ("CHECK FOR UPDATES");
    ASSERT_NE (check, nullptr);
    check->onClick();
    EXPECT_EQ (aboutRow ("Updates"), "Checking...");
    waitForAnswer();
    EXPECT_EQ (alert(), nullptr);
    EXPECT_EQ (aboutRow ("Updates"), "Up to date");
    EXPECT_TRUE (check->isEnabled());

    // An update found from the card answers the card and shows the alert.
    serve (utf8 (manifests::kLatest112));
    check->onClick();
    waitForAnswer();
    EXPECT_EQ (aboutRow ("Updates"), "Version 1.1.2 available");
    ASSERT_NE (alert(), nullptr);
    EXPECT_EQ (alert()->getName(), "Update available");
    dismissAlerts();

    // A card closed before its answer arrives: the answer goes to a notice instead.
    serve ({});
    check->onClick();
    editor->closeOverlay();
    waitForAnswer();
    ASSERT_NE (alert(), nullptr);
    EXPECT_EQ (alert()->getName(), "OSTREL");
}

TEST_F (EditorUpdates, DownloadOffersOnlyASafeHttpsLink)
{
    ostrel::test::FakeOpener opener;
    const struct
    {
        const char* link;
        bool offered;
    } cases[] {
        { "https://veskdsp.com/download/OSTREL-1.1.2.tar.gz", true },
        { "https://veskdsp.com", true },
        { "http://veskdsp.com/download/OSTREL-1.1.2.tar.gz", false },
        { "https://", false },
        { "", false },
        { "https://veskdsp.com/$(touch /tmp/x)", false },
        { "https://veskdsp.com/`id`", false },
        { "https://veskdsp.com/a b", false },
        { "https://veskdsp.com/a\"b", false },
        { "https://veskdsp.com/a'b", false },
        { "https://veskdsp.com/a\nb", false },
        { "https://user@veskdsp.com/", false },
        { "https:///etc/passwd", false },
    };
    for (const auto& c : cases)
    {
        vesk::online::UpdateInfo info;
        info.latest = "1.1.2";
        info.download = c.link;
        vesk::showUpdateAlert (editor.get(), nullptr, info);
        ASSERT_TRUE (ostrel::test::pumpMessagesUntil ([] { return alert() != nullptr; }, 5000)) << c.link;
        auto* a = alert();
        EXPECT_EQ (buttonsOf (a).contains ("DOWNLOAD"), c.offered) << c.link;
        // Return means DOWNLOAD only when it is there; otherwise it does nothing.
        static_cast<juce::Component*> (a)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        if (c.offered)
        {
            EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([] { return alert() == nullptr; }, 5000)) << c.link;
            // The alert's answer starts the opener.
            ASSERT_TRUE (ostrel::test::pumpPostedMessages());
            EXPECT_EQ (opener.lastCall(), juce::StringArray (c.link));
        }
        else
        {
            // The key's messages have run: had it closed the alert, it would be gone.
            ASSERT_TRUE (ostrel::test::pumpPostedMessages());
            ASSERT_NE (alert(), nullptr) << c.link;
            static_cast<juce::Component*> (alert())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([] { return alert() == nullptr; }, 5000))
                << "Escape closes " << c.link;
            // The alert's answer has run: an opener it started shows beside the marker's call.
            ASSERT_TRUE (ostrel::test::pumpPostedMessages());
            EXPECT_EQ (ostrel::test::markerCall (opener), juce::StringArray ("marker")) << c.link;
        }
    }
}

// The vectors' only download is another system's installer: from the badge's alert, DOWNLOAD
// opens the product's page instead, and this system's download where the manifest has one.
TEST_F (EditorUpdates, DownloadIsNeverAnotherSystemsFile)
{
    ostrel::test::FakeOpener opener;
    const auto downloadFromTheBadge = [this, &opener]
    {
        editor->getTopBar().onBadge();
        ostrel::test::pumpMessagesUntil ([] { return alert() != nullptr; }, 5000);
        auto* a = alert();
        if (a == nullptr || !buttonsOf (a).contains ("DOWNLOAD"))
            return juce::StringArray ("(no DOWNLOAD)");
        static_cast<juce::Component*> (a)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The alert closes, and its answer starts the opener.
        ostrel::test::pumpMessagesUntil ([] { return alert() == nullptr; }, 5000);
        ostrel::test::pumpPostedMessages();
        return opener.lastCall();
    };

    finishCheck (manifests::kLatest112);
    EXPECT_EQ (downloadFromTheBadge(), juce::StringArray ("https://www.veskdsp.com/ostrel"));

    const auto& signer = manifests::RunTimeSigner::instance();
    checker().key = signer.publicKey();
    const auto manifest = signer.sign (R"({"product": "OSTREL", "latest": "1.2.0", "download": )"
                                       R"({"win": "https://veskdsp.com/d/OSTREL-1.2.0-win.exe", )"
                                       R"("linux": "https://veskdsp.com/d/OSTREL-1.2.0-linux.tar.gz"}})");
    finishCheck (manifest.toRawUTF8());
    EXPECT_EQ (downloadFromTheBadge(), juce::StringArray ("https://veskdsp.com/d/OSTREL-1.2.0-linux.tar.gz"));
}

TEST_F (EditorUpdates, AlertAndBadgeTexts)
{
    vesk::online::UpdateInfo info;
    info.latest = "1.2.0";
    info.notes = { "Faster", "Quieter" };
    EXPECT_EQ (vesk::online::updateAlertText (info),
               utf8 ("OSTREL 1.2.0 is available.\n\xc2\xb7 Faster\n\xc2\xb7 Quieter"));
    info.released = "2027-01-05";
    info.notes.clear();
    EXPECT_EQ (vesk::online::updateAlertText (info), "OSTREL 1.2.0 (2027-01-05) is available.");

    EXPECT_EQ (vesk::online::updateBadgeText (true, "1.2.0"), "UPDATE 1.2.0");
    EXPECT_EQ (vesk::online::updateBadgeText (true, ""), "");
    EXPECT_EQ (vesk::online::updateBadgeText (false, "1.2.0"), "");
    EXPECT_EQ (vesk::online::updateStatusText (Checker::updateAvailable), "");
    EXPECT_EQ (vesk::online::updateStatusText (Checker::notChecked),
               vesk::online::updateStatusText (Checker::checkFailed));
}

TEST_F (EditorUpdates, SupportRowsOpenTheManualTheLogFolderAndCopyTheReport)
{
    ostrel::test::FakeOpener opener;

    runMenuRow ("Copy system info");
    const auto report = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE (report.startsWith ("OSTREL 1.1.1 (build 27, ")) << report;
    EXPECT_FALSE (report.contains (ostrel::test::tempHome().getFullPathName())) << "no home folder, no user name";

    const auto logs = vesk::diagnostics::logFolder();
    logs.deleteRecursively();
    runMenuRow ("Open log folder");
    EXPECT_TRUE (logs.isDirectory());
    EXPECT_EQ (opener.lastCall(), juce::StringArray (logs.getFullPathName()));

    // No manual installed: its web page.
    runMenuRow ("User manual");
    const auto call = opener.lastCall();
    ASSERT_EQ (call.size(), 1);
    EXPECT_TRUE (call[0].startsWith ("https://")) << call[0];
    EXPECT_TRUE (call[0].endsWith ("/ostrel/manual")) << call[0];
}

// The badge in the top bar and the update alert over the editor, for a person to look at.
TEST_F (EditorUpdates, Screenshots)
{
    putOnDisplay();
    finishCheck (manifests::kLatest112);
    ASSERT_EQ (editor->getTopBar().getBadge(), "UPDATE 1.1.2");
    ostrel::test::saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                                  "update_badge_100.png");
    editor->getTopBar().onBadge();
    ASSERT_TRUE (ostrel::test::pumpMessagesUntil ([] { return alert() != nullptr; }, 5000));
    auto* a = alert();
    ostrel::test::saveScreenshot (a->createComponentSnapshot (a->getLocalBounds(), true, 1.0f), "update_alert_100.png");
    dismissAlerts();
    editor->removeFromDesktop();
}
} // namespace
