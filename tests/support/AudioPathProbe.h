#pragma once

#include <atomic>
#include <cstddef>

namespace ostrel::test
{
// Counts heap allocations and mutex locks made by the calling thread while a probe is armed.
// The counting operators live in AudioPathProbe.cpp, linked into the test executable only.
struct AudioPathCounts
{
    long allocations = 0;
    long locks = 0;
};

class AudioPathProbe
{
public:
    AudioPathProbe();
    ~AudioPathProbe();
    AudioPathCounts counts() const;
};
} // namespace ostrel::test
