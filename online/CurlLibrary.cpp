#include "online/CurlLibrary.h"

#include <dlfcn.h>

namespace vesk::online::curl
{
namespace
{
// Both builds of the one binary interface that the header describes: the OpenSSL one and the
// GnuTLS one, which desktop systems often have alone.
constexpr const char* kLibraryNames[] = { "libcurl.so.4", "libcurl-gnutls.so.4" };

template <typename Function>
bool find (void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (dlsym (handle, name));
    return function != nullptr;
}

bool resolve (void* handle, Library& l)
{
    return find (handle, "curl_easy_init", l.easy_init) && find (handle, "curl_easy_setopt", l.easy_setopt) &&
           find (handle, "curl_easy_perform", l.easy_perform) && find (handle, "curl_easy_getinfo", l.easy_getinfo) &&
           find (handle, "curl_easy_cleanup", l.easy_cleanup) && find (handle, "curl_url", l.url) &&
           find (handle, "curl_url_set", l.url_set) && find (handle, "curl_url_get", l.url_get) &&
           find (handle, "curl_url_cleanup", l.url_cleanup) && find (handle, "curl_slist_append", l.slist_append) &&
           find (handle, "curl_slist_free_all", l.slist_free_all) && find (handle, "curl_free", l.free);
}

Library loaded {};

bool loadOnce()
{
    // Never unloaded, even after this module is: a transfer that gives up during a stalled name
    // lookup leaves the lookup to finish on a thread of libcurl's own (CURLOPT_QUICK_EXIT), which
    // runs libcurl's code and frees libcurl's memory whenever the system's resolver returns.
    void* handle = nullptr;
    for (const auto* name : kLibraryNames)
        if ((handle = dlopen (name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) != nullptr)
            break;
    if (handle == nullptr)
        return false;

    using GlobalInit = CURLcode (*) (long);
    GlobalInit globalInit = nullptr;
    // libcurl's global set-up is not safe to run on two threads at once on every build; it runs
    // once here, before any handle is made.
    return resolve (handle, loaded) && find (handle, "curl_global_init", globalInit) &&
           globalInit (CURL_GLOBAL_DEFAULT) == CURLE_OK;
}
} // namespace

bool load()
{
    static const bool ready = loadOnce();
    return ready;
}

const Library& library()
{
    return loaded;
}
} // namespace vesk::online::curl
