#include "AudioPathProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local ostrel::test::AudioPathCounts current;

void* allocate (std::size_t size)
{
    if (armed)
        ++current.allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (armed)
        ++current.locks;
    return real (mutex);
}

namespace ostrel::test
{
AudioPathProbe::AudioPathProbe()
{
    current = {};
    armed = true;
}

AudioPathProbe::~AudioPathProbe() { armed = false; }

AudioPathCounts AudioPathProbe::counts() const { return current; }
} // namespace ostrel::test
