#include "tools/render/TestSignal.h"

#include <array>
#include <cmath>

namespace ostrel::render
{
namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
constexpr double kBeatSeconds = 0.5; // 120 bpm
constexpr int kBeatsPerBar = 4;
constexpr float kPeak = 0.5f; // -6 dBFS

// Chord roots of the three bars (A, F, G) as MIDI notes in the bass octave; the pad plays minor,
// major, major triads on them two octaves up.
constexpr std::array<int, 3> kBarRoots { 33, 29, 31 };
constexpr std::array<std::array<int, 3>, 3> kPadIntervals { { { 0, 3, 7 }, { 0, 4, 7 }, { 0, 4, 7 } } };
constexpr int kPadOctaveUp = 24;

double noteHz (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

int barAt (double seconds)
{
    const auto bar = (int) (seconds / (kBeatSeconds * kBeatsPerBar));
    return juce::jmin (bar, (int) kBarRoots.size() - 1);
}

void addKick (juce::AudioBuffer<float>& out, double rate)
{
    constexpr double kBodyHz = 50.0, kPitchDropHz = 100.0; // the pitch falls from 150 Hz to 50 Hz
    constexpr double kPitchFall = 0.03, kDecay = 0.25;     // seconds
    constexpr float kLevel = 0.8f;

    double phase = 0.0;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const double t = std::fmod (i / rate, kBeatSeconds);
        if (t < 1.0 / rate)
            phase = 0.0;
        phase += kTwoPi * (kBodyHz + kPitchDropHz * std::exp (-t / kPitchFall)) / rate;
        const auto v = kLevel * (float) (std::sin (phase) * std::exp (-t / kDecay));
        out.addSample (0, i, v);
        out.addSample (1, i, v);
    }
}

void addBass (juce::AudioBuffer<float>& out, double rate)
{
    constexpr double kNoteSeconds = kBeatSeconds / 2.0;
    constexpr int kHarmonics = 8;                    // a soft sawtooth
    constexpr double kAttack = 0.005, kDecay = 0.12; // seconds
    constexpr float kLevel = 0.3f;
    // Root, root, octave, fifth over each beat pair: a line that moves.
    constexpr std::array<int, 4> kPattern { 0, 0, 12, 7 };

    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const double seconds = i / rate;
        const auto noteIndex = (int) (seconds / kNoteSeconds);
        const double t = seconds - noteIndex * kNoteSeconds;
        const double hz = noteHz (kBarRoots[(size_t) barAt (seconds)] + kPattern[(size_t) noteIndex % kPattern.size()]);

        double v = 0.0;
        for (int k = 1; k <= kHarmonics; ++k)
            v += std::sin (kTwoPi * k * hz * t) / k;
        const double envelope = juce::jmin (1.0, t / kAttack) * std::exp (-t / kDecay);
        const auto sample = kLevel * (float) (v * envelope);
        out.addSample (0, i, sample);
        out.addSample (1, i, sample);
    }
}

void addPad (juce::AudioBuffer<float>& out, double rate)
{
    constexpr double kDetune = 0.003; // each side this fraction off pitch, for width
    constexpr double kAttack = 0.3;   // seconds, from each bar's start
    constexpr double kRelease = 0.05; // seconds, before each bar's end: no click at the change
    constexpr double kBarSeconds = kBeatSeconds * kBeatsPerBar;
    constexpr float kLevel = 0.06f; // per voice

    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const double seconds = i / rate;
        const int bar = barAt (seconds);
        const double t = seconds - bar * kBarSeconds;
        const double envelope = juce::jmin (1.0, t / kAttack, (kBarSeconds - t) / kRelease);

        for (int channel = 0; channel < 2; ++channel)
        {
            const double detune = channel == 0 ? 1.0 - kDetune : 1.0 + kDetune;
            double v = 0.0;
            for (const int interval : kPadIntervals[(size_t) bar])
            {
                const double hz = noteHz (kBarRoots[(size_t) bar] + kPadOctaveUp + interval) * detune;
                v += std::sin (kTwoPi * hz * seconds) + 0.3 * std::sin (kTwoPi * 2.0 * hz * seconds);
            }
            out.addSample (channel, i, kLevel * (float) (v * envelope));
        }
    }
}

void addHiHat (juce::AudioBuffer<float>& out, double rate)
{
    constexpr double kStepSeconds = kBeatSeconds / 4.0; // sixteenths
    constexpr double kClosedDecay = 0.025, kOpenDecay = 0.08;
    constexpr float kLevel = 0.25f, kAccent = 1.0f, kGhost = 0.5f;
    constexpr float kLeft = 0.45f, kRight = 0.9f;
    constexpr int kSeed = 20250101;

    juce::Random random (kSeed);
    float previous = 0.0f;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const double seconds = i / rate;
        const auto step = (int) (seconds / kStepSeconds);
        const double t = seconds - step * kStepSeconds;
        // An open hat on every off-beat eighth, accents on the beats.
        const bool open = step % 4 == 2;
        const float gain = step % 4 == 0 ? kAccent : (open ? kAccent : kGhost);
        const double decay = open ? kOpenDecay : kClosedDecay;

        // Differenced white noise: the energy sits high, as a cymbal's does.
        const float white = 2.0f * random.nextFloat() - 1.0f;
        const float bright = 0.5f * (white - previous);
        previous = white;

        const auto v = kLevel * gain * bright * (float) std::exp (-t / decay);
        out.addSample (0, i, kLeft * v);
        out.addSample (1, i, kRight * v);
    }
}
} // namespace

juce::AudioBuffer<float> makeTestSignal (double sampleRate)
{
    juce::AudioBuffer<float> signal (2, (int) std::lround (kTestSignalSeconds * sampleRate));
    signal.clear();
    addKick (signal, sampleRate);
    addBass (signal, sampleRate);
    addPad (signal, sampleRate);
    addHiHat (signal, sampleRate);

    const float peak = signal.getMagnitude (0, signal.getNumSamples());
    if (peak > 0.0f)
        signal.applyGain (kPeak / peak);
    return signal;
}
} // namespace ostrel::render
