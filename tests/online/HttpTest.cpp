#include "online/Http.h"

#include "tests/online/LocalHttpServer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using ostrel::test::LocalHttpServer;
namespace routes = ostrel::test::routes;

// The fetches' deadline: generous, so that a fetch from the local server that should succeed
// does on a busy machine too; the cases that must fail end on their own long before it.
const int kTimeoutMs = static_cast<int> (10000 * ostrel::test::testTimeScale());
// Only a guard against hangs, past the fetches' own deadline and its margin; how fast the helper
// gives up is not what these tests measure.
const double kHangGuardMs = kTimeoutMs + 5000.0;
// Of the deadline test, and its guard: a second past the deadline and its margin, against the
// minutes the slow server would take.
constexpr int kShortTimeoutMs = 1000;
constexpr double kShortHangGuardMs = 5000.0;

double millisecondsSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

TEST (HttpGet, GetSendsOnlyTheUserAgentAndReturnsTheBody)
{
    LocalHttpServer server;
    server.route ("/manifest", LocalHttpServer::text (200, "{\"a\": \"é\"}"));

    EXPECT_EQ (vesk::online::httpGet (juce::URL (server.url ("/manifest")), {}, kTimeoutMs),
               juce::String::fromUTF8 ("{\"a\": \"é\"}"));

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].headers.at ("user-agent"), vesk::online::userAgent().toStdString());
    EXPECT_EQ (requests[0].headers.count ("content-type"), 0u);
    EXPECT_TRUE (requests[0].body.empty());
}

TEST (HttpGet, BodyMakesAJsonPost)
{
    LocalHttpServer server;
    server.route ("/report", LocalHttpServer::text (200, "ok"));

    const auto body = juce::String::fromUTF8 ("{\"note\": \"· é\"}");
    EXPECT_EQ (vesk::online::httpGet (juce::URL (server.url ("/report")), body, kTimeoutMs), "ok");

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].headers.at ("content-type"), "application/json");
    EXPECT_EQ (requests[0].headers.at ("user-agent"), vesk::online::userAgent().toStdString());
    EXPECT_EQ (requests[0].body, body.toStdString());
}

TEST (HttpGet, UserAgentNamesProductVersionAndSystem)
{
    EXPECT_EQ (vesk::online::userAgent(), "OSTREL/1.1.1 (" + juce::SystemStats::getOperatingSystemName() + ")");
}

TEST (HttpGet, AnythingButACompleteSmallUtf8ReplyWithStatus200IsEmpty)
{
    const std::string limit (vesk::online::kMaxReplyBytes, 'x');
    LocalHttpServer server;
    server.route ("/404", LocalHttpServer::text (404, "missing"));
    server.route ("/500", LocalHttpServer::text (500, "broken"));
    server.route ("/204", LocalHttpServer::text (204, ""));
    server.route ("/at-limit", LocalHttpServer::text (200, limit));
    server.route ("/over-limit", LocalHttpServer::text (200, limit + "x"));
    // Announced lengths past the limit are refused before the body comes; unannounced ones are
    // cut off as they arrive.
    server.route ("/10mb", routes::largeBody (10 * 1024 * 1024, true));
    server.route ("/10mb-unannounced", routes::largeBody (10 * 1024 * 1024, false));
    server.route ("/at-limit-unannounced", routes::largeBody (limit.size(), false, 'x'));
    server.route ("/over-limit-unannounced", routes::largeBody (limit.size() + 1, false, 'x'));
    server.route ("/overlong-utf8", LocalHttpServer::text (200, "{\"a\": \"\xc0\xa2\"}"));
    server.route ("/zero-byte", LocalHttpServer::text (200, std::string ("{}\0{}", 5)));
    server.route ("/cut-short", [] (const LocalHttpServer::Request&, LocalHttpServer::Connection& c)
                  { c.send ("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"a\""); });

    const struct
    {
        const char* path;
        bool expectBody;
    } cases[] = {
        { "/404", false },
        { "/500", false },
        { "/204", false },
        { "/at-limit", true },
        { "/over-limit", false },
        { "/10mb", false },
        { "/overlong-utf8", false },
        { "/zero-byte", false },
        { "/cut-short", false },
        { "/10mb-unannounced", false },
        { "/at-limit-unannounced", true },
        { "/over-limit-unannounced", false },
    };

    for (const auto& c : cases)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto result = vesk::online::httpGet (juce::URL (server.url (c.path)), {}, kTimeoutMs);
        EXPECT_EQ (result.isNotEmpty(), c.expectBody) << c.path;
        EXPECT_LT (millisecondsSince (start), kHangGuardMs) << c.path;
    }
}

TEST (HttpGet, SlowDripEndsAtTheDeadline)
{
    LocalHttpServer server;
    server.route ("/drip", routes::slowDrip());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (vesk::online::httpGet (juce::URL (server.url ("/drip")), {}, kShortTimeoutMs).isEmpty());
    EXPECT_LT (millisecondsSince (start), kShortHangGuardMs);
}

TEST (HttpGet, FollowsFiveRedirectsOnTheLoopbackButNotSix)
{
    LocalHttpServer server;
    server.route ("/final", LocalHttpServer::text (200, "arrived"));
    for (int i = 1; i <= 6; ++i)
        server.route (
            "/hop" + std::to_string (i),
            LocalHttpServer::redirect (i % 2 == 0 ? 302 : 307, i == 1 ? "/final" : "/hop" + std::to_string (i - 1)));

    EXPECT_EQ (vesk::online::httpGet (juce::URL (server.url ("/hop5")), {}, kTimeoutMs), "arrived");
    EXPECT_TRUE (vesk::online::httpGet (juce::URL (server.url ("/hop6")), {}, kTimeoutMs).isEmpty());
}

TEST (HttpGet, RedirectTargetsPassTheAddressRule)
{
    // 0.0.0.0 reaches this machine on Linux, so a helper that followed the redirect would show up
    // as a second request here; the rule refuses it as unencrypted and not loopback.
    LocalHttpServer server;
    server.route ("/final", LocalHttpServer::text (200, "arrived"));
    server.route ("/to-remote-http",
                  LocalHttpServer::redirect (302, "http://0.0.0.0:" + std::to_string (server.port()) + "/final"));
    server.route ("/to-ftp",
                  LocalHttpServer::redirect (302, "ftp://127.0.0.1:" + std::to_string (server.port()) + "/final"));

    EXPECT_TRUE (vesk::online::httpGet (juce::URL (server.url ("/to-remote-http")), {}, kTimeoutMs).isEmpty());
    EXPECT_TRUE (vesk::online::httpGet (juce::URL (server.url ("/to-ftp")), {}, kTimeoutMs).isEmpty());
    EXPECT_EQ (server.requests().size(), 2u);
}

TEST (HttpGet, AddressRule)
{
    const struct
    {
        const char* address;
        bool allowed;
    } cases[] = {
        { "https://updates.veskdsp.com/updates/ostrel.json", true },
        { "HTTPS://updates.veskdsp.com/updates/ostrel.json", true },
        { "https://203.0.113.7:8443/u.json", true },
        { "http://127.0.0.1:8080/u.json", true },
        { "http://127.200.3.4/u.json", true },
        { "http://localhost/u.json", true },
        { "http://LocalHost:99/u.json", true },
        { "http://[::1]:8080/u.json", true },
        { "http://updates.veskdsp.com/updates/ostrel.json", false },
        { "http://128.0.0.1/u.json", false },
        { "http://0.0.0.0/u.json", false },
        { "http://127.0.0.1.example.com/u.json", false },
        { "http://127.0.0.1@example.com/u.json", false },
        { "http://localhost.example.com/u.json", false },
        { "http://[::ffff:127.0.0.1]/u.json", false },
        { "ftp://127.0.0.1/u.json", false },
        { "file:///etc/passwd", false },
        { "updates.veskdsp.com/updates/ostrel.json", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vesk::online::isAllowedAddress (c.address), c.allowed) << c.address;
}

// Plain http to this machine is for an address that names it; a fetch that began on https stays
// on https through every redirect, to this machine too. The helper checks each hop with this rule.
TEST (HttpGet, RedirectRule)
{
    const struct
    {
        const char* first;
        const char* target;
        bool allowed;
    } cases[] = {
        { "https://updates.veskdsp.com/u.json", "https://mirror.example/u.json", true },
        { "https://updates.veskdsp.com/u.json", "https://127.0.0.1:8443/u.json", true },
        { "https://updates.veskdsp.com/u.json", "http://127.0.0.1:8080/u.json", false },
        { "https://updates.veskdsp.com/u.json", "http://localhost/u.json", false },
        { "https://updates.veskdsp.com/u.json", "http://[::1]/u.json", false },
        { "HTTPS://updates.veskdsp.com/u.json", "http://127.0.0.1/u.json", false },
        { "https://updates.veskdsp.com/u.json", "http://mirror.example/u.json", false },
        { "http://127.0.0.1:8080/u.json", "http://127.0.0.1:8080/final", true },
        { "http://127.0.0.1:8080/u.json", "http://localhost:8081/u.json", true },
        { "http://127.0.0.1:8080/u.json", "https://mirror.example/u.json", true },
        { "http://127.0.0.1:8080/u.json", "http://mirror.example/u.json", false },
        { "http://127.0.0.1:8080/u.json", "ftp://127.0.0.1/u.json", false },
        { "http://mirror.example/u.json", "https://mirror.example/u.json", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vesk::online::isAllowedRedirect (c.first, c.target), c.allowed) << c.first << " -> " << c.target;
}

TEST (HttpGet, ThreadStopAbortsATransfer)
{
    LocalHttpServer server;
    server.route ("/drip", routes::slowDrip());

    std::atomic<bool> returnedEmpty { false };
    struct Fetcher final : juce::Thread
    {
        Fetcher (juce::String u, std::atomic<bool>& r)
            : juce::Thread ("fetcher")
            , url (std::move (u))
            , result (r)
        {
        }
        void run() override { result = vesk::online::httpGet (juce::URL (url), {}, 60000).isEmpty(); }
        juce::String url;
        std::atomic<bool>& result;
    } fetcher (server.url ("/drip"), returnedEmpty);

    fetcher.startThread();
    ASSERT_TRUE (ostrel::test::waitUntil ([&server] { return !server.requests().empty(); }, 10000));

    // The stop ends the transfer within a second whatever the load; the minutes the slow server
    // would take are what the guard is against.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    fetcher.signalThreadShouldExit();
    EXPECT_TRUE (fetcher.stopThread (kTimeoutMs));
    EXPECT_LT (millisecondsSince (start), kShortHangGuardMs);
    EXPECT_TRUE (returnedEmpty);
}
} // namespace
