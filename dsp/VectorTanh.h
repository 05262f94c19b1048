#pragma once

namespace kelvra::dsp
{

// Hyperbolic tangent in single precision by our own vector routine (dsp/VectorTanh-inl.h), run on
// the widest instruction set the processor has. Every instruction set gives the same bits, so the
// saturation sounds the same on every machine. Within a few ulps of the exact value over the whole
// range; odd bit for bit; 0 at 0; exactly +-1 from |x| of about 9.011 on; NaN gives NaN.
// Audio thread: allocates nothing.

// The vector routine on one lane: the very bits a block lane gives for the same input.
float vectorTanh (float x) noexcept;

// out[i] = tanh(in[i]) for count samples; out may be in.
void tanhBlock (const float* in, float* out, int count) noexcept;

// Name of the instruction set the run-time dispatch chooses now ("AVX2", "SSE4", "SCALAR" ...), so
// that tests can see which one they ran.
const char* vectorTarget() noexcept;

} // namespace kelvra::dsp
