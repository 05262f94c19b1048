#pragma once

#include <hwy/highway.h>
#include <hwy/targets.h>

#include <string>
#include <vector>

namespace ostrel::test
{
// Runs body (taking the target's name) once for every vector target that this machine supports
// and the signal path was compiled for, with the run-time dispatch held to that target; the
// normal choice comes back afterwards. The same input must give the same bits on every target.
template <typename Body>
void forEachVectorTarget (Body&& body)
{
    const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
    for (const auto target : targets)
    {
        hwy::SetSupportedTargetsForTest (target);
        body (std::string (hwy::TargetName (target)));
    }
    hwy::SetSupportedTargetsForTest (0);
}
} // namespace ostrel::test
