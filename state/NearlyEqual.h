#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvra
{
// Whether two parameter values are the same for every purpose of the state code. The framework's
// own comparison in the version we build against scales its tolerance by the larger signed value,
// so two negative values never compare equal, and it takes no tolerance of ours. Here: absolute
// tolerance the smallest normal float, relative tolerance the float epsilon of the larger
// magnitude; infinities and NaN compare exactly (NaN equals nothing).
inline bool nearlyEqual (float a, float b) noexcept
{
    if (!(std::isfinite (a) && std::isfinite (b)))
        return a == b;
    const float difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace kelvra
