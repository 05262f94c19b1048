#pragma once

#include "formats/clap/HostParameterId.h"
#include "processor/ParameterIds.h"

#include <clap/id.h>

#include <string>

namespace ostrel::test
{
// The CLAP id of a parameter: the hash of its id string, which is its VST3 id as well. Any id
// string, the probe's as much as the plug-in's.
inline clap_id idOf (const char* parameterId)
{
    return (clap_id) ostrel::clap::hostParameterId (parameterId);
}

// The id string of the plug-in's parameter with this CLAP id, or the number when it has none.
inline std::string parameterIdOf (clap_id id)
{
    for (const char* candidate : kelvra::paramIds)
        if (idOf (candidate) == id)
            return candidate;
    return std::to_string (id);
}
} // namespace ostrel::test
