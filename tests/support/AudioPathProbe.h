#pragma once

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define OSTREL_AUDIO_PATH_PROBE_COUNTS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define OSTREL_AUDIO_PATH_PROBE_COUNTS 0
#endif
#endif
#ifndef OSTREL_AUDIO_PATH_PROBE_COUNTS
#define OSTREL_AUDIO_PATH_PROBE_COUNTS 1
#endif

namespace ostrel::test
{
// What the calling thread did while a probe was armed: heap allocations of any kind (the malloc
// family, which operator new and the framework's own heap blocks both end in) and mutex locks.
// The counting functions live in AudioPathProbe.cpp, which replaces the C library's allocator
// entry points for the whole test program, plug-in modules it loads included.
struct AudioPathCounts
{
    long allocations = 0;
    long locks = 0;
};

// The sanitizers own the allocator and lock entry points; under them nothing is counted.
inline constexpr bool kAudioPathProbeCounts = OSTREL_AUDIO_PATH_PROBE_COUNTS == 1;

class AudioPathProbe
{
public:
    AudioPathProbe();
    ~AudioPathProbe();
    AudioPathProbe (const AudioPathProbe&) = delete;
    AudioPathProbe& operator= (const AudioPathProbe&) = delete;

    AudioPathCounts counts() const;
};
} // namespace ostrel::test
