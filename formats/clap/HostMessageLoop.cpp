#include "formats/clap/HostMessageLoop.h"

#include <juce_events/juce_events.h>
// Not part of the framework's public headers: the hooks a plug-in client uses to hand the
// framework's file descriptors to its host's run loop.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace juce
{
// Defined by the framework's Linux message loop: runs the callbacks of whichever of its file
// descriptors are ready; returns false when none was.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ostrel::clap
{
namespace
{
// Fast enough that a timer or an asynchronous update is never noticeably late, slow enough to
// cost nothing when idle; hosts are asked to allow anything down to about 30 Hz.
constexpr std::uint32_t kTimerPeriodMs = 10;
// Rounds of ready descriptors one timer tick runs at most, so a flood of messages cannot hold
// the host's main thread for ever; whatever is left runs on the next tick.
constexpr int kMaxRoundsPerTick = 64;
constexpr int kThreadStartTimeoutMs = 10000;
constexpr int kThreadStopTimeoutMs = 5000;

// Used only when no host in the process offers timers or file descriptors: the framework's
// messages then run on a thread of our own, as they must run somewhere, and so do the host's
// main-thread calls that reach the framework or the processor, one at a time between messages.
class FallbackMessageThread final : public juce::Thread
{
public:
    FallbackMessageThread()
        : juce::Thread ("OSTREL messages")
    {
    }
    ~FallbackMessageThread() override { stop(); }

    void start()
    {
        startThread();
        started.wait (kThreadStartTimeoutMs);
    }

    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock (callLock);
            stopping = true;
        }
        signalThreadShouldExit();
        notify();
        stopThread (kThreadStopTimeoutMs);
        // Should the thread have been stopped by force, nobody is left to answer these.
        failWaitingCalls();
    }

    bool isCurrentThread() const noexcept { return juce::Thread::getCurrentThread() == this; }

    // Runs the call here and waits for it. The host's main thread alone should call in, but a
    // faulty host calls from several threads at once: the calls queue up and run in turn. A call
    // made while the thread stops is refused, and one still queued when it has stopped fails,
    // so that no caller waits for a thread that is gone.
    void call (const std::function<void()>& function)
    {
        Call waiting (function);
        {
            const std::lock_guard<std::mutex> lock (callLock);
            if (stopping)
                throw std::runtime_error ("the plug-in's message thread has stopped");
            queued.push_back (&waiting);
        }
        notify();
        waiting.done.wait();
        if (waiting.failure != nullptr)
            std::rethrow_exception (waiting.failure);
    }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();
        while (!threadShouldExit())
        {
            runWaitingCalls();
            if (!dispatchNext())
                wait (1);
        }
        failWaitingCalls();
    }

private:
    struct Call
    {
        explicit Call (const std::function<void()>& toRun)
            : function (toRun)
        {
        }

        const std::function<void()>& function;
        juce::WaitableEvent done;
        std::exception_ptr failure;
    };

    std::deque<Call*> takeWaitingCalls()
    {
        const std::lock_guard<std::mutex> lock (callLock);
        return std::exchange (queued, {});
    }

    void runWaitingCalls()
    {
        for (auto* call : takeWaitingCalls())
        {
            try
            {
                call->function();
            }
            catch (...)
            {
                call->failure = std::current_exception();
            }
            // The caller may return at once and take the call with it.
            call->done.signal();
        }
    }

    void failWaitingCalls()
    {
        for (auto* call : takeWaitingCalls())
        {
            call->failure = std::make_exception_ptr (std::runtime_error ("the plug-in's message thread has stopped"));
            call->done.signal();
        }
    }

    // A message callback that throws loses its message, not the thread.
    static bool dispatchNext()
    {
        try
        {
            return juce::dispatchNextMessageOnSystemQueue (true);
        }
        catch (...)
        {
            return true;
        }
    }

    juce::WaitableEvent started;
    std::mutex callLock;
    std::deque<Call*> queued;
    bool stopping = false;
};

class Loop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    Loop() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this); }

    ~Loop() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        fallback.reset();
    }

    bool hasClients() const noexcept { return !clients.empty(); }

    void attach (MessageLoopClient& client)
    {
        clients.push_back (&client);
        if (driver == nullptr)
            chooseDriver();
    }

    void detach (MessageLoopClient& client)
    {
        clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());
        if (driver == &client)
        {
            releaseDriver();
            chooseDriver();
        }
        if (clients.empty())
            fallback.reset();
    }

    void onTimer (MessageLoopClient& client, clap_id id)
    {
        if (&client != driver || id != timerId)
            return;
        adoptCallingThread();
        if (fdsChanged.exchange (false))
            registerFds();
        for (int round = 0; round < kMaxRoundsPerTick; ++round)
            if (!juce::dispatchNextMessageOnSystemQueue (true))
                break;
    }

    void onFd (MessageLoopClient& client, int fd)
    {
        if (&client != driver)
            return;
        adoptCallingThread();
        if (fdsChanged.exchange (false))
            registerFds();
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }

    void runOnMessageThread (const std::function<void()>& call)
    {
        if (fallback != nullptr && fallback->isThreadRunning() && !fallback->isCurrentThread())
            fallback->call (call);
        else
            call();
    }

private:
    void chooseDriver()
    {
        for (auto* client : clients)
            if (becomeDriver (*client))
                return;

        // Only hosts that offer neither timers nor file descriptors are left.
        if (!clients.empty() && fallback == nullptr)
        {
            fallback = std::make_unique<FallbackMessageThread>();
            fallback->start();
        }
    }

    bool becomeDriver (MessageLoopClient& client)
    {
        const bool canTime = client.timers != nullptr && client.timers->register_timer != nullptr;
        const bool canPoll = client.fds != nullptr && client.fds->register_fd != nullptr;
        if (!canTime && !canPoll)
            return false;

        // The framework allows one message thread; ours stops before the host's takes over.
        fallback.reset();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        driver = &client;

        if (canTime && !client.timers->register_timer (client.host, kTimerPeriodMs, &timerId))
            timerId = CLAP_INVALID_ID;
        if (canPoll)
            registerFds();

        if (timerId == CLAP_INVALID_ID && hostFds.empty())
        {
            driver = nullptr;
            return false;
        }
        return true;
    }

    void releaseDriver()
    {
        unregisterFds();
        if (timerId != CLAP_INVALID_ID && driver->timers->unregister_timer != nullptr)
            driver->timers->unregister_timer (driver->host, timerId);
        timerId = CLAP_INVALID_ID;
        driver = nullptr;
    }

    // The framework's set of descriptors changed: hand the host the new set. The host may only
    // be called on its main thread, so a change seen elsewhere waits for the next callback.
    void fdCallbacksChanged() override
    {
        if (driver == nullptr)
            return;
        if (juce::MessageManager::existsAndIsCurrentThread())
            registerFds();
        else
            fdsChanged = true;
    }

    void registerFds()
    {
        unregisterFds();
        if (driver == nullptr || driver->fds == nullptr || driver->fds->register_fd == nullptr)
            return;
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (driver->fds->register_fd (driver->host, fd, CLAP_POSIX_FD_READ))
                hostFds.push_back (fd);
    }

    void unregisterFds()
    {
        if (driver != nullptr && driver->fds != nullptr && driver->fds->unregister_fd != nullptr)
            for (const int fd : hostFds)
                driver->fds->unregister_fd (driver->host, fd);
        hostFds.clear();
    }

    // A host may hand its main loop to another thread between calls; the framework's message
    // thread follows it.
    static void adoptCallingThread()
    {
        auto* manager = juce::MessageManager::getInstance();
        if (!manager->isThisTheMessageThread())
            manager->setCurrentThreadAsMessageThread();
    }

    std::vector<MessageLoopClient*> clients;
    MessageLoopClient* driver = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> hostFds;
    std::atomic<bool> fdsChanged { false };
    std::unique_ptr<FallbackMessageThread> fallback;
};

std::unique_ptr<Loop>& loop()
{
    static std::unique_ptr<Loop> instance;
    return instance;
}
} // namespace

namespace hostMessageLoop
{
void attach (MessageLoopClient& client)
{
    if (loop() == nullptr)
        loop() = std::make_unique<Loop>();
    loop()->attach (client);
}

void detach (MessageLoopClient& client)
{
    if (loop() == nullptr)
        return;
    loop()->detach (client);
    // The last instance takes the loop with it, before the framework itself shuts down.
    if (!loop()->hasClients())
        loop().reset();
}

void onTimer (MessageLoopClient& client, clap_id timerId)
{
    if (loop() != nullptr)
        loop()->onTimer (client, timerId);
}

void onFd (MessageLoopClient& client, int fd)
{
    if (loop() != nullptr)
        loop()->onFd (client, fd);
}

void runOnMessageThread (const std::function<void()>& call)
{
    if (loop() != nullptr)
        loop()->runOnMessageThread (call);
    else
        call();
}
} // namespace hostMessageLoop
} // namespace ostrel::clap
