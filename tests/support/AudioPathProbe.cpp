#include "tests/support/AudioPathProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstddef>

namespace
{
// Plain thread-local flags: initial-exec storage in the program itself, so reading them
// allocates nothing, even on a thread that has never touched them.
thread_local bool armed = false;
thread_local ostrel::test::AudioPathCounts current;

void countAllocation() noexcept
{
    if (armed)
        ++current.allocations;
}
} // namespace

#if OSTREL_AUDIO_PATH_PROBE_COUNTS
// The C library's own entry points, which glibc exports under these names.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

extern "C" void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size)
{
    countAllocation();
    return __libc_realloc (pointer, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countAllocation();
    void* pointer = __libc_memalign (alignment, size);
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (armed)
        ++current.locks;
    return real (mutex);
}

#endif

namespace ostrel::test
{
AudioPathProbe::AudioPathProbe()
{
    current = {};
    armed = true;
}

AudioPathProbe::~AudioPathProbe()
{
    armed = false;
}

AudioPathCounts AudioPathProbe::counts() const
{
    return current;
}
} // namespace ostrel::test
