// The tanh kernel for one vector target, included once per target by every translation unit that
// runs it through Highway's foreach_target (VectorTanh.cpp, DriveStage.cpp). No include guard of
// the usual kind: Highway's target toggle lets it in once for each target.
//
// Every lane and every target runs the same sequence of IEEE single-precision operations: only
// additions, subtractions, multiplications, one division, comparisons, selects and bit operations,
// never a fused multiply-add and never an approximate reciprocal, each of which rounds exactly
// alike on every instruction set. So the result does not depend on the processor.

#if defined(KELVRA_DSP_VECTOR_TANH_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KELVRA_DSP_VECTOR_TANH_INL_H_
#undef KELVRA_DSP_VECTOR_TANH_INL_H_
#else
#define KELVRA_DSP_VECTOR_TANH_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kelvra::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

namespace tanh_detail
{
// Below this magnitude the odd polynomial is used, above it the exponential form.
constexpr float kPolynomialLimit = 0.625f;
// 2|x| is held to this before the exponential (so it cannot overflow). tanh(10) is 1 in single
// precision, and the exponential form gives exactly 1 from about 9.011 upwards, as correct rounding
// does.
constexpr float kTwiceLimit = 20.0f;

// tanh(x) = x + x^3 P(x^2) on [0, 0.625]: minimax coefficients of the classic single-precision
// Cephes construction, highest power first.
constexpr float kTanhP4 = -5.70498872745e-3f;
constexpr float kTanhP3 = 2.06390887954e-2f;
constexpr float kTanhP2 = -5.37397155531e-2f;
constexpr float kTanhP1 = 1.33314422036e-1f;
constexpr float kTanhP0 = -3.33332819422e-1f;

constexpr float kLog2e = 1.44269504088896341f;
// ln 2 in two parts: the high part has so few bits that n * kLn2High is exact for every n used here.
constexpr float kLn2High = 0.693359375f;
constexpr float kLn2Low = -2.12194440e-4f;
// Adding 1.5 * 2^23 rounds a float of magnitude below 2^22 to the nearest integer and leaves that
// integer in the low mantissa bits of the sum.
constexpr float kRoundingShift = 12582912.0f;
constexpr uint32_t kExponentBias = 127;
constexpr int kMantissaBits = 23;

// exp(r) = 1 + r + r^2 Q(r) on [-ln2/2, ln2/2], highest power first (Cephes-style minimax).
constexpr float kExpQ5 = 1.9875691500e-4f;
constexpr float kExpQ4 = 1.3981999507e-3f;
constexpr float kExpQ3 = 8.3334519073e-3f;
constexpr float kExpQ2 = 4.1665795894e-2f;
constexpr float kExpQ1 = 1.6666665459e-1f;
constexpr float kExpQ0 = 5.0000001201e-1f;

// exp(t) for 0 <= t <= kTwiceLimit: t = n ln2 + r, exp(t) = 2^n exp(r), the power of two built in
// the exponent field. NaN stays NaN.
template <class D>
HWY_INLINE hn::Vec<D> ExpOfBounded (D d, hn::Vec<D> t)
{
    const hn::RebindToUnsigned<D> du;
    const auto shifted = hn::Add (hn::Mul (t, hn::Set (d, kLog2e)), hn::Set (d, kRoundingShift));
    const auto n = hn::Sub (shifted, hn::Set (d, kRoundingShift));
    const auto r = hn::Sub (hn::Sub (t, hn::Mul (n, hn::Set (d, kLn2High))), hn::Mul (n, hn::Set (d, kLn2Low)));

    auto q = hn::Set (d, kExpQ5);
    q = hn::Add (hn::Mul (q, r), hn::Set (d, kExpQ4));
    q = hn::Add (hn::Mul (q, r), hn::Set (d, kExpQ3));
    q = hn::Add (hn::Mul (q, r), hn::Set (d, kExpQ2));
    q = hn::Add (hn::Mul (q, r), hn::Set (d, kExpQ1));
    q = hn::Add (hn::Mul (q, r), hn::Set (d, kExpQ0));
    const auto expR = hn::Add (hn::Add (hn::Mul (q, hn::Mul (r, r)), r), hn::Set (d, 1.0f));

    // The low bits of the shifted sum are n plus a multiple of 2^9 (its exponent and the 1.5), which
    // the shift into the exponent field pushes out: what remains is the biased exponent of 2^n.
    const auto powerBits =
        hn::ShiftLeft<kMantissaBits> (hn::Add (hn::BitCast (du, shifted), hn::Set (du, kExponentBias)));
    return hn::Mul (expR, hn::BitCast (d, powerBits));
}
} // namespace tanh_detail

// tanh in every lane of x: odd (the magnitude is computed and the sign copied back, so
// tanh(-x) = -tanh(x) bit for bit and tanh(-0) = -0), exactly +-1 from |x| of about 9.011 on,
// including the infinities, NaN in gives NaN out.
template <class D>
HWY_INLINE hn::Vec<D> Tanh (D d, hn::Vec<D> x)
{
    using namespace tanh_detail;
    const auto one = hn::Set (d, 1.0f);
    const auto a = hn::Abs (x);

    const auto z = hn::Mul (a, a);
    auto p = hn::Set (d, kTanhP4);
    p = hn::Add (hn::Mul (p, z), hn::Set (d, kTanhP3));
    p = hn::Add (hn::Mul (p, z), hn::Set (d, kTanhP2));
    p = hn::Add (hn::Mul (p, z), hn::Set (d, kTanhP1));
    p = hn::Add (hn::Mul (p, z), hn::Set (d, kTanhP0));
    const auto near = hn::Add (hn::Mul (hn::Mul (p, z), a), a);

    // 1 - 2 / (exp(2|x|) + 1). A comparison, not Min, bounds the argument: Min treats NaN
    // differently from one instruction set to the next, while a NaN fails the comparison on all
    // of them and so passes through.
    const auto twice = hn::Add (a, a);
    const auto limit = hn::Set (d, kTwiceLimit);
    const auto bounded = hn::IfThenElse (hn::Gt (twice, limit), limit, twice);
    const auto e = ExpOfBounded (d, bounded);
    const auto far = hn::Sub (one, hn::Div (hn::Set (d, 2.0f), hn::Add (e, one)));

    const auto magnitude = hn::IfThenElse (hn::Lt (a, hn::Set (d, kPolynomialLimit)), near, far);
    return hn::CopySignToAbs (magnitude, x);
}

} // namespace kelvra::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // KELVRA_DSP_VECTOR_TANH_INL_H_
