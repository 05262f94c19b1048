#include "online/Http.h"

#include "state/StrictUtf8.h"

#include "online/CurlLibrary.h"

#include <memory>
#include <mutex>
#include <string>

namespace vesk::online
{
namespace
{
constexpr int kMaxRedirects = 5;
// The whole exchange may take the connection timeout and this much more. The last processor does
// not wait for it: it asks the transfer to stop (watchForStop) and leaves a job that has not ended
// within a second to end on its own (Jobs.h).
constexpr int kTransferMarginMs = 500;
constexpr long kStatusOk = 200;

struct CurlDeleter
{
    void operator() (CURL* c) const { curl::easy_cleanup (c); }
    void operator() (CURLU* u) const { curl::url_cleanup (u); }
    void operator() (curl_slist* l) const { curl::slist_free_all (l); }
    void operator() (char* s) const { curl::free (s); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

juce::String part (CURLU* url, CURLUPart which)
{
    char* raw = nullptr;
    if (curl::url_get (url, which, &raw, 0) != CURLUE_OK || raw == nullptr)
        return {};
    const CurlPtr<char> owned (raw);
    return juce::String::fromUTF8 (raw);
}

// 127.0.0.0/8 written as four decimal parts, the form libcurl gives a numeric IPv4 host.
bool isLoopbackIpv4 (const juce::String& host)
{
    juce::StringArray parts;
    parts.addTokens (host, ".", "");
    if (parts.size() != 4)
        return false;
    for (const auto& p : parts)
        if (p.isEmpty() || p.length() > 3 || !p.containsOnly ("0123456789") || p.getIntValue() > 255)
            return false;
    return parts[0].getIntValue() == 127;
}

bool isLoopbackHost (const juce::String& host)
{
    return host.equalsIgnoreCase ("localhost") || host == "[::1]" || isLoopbackIpv4 (host);
}

// The address as libcurl will read it, or null when the online services may not fetch it. The
// host is taken from libcurl's own parse so that the check and the connection agree on it.
CurlPtr<CURLU> allowedUrl (const juce::String& address, bool plainHttpAllowed = true)
{
    if (!curl::load())
        return {};
    CurlPtr<CURLU> url (curl::url());
    if (url == nullptr || curl::url_set (url.get(), CURLUPART_URL, address.toRawUTF8(), 0) != CURLUE_OK)
        return {};

    const auto scheme = part (url.get(), CURLUPART_SCHEME).toLowerCase();
    const auto host = part (url.get(), CURLUPART_HOST);
    if (host.isEmpty())
        return {};
    if (scheme == "https" || (plainHttpAllowed && scheme == "http" && isLoopbackHost (host)))
        return url;
    return {};
}

// A redirect's target when it may be followed from a fetch that began at first: the address rule,
// and https all the way once the fetch began on https. Plain http to this machine is for an
// address that names it, never a step down on the way from an encrypted one.
CurlPtr<CURLU> allowedRedirect (const juce::String& first, const juce::String& target)
{
    const auto start = allowedUrl (first);
    if (start == nullptr)
        return {};
    return allowedUrl (target, part (start.get(), CURLUPART_SCHEME).toLowerCase() != "https");
}

bool isLoopbackUrl (CURLU* url)
{
    return isLoopbackHost (part (url, CURLUPART_HOST));
}

struct Transfer
{
    std::string reply;
    bool tooLong = false;
};

size_t collect (char* data, size_t size, size_t count, void* userData)
{
    auto& t = *static_cast<Transfer*> (userData);
    const auto bytes = size * count;
    if (t.reply.size() + bytes > (size_t) kMaxReplyBytes)
    {
        t.tooLong = true;
        return 0; // makes libcurl stop with a write error
    }
    t.reply.append (data, bytes);
    return bytes;
}

// Called often during the transfer, also while it waits; a non-zero result aborts it.
int watchForStop (void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return juce::Thread::currentThreadShouldExit() ? 1 : 0;
}

void restrictToWebSchemes (CURL* c)
{
#if LIBCURL_VERSION_NUM >= 0x075500
    curl::easy_setopt (c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl::easy_setopt (c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl::easy_setopt (c, CURLOPT_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl::easy_setopt (c, CURLOPT_REDIR_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
}
} // namespace

bool isAllowedAddress (const juce::String& address)
{
    return allowedUrl (address) != nullptr;
}

bool isAllowedRedirect (const juce::String& first, const juce::String& target)
{
    return allowedRedirect (first, target) != nullptr;
}

juce::String userAgent()
{
    return juce::String ("OSTREL") + "/" + "1.1.1" + " (" + juce::SystemStats::getOperatingSystemName() + ")";
}

juce::String httpGet (const juce::URL& address, const juce::String& body, int timeoutMs)
{
    if (!curl::load() || timeoutMs <= 0)
        return {};

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs + kTransferMarginMs;
    const std::string bodyBytes (body.toRawUTF8(), body.getNumBytesAsUTF8());
    const auto agent = userAgent();
    auto post = body.isNotEmpty();
    const auto first = address.toString (true);
    auto next = first;

    // Redirects are followed here rather than by libcurl, so that each target passes the same
    // address check as the first, and stays on https when the first is https.
    for (int hop = 0; hop <= kMaxRedirects; ++hop)
    {
        const auto url = hop == 0 ? allowedUrl (next) : allowedRedirect (first, next);
        const auto remainingMs = (long) (deadline - juce::Time::getMillisecondCounterHiRes());
        if (url == nullptr || remainingMs <= 0 || juce::Thread::currentThreadShouldExit())
            return {};

        const CurlPtr<CURL> c (curl::easy_init());
        if (c == nullptr)
            return {};

        CurlPtr<curl_slist> headers;
        if (post)
        {
            // "Expect:" keeps libcurl from holding a larger body back for a 100 Continue.
            headers.reset (curl::slist_append (nullptr, "Content-Type: application/json"));
            if (headers != nullptr)
                curl::slist_append (headers.get(), "Expect:"); // appends in place to a list
        }

        Transfer transfer;
        curl::easy_setopt (c.get(), CURLOPT_CURLU, url.get());
        // A proxy from the environment would take a loopback address to the proxy's own machine.
        if (isLoopbackUrl (url.get()))
            curl::easy_setopt (c.get(), CURLOPT_PROXY, "");
        restrictToWebSchemes (c.get());
        curl::easy_setopt (c.get(), CURLOPT_FOLLOWLOCATION, 0L);
        curl::easy_setopt (c.get(), CURLOPT_NOSIGNAL, 1L);
        // A name lookup that outlasts the transfer is left to finish on libcurl's own thread
        // instead of being waited for: the system's resolver cannot be interrupted, and with a
        // name server that never answers it takes far longer than the deadline (libcurl stays
        // loaded for it, CurlLibrary.cpp). A libcurl before 7.87 refuses the option and waits for
        // the lookup when the transfer ends; only this job's thread waits then, since the last
        // processor leaves a job that does not end in time (Jobs.h).
        curl::easy_setopt (c.get(), CURLOPT_QUICK_EXIT, 1L);
        curl::easy_setopt (c.get(), CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmin ((long) timeoutMs, remainingMs));
        curl::easy_setopt (c.get(), CURLOPT_TIMEOUT_MS, remainingMs);
        curl::easy_setopt (c.get(), CURLOPT_MAXFILESIZE, (long) kMaxReplyBytes);
        curl::easy_setopt (c.get(), CURLOPT_USERAGENT, agent.toRawUTF8());
        curl::easy_setopt (c.get(), CURLOPT_WRITEFUNCTION, collect);
        curl::easy_setopt (c.get(), CURLOPT_WRITEDATA, &transfer);
        curl::easy_setopt (c.get(), CURLOPT_NOPROGRESS, 0L);
        curl::easy_setopt (c.get(), CURLOPT_XFERINFOFUNCTION, watchForStop);
        if (post)
        {
            curl::easy_setopt (c.get(), CURLOPT_POSTFIELDSIZE, (long) bodyBytes.size());
            curl::easy_setopt (c.get(), CURLOPT_POSTFIELDS, bodyBytes.data());
            curl::easy_setopt (c.get(), CURLOPT_HTTPHEADER, headers.get());
        }

        if (curl::easy_perform (c.get()) != CURLE_OK || transfer.tooLong)
            return {};

        long status = 0;
        curl::easy_getinfo (c.get(), CURLINFO_RESPONSE_CODE, &status);

        if (status >= 300 && status < 400)
        {
            char* target = nullptr;
            curl::easy_getinfo (c.get(), CURLINFO_REDIRECT_URL, &target);
            if (target == nullptr)
                return {};
            next = juce::String::fromUTF8 (target);
            // As browsers do: 307 and 308 repeat the request as it was, the others fetch the target.
            if (status != 307 && status != 308)
                post = false;
            continue;
        }

        if (status != kStatusOk)
            return {};

        // Bytes from outside become a String only when they are strict UTF-8 without a zero byte.
        const auto& reply = transfer.reply;
        if (reply.find ('\0') != std::string::npos || !kelvra::isStrictUtf8 (reply.data(), reply.size()))
            return {};
        return juce::String::fromUTF8 (reply.data(), (int) reply.size());
    }

    return {}; // more redirects than allowed
}
} // namespace vesk::online
