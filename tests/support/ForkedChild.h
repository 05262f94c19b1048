#pragma once

#include "tests/support/MessagePump.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ostrel::test
{
// Sanitizer builds run several times slower; a deadline for another process stretches with them.
inline int scaledMs (int milliseconds)
{
    return static_cast<int> (milliseconds * testTimeScale());
}

// A one-way signal between processes (a pipe made before the fork): pass() lets one waiter on,
// await() waits for a pass until the deadline.
class Baton
{
public:
    Baton()
    {
        if (::pipe (ends) != 0)
            ends[0] = ends[1] = -1;
    }
    ~Baton()
    {
        for (const int end : ends)
            if (end >= 0)
                ::close (end);
    }

    bool isValid() const { return ends[0] >= 0; }

    // In one write, so that waiters in several processes wake together.
    void pass (int times = 1)
    {
        const std::string bytes (static_cast<size_t> (times), 'x');
        (void) !::write (ends[1], bytes.data(), bytes.size());
    }

    // True once a pass has come; false when the deadline came first.
    bool await (int timeoutMs = kDefaultTimeoutMs)
    {
        pollfd waiting { ends[0], POLLIN, 0 };
        if (::poll (&waiting, 1, scaledMs (timeoutMs)) != 1)
            return false;
        char byte = 0;
        return ::read (ends[0], &byte, 1) == 1;
    }

    // The same without sleeping, for waiters that must set off together: a waiter woken from
    // sleep starts later than one that keeps looking.
    bool awaitSpinning (int timeoutMs = kDefaultTimeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + scaledMs (timeoutMs);
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            if (await (0))
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    // The passes not awaited yet, taken without waiting.
    int takeAll()
    {
        int count = 0;
        while (await (0))
            ++count;
        return count;
    }

    Baton (const Baton&) = delete;
    Baton& operator= (const Baton&) = delete;

private:
    static constexpr int kDefaultTimeoutMs = 10000;
    int ends[2] { -1, -1 };
};

// Runs the body in a forked copy of this process, which ends with status 0 when the body gives
// true. The copy has only the calling thread: the body touches nothing another thread of the test
// program might hold locked.
class ForkedChild
{
public:
    explicit ForkedChild (const std::function<bool()>& body)
    {
        pid = ::fork();
        if (pid == 0)
            ::_exit (body() ? 0 : 1);
    }

    ~ForkedChild()
    {
        if (pid > 0 && !reaped)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    // True when the child has ended with status 0 by the deadline; a child still running then is
    // killed.
    bool succeeded (int timeoutMs = kDefaultTimeoutMs)
    {
        if (pid <= 0 || reaped)
            return false;
        const auto end = juce::Time::getMillisecondCounterHiRes() + scaledMs (timeoutMs);
        int status = 0;
        while (::waitpid (pid, &status, WNOHANG) == 0)
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                reaped = true;
                return false;
            }
            juce::Thread::sleep (1);
        }
        reaped = true;
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    ForkedChild (const ForkedChild&) = delete;
    ForkedChild& operator= (const ForkedChild&) = delete;

private:
    static constexpr int kDefaultTimeoutMs = 30000;
    pid_t pid = -1;
    bool reaped = false;
};
} // namespace ostrel::test
