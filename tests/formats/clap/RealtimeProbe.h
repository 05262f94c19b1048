#pragma once

namespace ostrel::test
{
// What the calling thread did while a probe was armed: heap allocations of any kind (the malloc
// family, which operator new and the framework's own heap blocks both end in) and mutex locks.
// The counting functions live in RealtimeProbe.cpp, which replaces the C library's allocator
// entry points for the whole test program, the plug-in modules it loads included.
struct RealtimeCounts
{
    long allocations = 0;
    long locks = 0;
};

class RealtimeProbe
{
public:
    RealtimeProbe();
    ~RealtimeProbe();
    RealtimeProbe (const RealtimeProbe&) = delete;
    RealtimeProbe& operator= (const RealtimeProbe&) = delete;

    RealtimeCounts counts() const;
};
} // namespace ostrel::test
