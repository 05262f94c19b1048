#pragma once

#include <atomic>
#include <functional>

// Background work of the online services. Each kind of work has one slot holding at most one
// thread; a slot refuses new work while its thread still runs, so repeated requests never pile up
// threads. The threads outlive editors but not processors: the last processor to go stops them.
namespace vesk::online
{
// The slot of the update check, the only kind of work there is.
constexpr int updateJobSlot = 0;

// Live processors in the process; each processor's constructor raises it by one.
extern std::atomic<int> processorCount;

// Starts work on a new thread in the slot. False (and the work dropped) when the slot's previous
// work still runs. Any thread.
bool runJob (int slot, std::function<void()> work);

// Asks every slot's thread to stop, waits up to 6000 ms for each and empties the slots.
void stopAllJobs();

// Called by the processor's destructor: lowers processorCount and, for the last processor,
// stops every job.
void releaseJobsOfLastProcessor();
} // namespace vesk::online
