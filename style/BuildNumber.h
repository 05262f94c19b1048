#pragma once

namespace kelvra
{
// The build of this release, printed after the version in the system report.
constexpr int buildNumber()
{
    return 27;
}
} // namespace kelvra
