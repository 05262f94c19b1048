#include "dsp/EqCascade.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/EqCascade.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <utility>

HWY_BEFORE_NAMESPACE();
namespace kelvra::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// The bands one after another, sample by sample, for a target with a single lane.
void runInOrder (const CascadeChannel& channel, int numSamples)
{
    double s1[kMaxCascadeBands], s2[kMaxCascadeBands];
    for (int k = 0; k < channel.count; ++k)
    {
        s1[k] = *channel.bands[k].s1;
        s2[k] = *channel.bands[k].s2;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        double x = channel.samples[i];
        for (int k = 0; k < channel.count; ++k)
        {
            const CascadeBand& band = channel.bands[k];
            const double y = band.b0 * x + s1[k];
            s1[k] = band.b1 * x - band.a1 * y + s2[k];
            s2[k] = band.b2 * x - band.a2 * y;
            x = y;
        }
        channel.samples[i] = (float) x;
    }
    for (int k = 0; k < channel.count; ++k)
    {
        *channel.bands[k].s1 = s1[k];
        *channel.bands[k].s2 = s2[k];
    }
}

/* The wavefront. Lanes go in pairs, one lane per channel, each pair a slot; kGroups registers of
   P = Lanes / 2 slots hold kGroups * P band places, place b = g + p * kGroups in slot p of group g.
   At step t, place b runs sample t - b of each channel: its input is what place b - 1 made one
   step earlier, so group g reads group g - 1's last outputs as they are, and group 0 reads the
   last group's moved up one slot, with the new samples in slot 0. Each channel's bands fill the
   places from 0; a place past them passes its input through untouched. The last place gives the
   output, kGroups * P - 1 steps after the input. */
template <int kGroups>
void runWavefront (const CascadeChannel* channels, int numChannels, float* left, float* right, int numSamples,
                   CascadeLanes* kept, const CascadeLanes::Key& key)
{
    const D d;
    const auto lanes = (int) hn::Lanes (d);
    const int slots = lanes / 2;
    const int places = kGroups * slots;

    V b0[kGroups], b1[kGroups], b2[kGroups], a1[kGroups], a2[kGroups], s1[kGroups], s2[kGroups];
    V place[kGroups], out[kGroups];
    M band[kGroups];
    {
        // The lanes come from what the caller kept of the last run when it was of the same bands,
        // with the same states, on the same target: built lane by lane, they would have to wait
        // for the writes to retire before the first step. A run that builds them keeps them.
        static_assert (hn::MaxLanes (d) <= CascadeLanes::kMaxLanes, "lanes kept");
        HWY_ALIGN double local[kGroups][8][CascadeLanes::kMaxLanes];
        double (*lanesOf)[8][CascadeLanes::kMaxLanes] = kept != nullptr ? kept->lanes : local;
        // Without channels the run is on the kept lanes, which RunKept has matched to its key.
        const bool reuse = channels == nullptr;
        for (int g = 0; g < kGroups; ++g)
        {
            auto& c = lanesOf[g];
            if (!reuse)
                for (int l = 0; l < lanes; ++l)
                {
                    const int ch = l % 2, b = g + (l / 2) * kGroups;
                    const bool real = ch < numChannels && b < channels[ch].count;
                    const CascadeBand* k = real ? &channels[ch].bands[b] : nullptr;
                    if (kept != nullptr)
                    {
                        kept->states[g][0][l] = real ? k->s1 : nullptr;
                        kept->states[g][1][l] = real ? k->s2 : nullptr;
                    }
                    c[0][l] = real ? k->b0 : 1.0;
                    c[1][l] = real ? k->b1 : 0.0;
                    c[2][l] = real ? k->b2 : 0.0;
                    c[3][l] = real ? k->a1 : 0.0;
                    c[4][l] = real ? k->a2 : 0.0;
                    c[5][l] = real ? *k->s1 : 0.0;
                    c[6][l] = real ? *k->s2 : 0.0;
                    c[7][l] = real ? 1.0 : 0.0;
                }
            b0[g] = hn::Load (d, c[0]);
            b1[g] = hn::Load (d, c[1]);
            b2[g] = hn::Load (d, c[2]);
            a1[g] = hn::Load (d, c[3]);
            a2[g] = hn::Load (d, c[4]);
            s1[g] = hn::Load (d, c[5]);
            s2[g] = hn::Load (d, c[6]);
            band[g] = hn::Gt (hn::Load (d, c[7]), hn::Zero (d));
            out[g] = hn::Zero (d);
        }
        if (kept != nullptr)
        {
            kept->key = key;
            kept->width = lanes;
            kept->groups = kGroups;
        }
        // Lane numbers from registers: written lane by lane and read back as a vector, they would
        // wait for the writes to retire.
        const V slot = hn::Floor (hn::Mul (hn::Iota (d, 0.0), hn::Set (d, 0.5)));
        for (int g = 0; g < kGroups; ++g)
            place[g] = hn::Add (hn::Set (d, (double) g), hn::Mul (slot, hn::Set (d, (double) kGroups)));
    }
    const hn::RebindToSigned<D> di;
    const auto laneIndex = hn::Iota (di, 0);
    const auto moveUp = hn::IndicesFromVec (
        d, hn::And (hn::Add (laneIndex, hn::Set (di, (int64_t) (lanes - 2))), hn::Set (di, (int64_t) (lanes - 1))));
    const M firstSlot = hn::FirstN (d, 2);
    const auto one = hn::Set (di, (int64_t) 1);
    const M rightLane = hn::RebindMask (d, hn::Eq (hn::And (laneIndex, one), one));

    HWY_ALIGN double last[hn::MaxLanes (d)];

    // Step t: the samples t enter; masked (for the first and last places - 1 steps, where some
    // places have no sample) keeps the states of the places whose sample t - b is outside the run.
    const auto step = [&] (int t, bool masked)
    {
        // The new samples go in by register: two scalar stores read back as one vector would wait
        // for the stores to retire, and with them for every step before.
        const V fresh = hn::IfThenElse (rightLane, hn::Set (d, right != nullptr && t < numSamples ? right[t] : 0.0f),
                                        hn::Set (d, t < numSamples ? left[t] : 0.0f));
        const V first = hn::IfThenElse (firstSlot, fresh, hn::TableLookupLanes (out[kGroups - 1], moveUp));
        for (int g = kGroups - 1; g >= 0; --g)
        {
            const V x = g > 0 ? out[g - 1] : first;
            const V y = hn::Add (hn::Mul (b0[g], x), s1[g]);
            const V nextS1 = hn::Add (hn::Sub (hn::Mul (b1[g], x), hn::Mul (a1[g], y)), s2[g]);
            const V nextS2 = hn::Sub (hn::Mul (b2[g], x), hn::Mul (a2[g], y));
            if (masked)
            {
                // Place b has a sample at step t when 0 <= t - b < numSamples.
                const M live = hn::And (hn::Le (place[g], hn::Set (d, (double) t)),
                                        hn::Gt (place[g], hn::Set (d, (double) (t - numSamples))));
                s1[g] = hn::IfThenElse (live, nextS1, s1[g]);
                s2[g] = hn::IfThenElse (live, nextS2, s2[g]);
            }
            else
            {
                s1[g] = nextS1;
                s2[g] = nextS2;
            }
            out[g] = hn::IfThenElse (band[g], y, x);
        }
        const int done = t - (places - 1);
        if (done >= 0 && done < numSamples)
        {
            hn::Store (out[kGroups - 1], d, last);
            left[done] = (float) last[lanes - 2];
            if (right != nullptr)
                right[done] = (float) last[lanes - 1];
        }
    };

    const int lag = places - 1;
    int t = 0;
    for (const int head = std::min (lag, numSamples); t < head; ++t)
        step (t, true);
    for (; t < numSamples; ++t)
        step (t, false);
    for (; t < numSamples + lag; ++t)
        step (t, true);

    // The states go back to the bands, and stay in the lanes for the next run.
    HWY_ALIGN double keptStates[kGroups][2][CascadeLanes::kMaxLanes];
    for (int g = 0; g < kGroups; ++g)
    {
        double* z1 = kept != nullptr ? kept->lanes[g][5] : keptStates[g][0];
        double* z2 = kept != nullptr ? kept->lanes[g][6] : keptStates[g][1];
        hn::Store (s1[g], d, z1);
        hn::Store (s2[g], d, z2);
        for (int l = 0; l < lanes; ++l)
            if (kept != nullptr)
            {
                if (double* state = kept->states[g][0][l])
                    *state = z1[l];
                if (double* state = kept->states[g][1][l])
                    *state = z2[l];
            }
            else if (const int ch = l % 2, b = g + (l / 2) * kGroups; ch < numChannels && b < channels[ch].count)
            {
                *channels[ch].bands[b].s1 = z1[l];
                *channels[ch].bands[b].s2 = z2[l];
            }
    }
}

template <int... kGroups>
void runGroups (int groups, const CascadeChannel* channels, int numChannels, float* left, float* right, int numSamples,
                CascadeLanes* kept, const CascadeLanes::Key& key, std::integer_sequence<int, kGroups...>)
{
    // Only as many groups as the channel with the most bands needs.
    ((groups == kGroups + 1 ? runWavefront<kGroups + 1> (channels, numChannels, left, right, numSamples, kept, key)
                            : void()),
     ...);
}

void RunCascades (const CascadeChannel* channels, int numChannels, int numSamples, CascadeLanes* kept,
                  const CascadeLanes::Key& key)
{
    const auto lanes = (int) hn::Lanes (D());
    if (lanes < 2)
    {
        for (int c = 0; c < numChannels; ++c)
            runInOrder (channels[c], numSamples);
        return;
    }
    int most = 0;
    for (int c = 0; c < numChannels; ++c)
        most = std::max (most, channels[c].count);
    const int slots = lanes / 2;
    runGroups (std::clamp ((most + slots - 1) / slots, 1, kMaxCascadeBands), channels, numChannels, channels[0].samples,
               numChannels > 1 ? channels[1].samples : nullptr, numSamples, kept, key,
               std::make_integer_sequence<int, kMaxCascadeBands>());
}

bool RunKept (CascadeLanes* kept, const CascadeLanes::Key& key, float* left, float* right, int numSamples)
{
    if (!key.valid || !(kept->key == key) || kept->width != (int) hn::Lanes (D()) || kept->width < 2)
        return false;
    runGroups (kept->groups, nullptr, 2, left, right, numSamples, kept, key,
               std::make_integer_sequence<int, kMaxCascadeBands>());
    return true;
}

} // namespace kelvra::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelvra::dsp
{
HWY_EXPORT (RunCascades);
HWY_EXPORT (RunKept);

bool runKeptCascades (CascadeLanes& kept, const CascadeLanes::Key& key, float* left, float* right,
                      int numSamples) noexcept
{
    return numSamples > 0 && HWY_DYNAMIC_DISPATCH (RunKept) (&kept, key, left, right, numSamples);
}

void runCascades (const CascadeChannel* channels, int numChannels, int numSamples, CascadeLanes* kept,
                  const CascadeLanes::Key& key) noexcept
{
    // A channel without bands is left as it is; the other runs alone.
    const CascadeChannel* working[2] {};
    int count = 0;
    for (int c = 0; c < numChannels && c < 2; ++c)
        if (channels[c].count > 0)
            working[count++] = channels + c;
    if (numSamples <= 0 || count == 0)
        return;
    if (count == 1)
    {
        HWY_DYNAMIC_DISPATCH (RunCascades) (working[0], 1, numSamples, nullptr, {});
        return;
    }
    const CascadeChannel both[2] { *working[0], *working[1] };
    // What is kept belongs to the two channels in the caller's order.
    HWY_DYNAMIC_DISPATCH (RunCascades) (both, 2, numSamples, kept, key);
}
} // namespace kelvra::dsp
#endif
