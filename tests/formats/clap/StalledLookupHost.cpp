// A host's session with the built OSTREL.clap in a private network where every name lookup stalls
// (tests/support/PrivateNetwork.cpp), for ClapStalledLookupTest.cpp: load the module, create the
// plug-in and open its editor (which starts the daily update check, whose lookup then stalls),
// destroy the plug-in and unload the module while the lookup still waits, then let the lookup end
// and see the process live on once every thread the module left has gone. Prints what came of it
// as "name=value" lines; an abort or a crash shows in the exit status.

#include "tools/host/ClapHost.h"

#include "tests/support/PrivateNetwork.h"

#include <juce_core/juce_core.h>

#include <dirent.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr char kPluginId[] = "com.veskdsp.ostrel";
// How long the check may take to start and its lookup to reach the name server, and the threads
// the module left to end once the lookup is answered, on a loaded machine; each normally takes
// milliseconds.
constexpr int kPatienceMs = 20000;
constexpr int kIdleStepMs = 5;

double now()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir ("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir (tasks))
            count += entry->d_name[0] != '.';
        ::closedir (tasks);
    }
    return count;
}

void print (const char* name, double value)
{
    std::printf ("%s=%.0f\n", name, value);
    std::fflush (stdout);
}

// A home of its own where the daily check is due and goes to the built-in address: inside the
// test's home, which goes with the test's run even when this process does not live to remove it.
bool makeHome()
{
    const char* testHome = std::getenv ("HOME");
    if (testHome == nullptr)
        return false;
    auto pattern = std::string (testHome) + "/stalled-lookup-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        return false;
    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    const auto settings = juce::File (pattern).getChildFile ("Vesk DSP/OSTREL/settings.xml");
    return settings.getParentDirectory().createDirectory() &&
           settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                     "  <VALUE name=\"quickStartSeen\" val=\"1\"/>\n</PROPERTIES>\n",
                                     false, false, "\n");
}
} // namespace

int main()
{
    if (ostrel::test::silentNameServer() < 0 || !makeHome())
    {
        std::fprintf (stderr, "run through ostrel_private_network\n");
        return 2;
    }
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const int threadsBefore = threadCount();

    std::string error;
    auto module = ostrel::host::ClapModule::open (OSTREL_CLAP_MODULE, error);
    auto host = std::make_unique<ostrel::host::ClapHost>();
    if (module == nullptr || !host->create (*module, kPluginId, error) || !host->openGui (error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 3;
    }

    const auto patience = now() + kPatienceMs;
    bool lookupSeen = false;
    while (!(lookupSeen = ostrel::test::waitForLookup (0)) && now() < patience)
        host->idle (kIdleStepMs);
    print ("lookup_seen", lookupSeen);

    // As a host ends a session: the plug-in goes (its editor first), then the module.
    const auto start = now();
    host.reset();
    module.reset();
    print ("unload_ms", now() - start);

    // What the module left behind may now run on: the lookup ends, and whatever waited for it.
    print ("answered", ostrel::test::answerLookups());
    const auto threadPatience = now() + kPatienceMs;
    bool threadsGone = false;
    while (!(threadsGone = threadCount() <= threadsBefore) && now() < threadPatience)
        ::usleep (kIdleStepMs * 1000);
    print ("threads_gone", threadsGone);

    home.deleteRecursively();
    print ("alive", 1);
    return 0;
}
