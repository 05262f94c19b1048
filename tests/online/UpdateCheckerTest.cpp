#include "online/UpdateChecker.h"
#include "online/EditorLink.h"
#include "online/Http.h"
#include "online/Jobs.h"
#include "state/SettingsStore.h"

#include "tests/online/LocalHttpServer.h"
#include "tests/online/ManifestVectors.h"
#include "tests/online/RunTimeSigner.h"
#include "tests/state/TempHome.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace
{
namespace m = ostrel::test::manifests;
using vesk::online::UpdateChecker;

constexpr juce::int64 kDayMs = 86400000;
// For what must come: a check's job and its message. Only a test that fails waits it out.
constexpr int kCheckWaitMs = 10000;
constexpr double kCheckHangGuardMs = 15000.0;

using ostrel::test::utf8;

juce::PropertiesFile& settings()
{
    return *vesk::settings::properties();
}

juce::int64 lastCheckStamp()
{
    return settings().getValue ("lastUpdateCheck", "0").getLargeIntValue();
}

// Pumps the message loop until the condition holds or the time is up.
bool pumpUntil (const std::function<bool()>& condition)
{
    return ostrel::test::pumpMessagesUntil (condition, kCheckWaitMs);
}

// Waits until the update job's slot has taken and run work of the test's own, then lets the
// messages posted by then through: a check started before has ended by then (the slot runs one
// job at a time), and its announcement, a change message sent from a posted call, has come. For
// the tests that must show that no check ran.
bool jobsSettled()
{
    const auto ran = std::make_shared<std::atomic<bool>> (false);
    return ostrel::test::waitUntil (
               [&ran] { return vesk::online::runJob (vesk::online::updateJobSlot, [ran] { ran->store (true); }); },
               kCheckWaitMs) &&
           ostrel::test::waitUntil ([&ran] { return ran->load(); }, kCheckWaitMs) &&
           ostrel::test::pumpPostedMessages (2);
}

// Counts the change messages and notes whether each came on the message thread.
struct ChangeCounter final : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++messages;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }
    std::atomic<int> messages { 0 };
    std::atomic<bool> onMessageThread { true };
};

// A checker of its own with the tests' key and a fetch that answers a set text and never
// touches the network. Settings start empty.
class CheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ostrel::test::resetLibraryState();
        checker.key = juce::RSAKey (m::kTestPublicKey);
        checker.fetch = [this] (const juce::URL& address, const juce::String& body, int timeoutMs)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            ++fetches;
            stampAtFetch = lastCheckStamp();
            lastAddress = address.toString (true);
            lastBody = body;
            lastTimeout = timeoutMs;
            return reply;
        };
        checker.addChangeListener (&counter);
    }

    void TearDown() override
    {
        // Nothing may run on this checker once it is gone.
        vesk::online::stopAllJobs();
        checker.removeChangeListener (&counter);
    }

    void answer (const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        reply = text;
    }

    int fetchCount()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return fetches;
    }

    UpdateChecker checker;
    ChangeCounter counter;
    std::mutex mutex;
    juce::String reply;
    int fetches = 0;
    juce::int64 stampAtFetch = 0;
    juce::String lastAddress, lastBody;
    int lastTimeout = 0;
};

TEST_F (CheckerTest, ResultOfEachSignedManifest)
{
    const struct
    {
        const char* name;
        const char* manifest;
        int state;
        const char* latest; // in info(), empty when no update
        bool critical;
        bool downloadOffered; // the product's page when the manifest has no download for this system
    } cases[] = {
        { "1.1.2", m::kLatest112, UpdateChecker::updateAvailable, "1.1.2", false, true },
        { "1.1.2 critical", m::kCritical112, UpdateChecker::updateAvailable, "1.1.2", true, true },
        { "1.1.2 without download", m::kNoDownload, UpdateChecker::updateAvailable, "1.1.2", false, true },
        { "1.1.2 with http download", m::kHttpDownload, UpdateChecker::updateAvailable, "1.1.2", false, true },
        { "1.1.1", m::kLatest111, UpdateChecker::upToDate, "", false, false },
        { "1.0.9", m::kLatest109, UpdateChecker::upToDate, "", false, false },
    };

    for (const auto& c : cases)
    {
        answer (utf8 (c.manifest));
        const auto available = checker.check (true);
        const auto info = checker.info();
        EXPECT_EQ (checker.state.load(), c.state) << c.name;
        EXPECT_EQ (available, c.state == UpdateChecker::updateAvailable) << c.name;
        EXPECT_EQ (checker.isUpdateAvailable(), available) << c.name;
        EXPECT_EQ (info.latest, juce::String (c.latest)) << c.name;
        EXPECT_EQ (info.critical, c.critical) << c.name;
        EXPECT_EQ (info.hasDownloadLink(), c.downloadOffered) << c.name;
    }

    EXPECT_EQ (lastBody, juce::String());
    EXPECT_EQ (lastTimeout, 5000);
}

TEST_F (CheckerTest, InfoHoldsTheManifestsFields)
{
    answer (utf8 (m::kLatest112));
    ASSERT_TRUE (checker.check (true));
    const auto info = checker.info();
    EXPECT_EQ (info.released, "2025-03-04");
    // The manifest's only download is another system's file.
    EXPECT_EQ (info.download, "https://www.veskdsp.com/ostrel");
    ASSERT_EQ (info.notes.size(), 3);
    EXPECT_EQ (info.notes[0], utf8 ("Drive \xc2\xb7 TUBE character keeps its level at 4x"));
    EXPECT_EQ (info.notes[1], utf8 ("Preset browser sorts names with \xc3\xa9 and other accents"));
    EXPECT_EQ (info.notes[2], "Tab here, quote \" and backslash \\ kept");
}

// A signed manifest is the maker's word on what to say, not on how a screen or a terminal draws
// it: the badge and the alert get no control characters, no direction overrides or isolates, and
// no text longer than they can hold.
TEST_F (CheckerTest, ShownTextsHoldNoControlOrDirectionCharactersAndAreCapped)
{
    const auto& signer = m::RunTimeSigner::instance();
    checker.key = signer.publicKey();

    // The notes as JSON text: escapes for the characters to drop, raw UTF-8 for the ones to keep.
    juce::StringArray notes { R"("Bell\u0007 escape\u001b[2J clear, DEL\u007f, C1\u0085\u009b end")",
                              R"("Tab\tnewline\nreturn\r\nend")",
                              R"("\u202eesrever\u202c \u202aL\u202bR\u202dO \u2066i\u2067s\u2068o\u2069 kept: )" +
                                  utf8 ("\xc3\xa9\xc2\xb7") +
                                  R"(\u200e\u200f\u061c marks, \u2028\u2029 separators, in\u200bvis\ufeffible")" };
    notes.add ("\"" + juce::String::repeatedString ("n", 1000) + "\"");
    for (int i = 4; i < 15; ++i)
        notes.add ("\"note " + juce::String (i) + "\"");

    answer (signer.sign (R"({"product": "OSTREL", "latest": "1.2.0\u0007\u202e", )"
                         R"("released": "\u001b]0;title\u00072025-03-04\r", "notes": [)" +
                         notes.joinIntoString (", ") + "]}"));
    ASSERT_TRUE (checker.check (true));
    const auto info = checker.info();

    EXPECT_EQ (info.latest, "1.2.0");
    EXPECT_EQ (info.released, "]0;title2025-03-04");
    ASSERT_EQ (info.notes.size(), vesk::online::kMaxNotes);
    EXPECT_EQ (info.notes[0], "Bell escape[2J clear, DEL, C1 end");
    EXPECT_EQ (info.notes[1], "Tab newline return end");
    EXPECT_EQ (info.notes[2], utf8 ("esrever LRO iso kept: \xc3\xa9\xc2\xb7 marks,  separators, invisible"));
    EXPECT_EQ (info.notes[3],
               juce::String::repeatedString ("n", vesk::online::kMaxNoteChars - 1) + utf8 ("\xe2\x80\xa6"));
    EXPECT_EQ (info.notes[7], "note 7");

    // What the badge and the alert show.
    const auto badge = vesk::online::updateBadgeText (true, info.latest);
    EXPECT_EQ (badge, "UPDATE 1.2.0");
    const auto alert = vesk::online::updateAlertText (info);
    EXPECT_TRUE (alert.startsWith ("OSTREL 1.2.0 (]0;title2025-03-04) is available.\n")) << alert;
    for (const auto c : alert)
        EXPECT_FALSE (c < 0x20 && c != '\n') << (int) c;
    for (const juce::juce_wchar hidden : { 0x202a, 0x202b, 0x202c, 0x202d, 0x202e, 0x2066, 0x2067, 0x2068, 0x2069,
                                           0x200e, 0x200f, 0x061c, 0x2028, 0x2029, 0x200b, 0xfeff })
        EXPECT_FALSE (alert.containsChar (hidden)) << hidden;

    // Each member at its cap; the version as the manifest writes it decides, however it is cut.
    const juce::String longVersion ("1.2.0." + juce::String::repeatedString ("1", 40));
    answer (signer.sign (R"({"product": "OSTREL", "latest": ")" + longVersion + R"(", "released": ")" +
                         juce::String::repeatedString ("d", 40) + "\"}"));
    ASSERT_TRUE (checker.check (true));
    EXPECT_EQ (checker.info().latest.length(), vesk::online::kMaxVersionChars);
    EXPECT_TRUE (checker.info().latest.startsWith ("1.2.0.111"));
    EXPECT_EQ (checker.info().released.length(), vesk::online::kMaxReleasedChars);
}

// The alert's DOWNLOAD opens this system's download, never another system's file; without one
// for this system it opens the product's page.
TEST_F (CheckerTest, DownloadIsThisSystemsOrTheProductsPage)
{
    const auto& signer = m::RunTimeSigner::instance();
    checker.key = signer.publicKey();
    const juce::String page ("https://www.veskdsp.com/ostrel");

    const struct
    {
        const char* name;
        const char* download; // the "download" member's JSON, or null for none
        const char* offered;  // null: the product's page
    } cases[] = {
        { "this system's and another's",
          R"({"win": "https://veskdsp.com/d/OSTREL-1.2.0-win.exe", "linux": "https://veskdsp.com/d/OSTREL-1.2.0.tar.gz"})",
          "https://veskdsp.com/d/OSTREL-1.2.0.tar.gz" },
        { "this system's only", R"({"linux": "https://veskdsp.com/d/OSTREL-1.2.0.tar.gz"})",
          "https://veskdsp.com/d/OSTREL-1.2.0.tar.gz" },
        { "another system's only", R"({"win": "https://veskdsp.com/d/OSTREL-1.2.0-win.exe"})", nullptr },
        { "others only", R"({"win": "https://veskdsp.com/d/w.exe", "mac": "https://veskdsp.com/d/m.pkg"})", nullptr },
        { "this system's over http", R"({"linux": "http://veskdsp.com/d/OSTREL-1.2.0.tar.gz"})", nullptr },
        { "this system's without a host", R"({"linux": "https://:443/OSTREL-1.2.0.tar.gz"})", nullptr },
        { "this system's on a port", R"({"linux": "https://veskdsp.com:8443/d/OSTREL-1.2.0.tar.gz"})",
          "https://veskdsp.com:8443/d/OSTREL-1.2.0.tar.gz" },
        { "this system's on a port beyond the last", R"({"linux": "https://veskdsp.com:99999/d/O.tar.gz"})", nullptr },
        { "this system's on port 0", R"({"linux": "https://veskdsp.com:0/d/O.tar.gz"})", nullptr },
        { "this system's not a text", R"({"linux": ["https://veskdsp.com/d/OSTREL-1.2.0.tar.gz"]})", nullptr },
        { "a link, not an object", R"("https://veskdsp.com/d/OSTREL-1.2.0-win.exe")", nullptr },
        { "no download member", nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        juce::String json (R"({"product": "OSTREL", "latest": "1.2.0")");
        if (c.download != nullptr)
            json << ", \"download\": " << c.download;
        answer (signer.sign (json + "}"));
        ASSERT_TRUE (checker.check (true)) << c.name;
        const auto info = checker.info();
        EXPECT_EQ (info.download, c.offered != nullptr ? juce::String (c.offered) : page) << c.name;
        EXPECT_TRUE (info.hasDownloadLink()) << c.name;
    }
}

TEST_F (CheckerTest, FailedCheckKeepsThePreviousResult)
{
    const auto good = utf8 (m::kLatest112);
    const struct
    {
        const char* name;
        juce::String reply;
    } failures[] = {
        { "no answer", {} },
        { "not JSON", "<html>gateway</html>" },
        { "another product", utf8 (m::kOtherProduct) },
        { "another key", utf8 (m::kSignedByOtherKey) },
        { "one character changed", good.replace ("at 4x", "at 8x") },
        { "member added", "{\"x\": 1, " + good.substring (1) },
        { "older version, edited", utf8 (m::kLatest109).replace ("1.0.9", "9.0.0") },
        { "deep nesting", juce::String::repeatedString ("[", 100000) },
    };

    for (const auto& f : failures)
    {
        answer (good);
        ASSERT_TRUE (checker.check (true));

        answer (f.reply);
        EXPECT_TRUE (checker.check (true)) << f.name;
        EXPECT_EQ (checker.state.load(), UpdateChecker::checkFailed) << f.name;
        EXPECT_TRUE (checker.isUpdateAvailable()) << f.name;
        EXPECT_EQ (checker.info().latest, "1.1.2") << f.name;
    }
}

TEST_F (CheckerTest, OneCheckADayCountingFailedOnes)
{
    const auto before = juce::Time::currentTimeMillis();
    EXPECT_FALSE (checker.check (false));
    EXPECT_EQ (fetchCount(), 1);
    EXPECT_EQ (checker.state.load(), UpdateChecker::checkFailed);
    // Stored before the fetch, so a check that fails counts as the day's.
    EXPECT_GE (stampAtFetch, before);
    EXPECT_EQ (lastCheckStamp(), stampAtFetch);

    answer (utf8 (m::kLatest112));
    EXPECT_FALSE (checker.check (false));
    EXPECT_EQ (fetchCount(), 1);
    EXPECT_EQ (checker.state.load(), UpdateChecker::checkFailed);

    const struct
    {
        const char* name;
        juce::int64 offsetMs; // of the stored time from now
        bool fetches;
    } cases[] = {
        { "a minute ago", -60000, false },
        { "almost a day ago", -kDayMs + 60000, false },
        { "a day and a minute ago", -kDayMs - 60000, true },
        { "an hour ahead", 3600000, false },
        { "almost a day ahead", kDayMs - 60000, false },
        // No check happened there: a clock once set ahead, a file from elsewhere, a garbled value.
        { "a day and a minute ahead", kDayMs + 60000, true },
        { "a year ahead", 365 * kDayMs, true },
    };
    for (const auto& c : cases)
    {
        settings().setValue ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis() + c.offsetMs));
        const auto count = fetchCount();
        checker.check (false);
        EXPECT_EQ (fetchCount() - count, c.fetches ? 1 : 0) << c.name;
    }

    // A forced check ignores the day.
    const auto count = fetchCount();
    checker.check (true);
    EXPECT_EQ (fetchCount(), count + 1);
}

TEST_F (CheckerTest, DailyCheckIsRequestedOncePerProcess)
{
    checker.checkIfDue();
    checker.checkIfDue();
    ASSERT_TRUE (pumpUntil ([this] { return counter.messages > 0; }));
    checker.checkIfDue();
    ASSERT_TRUE (jobsSettled());
    EXPECT_EQ (fetchCount(), 1);
    EXPECT_EQ (counter.messages.load(), 1);
}

TEST_F (CheckerTest, DailyCheckStaysRequestedWhenTheSlotIsBusy)
{
    juce::WaitableEvent release;
    ASSERT_TRUE (vesk::online::runJob (vesk::online::updateJobSlot, [&release] { release.wait (kCheckWaitMs); }));
    checker.checkIfDue(); // refused: the slot's job still runs
    release.signal();
    vesk::online::stopAllJobs();

    checker.checkIfDue();
    ASSERT_TRUE (jobsSettled());
    EXPECT_EQ (fetchCount(), 0);
    EXPECT_EQ (lastCheckStamp(), 0);
}

TEST_F (CheckerTest, SettingOffStopsOnlyTheDailyCheck)
{
    vesk::online::setAutoCheck (false);
    EXPECT_FALSE (vesk::online::autoCheckEnabled());
    EXPECT_FALSE (vesk::settings::flag ("checkForUpdates", true));

    checker.checkIfDue();
    ASSERT_TRUE (jobsSettled());
    EXPECT_EQ (fetchCount(), 0);
    EXPECT_EQ (lastCheckStamp(), 0);

    answer (utf8 (m::kLatest112));
    checker.checkNow();
    ASSERT_TRUE (pumpUntil ([this] { return counter.messages > 0; }));
    EXPECT_EQ (fetchCount(), 1);
    EXPECT_NE (lastCheckStamp(), 0);
    EXPECT_EQ (checker.state.load(), UpdateChecker::updateAvailable);

    vesk::online::setAutoCheck (true);
    EXPECT_TRUE (vesk::online::autoCheckEnabled());
}

// Two hosts, or the two modules, opening editors at the same moment: each process decides on its
// own whether the day's check is due, from a file both loaded before either checked.
TEST_F (CheckerTest, TwoProcessesDecidingAtOnceMakeOneFetchADay)
{
    ASSERT_EQ (settings().getValue ("lastUpdateCheck", "0"), "0");
    ostrel::test::Baton start, fetched;
    ASSERT_TRUE (start.isValid() && fetched.isValid());
    const auto decider = [&]
    {
        if (!start.await())
            return false;
        checker.fetch = [&fetched] (const juce::URL&, const juce::String&, int)
        {
            fetched.pass();
            return juce::String();
        };
        checker.check (false);
        return true;
    };

    ostrel::test::ForkedChild first (decider);
    ostrel::test::ForkedChild second (decider);
    start.pass (2);
    EXPECT_TRUE (first.succeeded());
    EXPECT_TRUE (second.succeeded());

    EXPECT_EQ (fetched.takeAll(), 1);
    EXPECT_NE (lastCheckStamp(), 0) << "the day's check is stored for every process";
    checker.check (false);
    EXPECT_EQ (fetchCount(), 0) << "nor does this process check again that day";
}

// The opt-out and the day's check made in another process count here at once, though this process
// read the settings before.
TEST_F (CheckerTest, TheDailyCheckFollowsWhatAnotherProcessStored)
{
    ASSERT_TRUE (vesk::online::autoCheckEnabled());
    ostrel::test::ForkedChild optOut (
        []
        {
            vesk::online::setAutoCheck (false);
            return true;
        });
    ASSERT_TRUE (optOut.succeeded());

    EXPECT_FALSE (checker.check (false));
    EXPECT_EQ (fetchCount(), 0) << "switched off elsewhere";
    EXPECT_FALSE (vesk::online::autoCheckEnabled());
    vesk::settings::setFlag ("tooltips", false); // a write here must not switch it on again
    EXPECT_FALSE (juce::PropertiesFile (vesk::settings::options()).getBoolValue ("checkForUpdates", true));

    ostrel::test::ForkedChild optIn (
        []
        {
            vesk::online::setAutoCheck (true);
            vesk::settings::properties()->setValue ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
            return vesk::settings::save();
        });
    ASSERT_TRUE (optIn.succeeded());
    checker.check (false);
    EXPECT_EQ (fetchCount(), 0) << "checked elsewhere today";
}

TEST_F (CheckerTest, FinishedCheckIsAnnouncedOnTheMessageThread)
{
    answer (utf8 (m::kLatest112));
    checker.checkNow();
    ASSERT_TRUE (pumpUntil ([this] { return counter.messages > 0; }));
    EXPECT_TRUE (counter.onMessageThread);
    EXPECT_EQ (checker.state.load(), UpdateChecker::updateAvailable);
    EXPECT_EQ (lastAddress, vesk::online::updateUrl().toString (true));
}

TEST_F (CheckerTest, CriticalUpdateIsAnnouncedOncePerVersion)
{
    EXPECT_FALSE (checker.takeCriticalNotice()); // nothing checked yet

    answer (utf8 (m::kLatest112));
    checker.check (true);
    EXPECT_FALSE (checker.takeCriticalNotice()); // not critical

    answer (utf8 (m::kCritical112));
    checker.check (true);
    EXPECT_TRUE (checker.takeCriticalNotice());
    EXPECT_FALSE (checker.takeCriticalNotice());
    EXPECT_TRUE (settings().getBoolValue ("criticalShown_1.1.2", false));

    // Another instance in this or a later process: the setting is shared.
    UpdateChecker other;
    other.key = checker.key;
    other.fetch = checker.fetch;
    other.check (true);
    EXPECT_TRUE (other.isUpdateAvailable());
    EXPECT_FALSE (other.takeCriticalNotice());

    // Up to date again: nothing to announce, whatever was stored.
    settings().removeValue ("criticalShown_1.1.2");
    answer (utf8 (m::kLatest111));
    checker.check (true);
    EXPECT_FALSE (checker.takeCriticalNotice());
}

TEST (UpdateUrl, OnlyEncryptedOrLoopbackAddressesFromTheSettings)
{
    ostrel::test::resetLibraryState();
    const juce::String builtIn ("https://updates.veskdsp.com/updates/ostrel.json");
    const struct
    {
        const char* configured; // null: not set
        const char* expected;
    } cases[] = {
        { nullptr, nullptr },
        { "", nullptr },
        { "https://mirror.example/updates/ostrel.json", "https://mirror.example/updates/ostrel.json" },
        { "http://127.0.0.1:8123/ostrel.json", "http://127.0.0.1:8123/ostrel.json" },
        { "http://localhost:8123/ostrel.json", "http://localhost:8123/ostrel.json" },
        { "http://mirror.example/updates/ostrel.json", nullptr },
        { "ftp://127.0.0.1/ostrel.json", nullptr },
        { "mirror.example/ostrel.json", nullptr },
    };

    for (const auto& c : cases)
    {
        if (c.configured == nullptr)
            settings().removeValue ("updateUrl");
        else
            settings().setValue ("updateUrl", c.configured);
        EXPECT_EQ (vesk::online::updateUrl().toString (true),
                   c.expected != nullptr ? juce::String (c.expected) : builtIn)
            << (c.configured != nullptr ? c.configured : "(not set)");
    }
    settings().removeValue ("updateUrl");
}

// The whole path through the real HTTP helper against a local server that answers like a broken
// or hostile update service.
TEST (UpdateCheckerOverHttp, HostileRepliesEndAsFailedChecks)
{
    ostrel::test::resetLibraryState();
    ostrel::test::LocalHttpServer server;
    const auto port = std::to_string (server.port());
    server.route ("/good", ostrel::test::LocalHttpServer::text (200, m::kLatest112));
    server.route ("/nested", ostrel::test::LocalHttpServer::text (200, std::string (100000, '[')));
    server.route ("/huge", ostrel::test::routes::largeBody (10 * 1024 * 1024, false, '['));
    server.route ("/drip", ostrel::test::routes::slowDrip());
    server.route ("/to-remote", ostrel::test::LocalHttpServer::redirect (302, "http://0.0.0.0:" + port + "/good"));
    server.route ("/to-good", ostrel::test::LocalHttpServer::redirect (302, "/good"));
    server.route ("/404", ostrel::test::LocalHttpServer::text (404, m::kLatest112));
    server.route ("/500", ostrel::test::LocalHttpServer::text (500, m::kLatest112));

    const struct
    {
        const char* path;
        int state;
    } cases[] = {
        { "/nested", UpdateChecker::checkFailed },   { "/huge", UpdateChecker::checkFailed },
        { "/drip", UpdateChecker::checkFailed },     { "/to-remote", UpdateChecker::checkFailed },
        { "/404", UpdateChecker::checkFailed },      { "/500", UpdateChecker::checkFailed },
        { "/good", UpdateChecker::updateAvailable }, { "/to-good", UpdateChecker::updateAvailable },
    };

    for (const auto& c : cases)
    {
        settings().setValue ("updateUrl", server.url (c.path));
        UpdateChecker checker;
        checker.key = juce::RSAKey (m::kTestPublicKey);
        checker.fetch = vesk::online::httpGet;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        checker.check (true);
        EXPECT_EQ (checker.state.load(), c.state) << c.path;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, kCheckHangGuardMs) << c.path;
    }
    settings().removeValue ("updateUrl");
}
} // namespace
