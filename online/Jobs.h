#pragma once

#include <atomic>
#include <functional>

// Background work of the online services. Each kind of work has one slot holding at most one
// thread; a slot refuses new work while its thread still runs, so repeated requests never pile up
// threads. The threads outlive editors but not processors: the last processor to go asks them to
// stop and waits a bounded time for them.
namespace vesk::online
{
// The slot of the update check, the only kind of work there is.
constexpr int updateJobSlot = 0;

// Live processors in the process; each processor's constructor raises it by one.
extern std::atomic<int> processorCount;

// Starts work on a new thread in the slot. False (and the work dropped) when the slot's previous
// work still runs. Any thread.
bool runJob (int slot, std::function<void()> work);

// How long the last processor's destruction waits for the jobs to end, all of them together. A
// transfer told to stop ends within it; a name lookup that stalls in a libcurl before 7.87, which
// cannot leave the lookup to finish on its own thread, may hold its job for far longer, and the
// host's thread that destroys the processor must not wait for that.
constexpr int kJobStopTimeoutMs = 1000;

// Asks every slot's thread to stop, waits up to waitMs for them all and empties the slots. No
// thread is ever killed: one that has not ended by then is left to end on its own, owning its
// job; the module stays loaded for as long as that thread runs.
void stopAllJobs (int waitMs = kJobStopTimeoutMs);

// Called by the processor's destructor: lowers processorCount and, for the last processor,
// stops every job.
void releaseJobsOfLastProcessor();
} // namespace vesk::online
