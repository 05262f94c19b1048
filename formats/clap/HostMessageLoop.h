#pragma once

#include "formats/clap/ClapAbiExtensions.h"

#include <clap/ext/timer-support.h>

#include <functional>

namespace ostrel::clap
{
// What one plug-in instance's host offers for running the framework's messages on its main loop.
struct MessageLoopClient
{
    const clap_host_t* host = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fds = nullptr;
};

// Makes the host's main thread the framework's message thread, so that the processor's timers,
// asynchronous updates and undo grouping run where a host's editor and state calls run too.
// The framework's pending messages are drained from a host timer, and its file descriptors
// (the message queue's socket, later the display connection) are polled by the host and
// serviced as they become readable. Every instance in the process attaches; the first one whose
// host offers either extension drives the loop for all, and another takes over when it goes.
// When no host offers either, the messages run on a thread of our own instead, and the host's
// main-thread calls that reach the framework or the processor are handed to that thread.
// Every function here runs on the host's main thread.
namespace hostMessageLoop
{
void attach (MessageLoopClient&);
void detach (MessageLoopClient&);
void onTimer (MessageLoopClient&, clap_id timerId);
void onFd (MessageLoopClient&, int fd);

// Runs the call on the framework's message thread and returns once it has run, passing on
// whatever it throws. Only our own message thread lies elsewhere; otherwise the host's main
// thread is the message thread and the call runs right here. The host's thread waits meanwhile,
// while our thread never waits for the host's: what the call does must not wait for the host's
// main thread either. Calls from several threads at once (which a faulty host makes) run in turn;
// a call our thread can no longer run, as it is stopping, throws instead of waiting.
void runOnMessageThread (const std::function<void()>& call);
} // namespace hostMessageLoop
} // namespace ostrel::clap
