#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace ostrel::clap
{
// The number a host stores a parameter's automation under, the same in both modules. The
// framework's VST3 client publishes the 32-bit hash of the parameter's id string
// (juce::String::hashCode) with the top bit cleared, because some hosts mishandle ids that read
// as negative; the CLAP module publishes that very number. It depends on the id string alone,
// so a project's automation survives any change to the order or number of parameters, and a
// host's VST3 and CLAP automation name the same parameter with the same id. With the top bit
// clear it is never CLAP_INVALID_ID.
inline std::uint32_t hostParameterId (const juce::String& parameterId) noexcept
{
    constexpr std::uint32_t kTopBit = 0x80000000u;
    return static_cast<std::uint32_t> (parameterId.hashCode()) & ~kTopBit;
}
} // namespace ostrel::clap
