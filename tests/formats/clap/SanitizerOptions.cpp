// The wrapper tests make allocations fail on purpose, under a limit on the address space. The
// sanitizers' allocators end the process where malloc would return null unless told otherwise;
// their options from the environment still apply on top of these.

extern "C" const char* __asan_default_options();
extern "C" const char* __tsan_default_options();

extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
