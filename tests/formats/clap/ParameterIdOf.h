#pragma once

#include "processor/ParameterIds.h"

#include <clap/id.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ostrel::test
{
// The CLAP id of a parameter: its position in the layout.
inline clap_id idOf (const char* parameterId)
{
    const auto& ids = kelvra::paramIds;
    const auto found = std::find_if (ids.begin(), ids.end(),
                                     [parameterId] (const char* id) { return std::strcmp (id, parameterId) == 0; });
    EXPECT_NE (found, ids.end()) << parameterId;
    return (clap_id) std::distance (ids.begin(), found);
}
} // namespace ostrel::test
