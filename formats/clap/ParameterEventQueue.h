#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ostrel::clap
{
// A change the plug-in made to one of its own parameters, on its way to the host.
struct ParameterEvent
{
    enum class Kind : std::uint8_t
    {
        value,
        gestureBegin,
        gestureEnd
    };

    Kind kind = Kind::value;
    std::uint32_t index = 0; // position in the processor's parameter list
    double value = 0.0;      // plain value, for Kind::value only
    std::uint32_t flags = 0; // the CLAP event header's flags
};

// A fixed-size single-producer, single-consumer ring. The producer is the message thread (panel,
// MIDI learn, preset loads); the consumer is whoever the host lets talk back at the time: the
// audio thread in process, or the flush call, which the host never runs beside process. Neither
// side allocates, locks or waits.
class ParameterEventQueue
{
public:
    static constexpr std::size_t kCapacity = 1024; // a power of two

    // Producer. Returns false when the ring is full; the event is then lost and the consumer
    // learns of it through takeOverflow.
    bool push (const ParameterEvent& event) noexcept
    {
        const auto tail = writePosition.load (std::memory_order_relaxed);
        if (tail - readPosition.load (std::memory_order_acquire) == kCapacity)
        {
            overflowed.store (true, std::memory_order_release);
            return false;
        }
        slots[tail & (kCapacity - 1)] = event;
        // Sequentially consistent, as isEmpty reads it: a producer that then reads a flag the
        // other side sets before it asks isEmpty cannot miss that side while it misses the event.
        writePosition.store (tail + 1, std::memory_order_seq_cst);
        return true;
    }

    // Consumer: the oldest event, left in place until pop, so that an event the host's list
    // refuses stays queued for the next call.
    const ParameterEvent* front() const noexcept
    {
        const auto head = readPosition.load (std::memory_order_relaxed);
        if (head == writePosition.load (std::memory_order_acquire))
            return nullptr;
        return &slots[head & (kCapacity - 1)];
    }

    void pop() noexcept
    {
        readPosition.store (readPosition.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // Either side: whether nothing waits. The producer may add an event the moment after.
    bool isEmpty() const noexcept
    {
        return readPosition.load (std::memory_order_acquire) == writePosition.load (std::memory_order_seq_cst);
    }

    // Consumer: true once after events were lost, so that the current values can be sent instead.
    bool takeOverflow() noexcept { return overflowed.exchange (false, std::memory_order_acq_rel); }

private:
    std::array<ParameterEvent, kCapacity> slots {};
    std::atomic<std::size_t> writePosition { 0 };
    std::atomic<std::size_t> readPosition { 0 };
    std::atomic<bool> overflowed { false };
};
} // namespace ostrel::clap
