#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>

namespace ostrel::test
{
// While it lives, the process may map only a little more than it has mapped already: an
// allocation beyond that fails at once rather than taking the machine's memory. Process-wide,
// so kept to a few calls.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit (std::size_t marginBytes)
    {
        if (getrlimit (RLIMIT_AS, &previous) != 0)
            return;
        rlimit limited = previous;
        limited.rlim_cur = std::min<rlim_t> ((rlim_t) (mappedBytes() + marginBytes), previous.rlim_max);
        limiting = mappedBytes() > 0 && setrlimit (RLIMIT_AS, &limited) == 0;
    }

    ~AddressSpaceLimit()
    {
        if (limiting)
            setrlimit (RLIMIT_AS, &previous);
    }

    AddressSpaceLimit (const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator= (const AddressSpaceLimit&) = delete;

    bool isLimiting() const noexcept { return limiting; }

private:
    static std::size_t mappedBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        return pages * (std::size_t) sysconf (_SC_PAGESIZE);
    }

    rlimit previous {};
    bool limiting = false;
};

// Under the sanitizers a failed operator new ends the process whatever their options say; only
// a failed malloc comes back as null.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFailedNewEndsTheProcess = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kFailedNewEndsTheProcess = true;
#else
constexpr bool kFailedNewEndsTheProcess = false;
#endif
#else
constexpr bool kFailedNewEndsTheProcess = false;
#endif
} // namespace ostrel::test
