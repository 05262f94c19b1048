#pragma once

#include <atomic>
#include <cstdint>

namespace kelvra
{
// Tokens count fade requests and wrap after 2^32 of them; the arithmetic is done on unsigned
// values so that the wrap is defined. The difference a - b as a signed 32-bit value.
constexpr std::int32_t tokenDifference (std::int32_t a, std::int32_t b) noexcept
{
    const auto bits = static_cast<std::uint32_t> (a) - static_cast<std::uint32_t> (b);
    // Two's-complement reading of the bits, spelt out because narrowing an out-of-range value is
    // implementation-defined before C++20.
    return bits <= 0x7fffffffu ? static_cast<std::int32_t> (bits) : -static_cast<std::int32_t> (~bits) - 1;
}

// The message thread's test that the audio thread has gone silent for the request it waits on:
// acknowledged is that request or a later one, across the wrap.
constexpr bool tokenReached (std::int32_t acknowledged, std::int32_t waitToken) noexcept
{
    return tokenDifference (acknowledged, waitToken) >= 0;
}

// The click-free fade around whole-state changes: the message thread raises a request, the
// audio thread fades out over 5 ms and acknowledges once silent, the message thread applies the
// change and marks the request applied, and the audio thread holds silence for the hold time plus
// the latency before fading back in over 10 ms. After more than 0.25 s of silence without the
// change being applied the audio thread gives up waiting ("settled") and fades back in.
//
// A plain structure: no allocation, no lock. requested and applied are written by the message
// thread, everything else by the audio thread; acknowledged is read back by the message thread.
struct TransitionFade
{
    std::atomic<std::int32_t> requested { 0 };
    std::atomic<std::int32_t> applied { 0 };
    std::atomic<std::int32_t> acknowledged { 0 };
    // Fade position: 1 open, 0 silent.
    float gain = 1.0f;
    // The request the audio thread stopped waiting for.
    std::int32_t settled = 0;
    // Samples output fully silent while waiting for the change.
    std::int64_t silentSamples = 0;
    // Samples of silence still to hold before the fade-in.
    std::int32_t holdSamples = 0;
    // requested and applied as they were at the start of the block.
    std::int32_t blockRequested = 0;
    std::int32_t blockApplied = 0;
    bool blockTokensValid = false;

    // Message thread: raises the request token by one and returns the new token, the one to
    // wait for.
    std::int32_t raiseRequest() noexcept;

    // Audio thread, at the start of every block, once the block's MIDI has been read. A normal
    // block takes its copies of the tokens for process. A bypassed block gets no process call, so
    // it settles the fade here: with a request pending the output counts as silent at once
    // (gain 0, acknowledged) and later blocks start silent; otherwise the fade is open.
    void beginBlock (bool bypassed) noexcept;

    // Audio thread, in place, after the engine. A sample rate of 0 or less (or NaN) is taken as
    // 44100 Hz, a negative hold time (ms) or extra hold (samples) as 0. While no request is
    // pending and the fade is open it returns without touching the audio.
    void process (float* const* channels, int numChannels, int numSamples, double sampleRate, int extraHoldSamples,
                  double holdMs) noexcept;
};
} // namespace kelvra
