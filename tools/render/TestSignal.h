#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ostrel::render
{
constexpr double kTestSignalRate = 48000.0; // Hz
constexpr double kTestSignalSeconds = 6.0;

// Three bars of music-like stereo material at 120 bpm: a kick on every beat, a bass line in
// eighths, a sustained chord pad spread wide and a hi-hat pattern of noise bursts leaning right,
// peaking at -6 dBFS so that boosts have headroom. The same samples on every run.
juce::AudioBuffer<float> makeTestSignal (double sampleRate = kTestSignalRate);
} // namespace ostrel::render
