#pragma once

#include <curl/curl.h>

// libcurl, loaded when the first transfer needs it rather than linked into the modules: a host that
// scans or loads the plug-in pays nothing for it or for the TLS and network libraries it brings,
// and those never meet the host's own copies unless a check runs. The header gives the types; the
// functions come from the loaded library, one here for each libcurl function of the same name
// after "curl_" (curl::easy_init is curl_easy_init).
namespace vesk::online::curl
{
// The library's entry points, filled once it has loaded.
struct Library
{
    CURL* (*easy_init)();
    CURLcode (*easy_setopt) (CURL*, CURLoption, ...);
    CURLcode (*easy_perform) (CURL*);
    CURLcode (*easy_getinfo) (CURL*, CURLINFO, ...);
    void (*easy_cleanup) (CURL*);
    CURLU* (*url)();
    CURLUcode (*url_set) (CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get) (const CURLU*, CURLUPart, char**, unsigned int);
    void (*url_cleanup) (CURLU*);
    curl_slist* (*slist_append) (curl_slist*, const char*);
    void (*slist_free_all) (curl_slist*);
    void (*free) (void*);
};

// Loads and initialises libcurl at the first call; every later call gives the same answer. False
// when the system has no usable libcurl: then every transfer fails and nothing else changes. Any
// thread.
bool load();

// The loaded library; only after load() returned true.
const Library& library();

inline CURL* easy_init()
{
    return library().easy_init();
}

template <typename Value>
CURLcode easy_setopt (CURL* handle, CURLoption option, Value value)
{
    return library().easy_setopt (handle, option, value);
}

inline CURLcode easy_perform (CURL* handle)
{
    return library().easy_perform (handle);
}

template <typename Value>
CURLcode easy_getinfo (CURL* handle, CURLINFO info, Value* value)
{
    return library().easy_getinfo (handle, info, value);
}

inline void easy_cleanup (CURL* handle)
{
    library().easy_cleanup (handle);
}

inline CURLU* url()
{
    return library().url();
}

inline CURLUcode url_set (CURLU* handle, CURLUPart what, const char* part, unsigned int flags)
{
    return library().url_set (handle, what, part, flags);
}

inline CURLUcode url_get (const CURLU* handle, CURLUPart what, char** part, unsigned int flags)
{
    return library().url_get (handle, what, part, flags);
}

inline void url_cleanup (CURLU* handle)
{
    library().url_cleanup (handle);
}

inline curl_slist* slist_append (curl_slist* list, const char* text)
{
    return library().slist_append (list, text);
}

inline void slist_free_all (curl_slist* list)
{
    library().slist_free_all (list);
}

inline void free (void* memory)
{
    library().free (memory);
}
} // namespace vesk::online::curl
