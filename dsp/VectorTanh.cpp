/*
 * Compiles the tanh kernel once for each vector target, because Highway's foreach_target includes
 * this file again per target. It exports three per-target wrappers (one value, a block, the
 * target's name), and the plain functions at the end pick one at run time through dynamic
 * dispatch.
 */
#include "dsp/VectorTanh.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/VectorTanh.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "dsp/VectorTanh-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kelvra::dsp::HWY_NAMESPACE
{

float TanhOne (float x)
{
    const hn::CappedTag<float, 1> d1;
    return hn::GetLane (Tanh (d1, hn::Set (d1, x)));
}

void TanhBlock (const float* in, float* out, int count)
{
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 1> d1;
    const auto lanes = (int) hn::Lanes (d);
    int i = 0;
    // Whole vectors run first, then the rest one lane at a time with a one-lane tag, so no load or
    // store passes count. For example, 8 lanes and count 19 give two vector steps and three single
    // steps.
    for (; i + lanes <= count; i += lanes)
        hn::StoreU (Tanh (d, hn::LoadU (d, in + i)), d, out + i);
    for (; i < count; ++i)
        hn::StoreU (Tanh (d1, hn::LoadU (d1, in + i)), d1, out + i);
}

const char* TargetName()
{
    return hwy::TargetName (HWY_TARGET);
}

} // namespace kelvra::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelvra::dsp
{
HWY_EXPORT (TanhOne);
HWY_EXPORT (TanhBlock);
HWY_EXPORT (TargetName);

float vectorTanh (float x) noexcept
{
    return HWY_DYNAMIC_DISPATCH (TanhOne) (x);
}

void tanhBlock (const float* in, float* out, int count) noexcept
{
    HWY_DYNAMIC_DISPATCH (TanhBlock) (in, out, count);
}

const char* vectorTarget() noexcept
{
    return HWY_DYNAMIC_DISPATCH (TargetName)();
}
} // namespace kelvra::dsp
#endif
