#pragma once

#include "formats/clap/ClapAbiExtensions.h"

#include <clap/ext/timer-support.h>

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
// Every function here runs on the host's main thread.
namespace hostMessageLoop
{
void attach (MessageLoopClient&);
void detach (MessageLoopClient&);
void onTimer (MessageLoopClient&, clap_id timerId);
void onFd (MessageLoopClient&, int fd);
} // namespace hostMessageLoop
} // namespace ostrel::clap
