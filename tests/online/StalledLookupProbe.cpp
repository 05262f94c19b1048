// Runs the online services in-process inside the private network where every name lookup stalls
// (tests/support/PrivateNetwork.cpp) and prints what came of it as "name=value" lines, for
// StalledLookupTest.cpp. One mode per run:
//   deadline  a fetch with a 1000 ms timeout while the lookup of its host never ends
//   stop      the last processor going while the update job waits for such a lookup
//   stop-old-libcurl
//             the same with a libcurl that refuses CURLOPT_QUICK_EXIT (before 7.87), which then
//             waits for the lookup's thread when the transfer ends
//   check     an update check (run where libcurl is missing)
// The update address's host is the built-in one; nothing leaves this machine.

#include "online/CurlLibrary.h"
#include "online/Http.h"
#include "online/Jobs.h"
#include "online/UpdateChecker.h"

#include "tests/support/PrivateNetwork.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <unistd.h>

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

CURLcode (*libcurlSetopt) (CURL*, CURLoption, ...) = nullptr;

// libcurl's own, but for CURLOPT_QUICK_EXIT, which an older libcurl does not know. The value goes
// on as the type the option's number says it takes.
CURLcode setoptOfOldLibcurl (CURL* handle, CURLoption option, ...)
{
    if (option == CURLOPT_QUICK_EXIT)
        return CURLE_UNKNOWN_OPTION;
    va_list values;
    va_start (values, option);
    CURLcode result = CURLE_OK;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = libcurlSetopt (handle, option, va_arg (values, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = libcurlSetopt (handle, option, va_arg (values, curl_off_t));
    else
        result = libcurlSetopt (handle, option, va_arg (values, void*));
    va_end (values);
    return result;
}

void actAsOldLibcurl()
{
    if (!vesk::online::curl::load())
        return;
    auto& library = const_cast<vesk::online::curl::Library&> (vesk::online::curl::library());
    libcurlSetopt = library.easy_setopt;
    library.easy_setopt = setoptOfOldLibcurl;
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
    if (mode == "stop-old-libcurl")
    {
        actAsOldLibcurl();
        stop();
        // The job's thread still waits for the lookup: the process ends without waiting for it,
        // as a host may.
        std::fflush (stdout);
        ::_exit (0);
    }
    if (mode == "check")
        return check();
    std::fprintf (stderr, "usage: %s deadline|stop|stop-old-libcurl|check\n", argv[0]);
    return 2;
}
