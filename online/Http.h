#pragma once

#include <juce_core/juce_core.h>

// The one HTTP helper of the online services. Blocking; job threads only.
namespace vesk::online
{
// The most a reply may hold; a longer one is a failure.
constexpr int kMaxReplyBytes = 64 * 1024;

// libcurl is loaded by the first fetch or address check (CurlLibrary.h); without it every fetch
// fails and no address is allowed.

// Fetches the address: a GET, or a POST of body as application/json when body is not empty. The
// reply text, or an empty text on any failure: no connection, a status other than 200, a reply
// over kMaxReplyBytes, more than 5 redirects, an address (the first or a redirect's) that is
// neither https nor http to a loopback host, a redirect to plain http from a fetch that began on
// https, a transfer that outlasts the deadline, or the calling thread being asked to stop.
// timeoutMs bounds the connection and, with a small margin, the whole transfer.
juce::String httpGet (const juce::URL& address, const juce::String& body, int timeoutMs);

// "OSTREL/1.1.1 (" + the operating system's name + ")".
juce::String userAgent();

// True for an address the online services may fetch: https to any host, or http to a loopback
// host (127.0.0.0/8, ::1, localhost).
bool isAllowedAddress (const juce::String& address);

// True for a redirect's target that a fetch which began at first may follow: an allowed address,
// and https when first is https.
bool isAllowedRedirect (const juce::String& first, const juce::String& target);
} // namespace vesk::online
