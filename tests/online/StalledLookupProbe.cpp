// Runs the online services in-process inside the private network where every name lookup stalls
// (tests/support/PrivateNetwork.cpp) and prints what came of it as "name=value" lines, for
// StalledLookupTest.cpp. One mode per run:
//   deadline  a fetch with a 1000 ms timeout while the lookup of its host never ends
//   stop      the last processor going while the update job waits for such a lookup
//   check     an update check (run where libcurl is missing)
// The update address's host is the built-in one; nothing leaves this machine.

#include "online/Http.h"
#include "online/Jobs.h"
#include "online/UpdateChecker.h"

#include "tests/support/PrivateNetwork.h"

#include <cstdio>
#include <string>

namespace
{
constexpr const char* kAddress = "https://updates.veskdsp.com/updates/ostrel.json";
constexpr int kFetchTimeoutMs = 1000;
// How long a lookup may take to reach the name server on a loaded machine; it normally takes
// milliseconds.
constexpr int kLookupPatienceMs = 20000;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void print (const char* name, double value)
{
    std::printf ("%s=%.0f\n", name, value);
}

int deadline()
{
    const auto start = now();
    const bool empty = vesk::online::httpGet (juce::URL (kAddress), {}, kFetchTimeoutMs).isEmpty();
    print ("fetch_ms", now() - start);
    print ("empty", empty);
    print ("lookup_seen", ostrel::test::waitForLookup (0));
    return 0;
}

int stop()
{
    ++vesk::online::processorCount;
    std::atomic<bool> ended { false };
    vesk::online::runJob (vesk::online::updateJobSlot,
                          [&ended]
                          {
                              vesk::online::httpGet (juce::URL (kAddress), {}, 60000);
                              ended = true;
                          });
    print ("lookup_seen", ostrel::test::waitForLookup (kLookupPatienceMs));

    const auto start = now();
    vesk::online::releaseJobsOfLastProcessor();
    print ("stop_ms", now() - start);
    print ("job_ended", ended);
    return 0;
}

int check()
{
    vesk::online::UpdateChecker checker;
    checker.check (true);
    print ("state", checker.state);
    print ("failed", checker.state == vesk::online::UpdateChecker::checkFailed);
    print ("allowed", vesk::online::isAllowedAddress (kAddress));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (ostrel::test::silentNameServer() < 0)
    {
        std::fprintf (stderr, "run through ostrel_private_network\n");
        return 2;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "deadline")
        return deadline();
    if (mode == "stop")
        return stop();
    if (mode == "check")
        return check();
    std::fprintf (stderr, "usage: %s deadline|stop|check\n", argv[0]);
    return 2;
}
