#pragma once

// The parameter snapshot the engine runs from: a plain value, copied whole once per block by the
// processor and once per repaint by the equaliser curve display.

namespace kelvra::dsp
{

// One equaliser channel set. Frequencies are in Hz; every other field is a knob position, 0 to 10.
struct BandSettings
{
    float lowFreq = 60.0f;
    float lowBoost = 0.0f;
    float lowAtten = 0.0f;
    float highFreq = 10000.0f;
    float highBw = 5.0f;
    float highBoost = 0.0f;
    float highAtten = 0.0f;
    float highAttSel = 10000.0f;
    float lmFreq = 500.0f;
    float lmPeak = 0.0f;
    float dipFreq = 1000.0f;
    float dip = 0.0f;
    float hmFreq = 3000.0f;
    float hmPeak = 0.0f;
    float airFreq = 20000.0f;
    float air = 0.0f;
};

struct Settings
{
    BandSettings bandsA; // both channels in STEREO, left in L/R, mid in M/S
    BandSettings bandsB; // right in L/R, side in M/S; unused in STEREO
    bool eqIn = true;
    float drive = 3.0f;  // knob, 0 to 10
    int stage = 1;       // 0 CLEAN, 1 TUBE, 2 IRON
    int channelMode = 0; // 0 STEREO, 1 L/R, 2 M/S
    float outputDb = 0.0f;
    bool autoGain = false;
    int oversampling = 2; // factor 1, 2 or 4
    bool bypass = false;
    bool delta = false;
};

} // namespace kelvra::dsp
