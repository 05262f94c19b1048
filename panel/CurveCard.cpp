/*
 * Draws the curve card: the response of each band set on a logarithmic axis from 20 Hz to 20 kHz,
 * clamped to the card's decibel range. updateCurves snapshots the processor's settings and, only
 * when a band value of either set or the channel mode differs from the last snapshot, recomputes
 * both curves and increments curveGeneration. takeChangedArea watches that counter to repaint the
 * card, and drawCurveCard strokes the stored curves, set A over set B, with set B's curve left out
 * in mode 0.
 */
#include "panel/OstrelPanel.h"

#include "dsp/OstrelEngine.h"
#include "processor/OstrelProcessor.h"
#include "style/Palette.h"
#include "style/Typefaces.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace kelvra::ui
{
namespace
{
// updateCurves copies each BandSettings into a float array with memcpy, which needs exactly
// kBandValues floats and no padding.
static_assert (sizeof (OstrelEngine::BandSettings) == OstrelPanel::kBandValues * sizeof (float),
               "the band set is read as sixteen floats");

// The curves are the band filters' own response, designed exactly as the engine designs them, at
// a rate high enough that the top octave is not bent by the bilinear transform.
constexpr double kCurveRate = 192000.0;

// Card geometry in panel units: kZeroY is the 0 dB line, and plotY puts ±kRangeDb 25 units above
// or below it, so the plot spans 16 to 66.
constexpr float kPlotLeft = 604.0f;
constexpr float kPlotWidth = 310.0f;
constexpr float kPlotTop = 16.0f;
constexpr float kPlotHeight = 50.0f;
constexpr float kZeroY = 41.0f;
constexpr float kRangeDb = 18.0f;

// Equal frequency ratios per step: point 0 is 20 Hz, the last point 20 kHz, and the middle point
// 20 × √1000 ≈ 632 Hz.
double pointFrequency (int i)
{
    return 20.0 * std::pow (1000.0, (double) i / (double) (OstrelPanel::kCurvePoints - 1));
}

// The inverse of that spacing: 20 Hz maps to kPlotLeft, 20 kHz to kPlotLeft + 310, and 1 kHz to
// about 604 + 310 × 0.566 ≈ 779.5.
float plotX (double frequency)
{
    return kPlotLeft + (float) (kPlotWidth * std::log (frequency / 20.0) / std::log (1000.0));
}

float plotY (float db)
{
    // Gains beyond the range are pinned to the edge; +9 dB gives 41 - 0.5 × 25 = 28.5.
    return kZeroY - juce::jlimit (-1.0f, 1.0f, db / kRangeDb) * 25.0f;
}

// Builds a fresh section at kCurveRate, clears it and sets the band targets, then evaluates each
// active band's biquad coefficients; inactive bands add 0 dB.
void computeCurve (const OstrelEngine::BandSettings& bands, std::array<float, OstrelPanel::kCurvePoints>& curve)
{
    OstrelEngine::EqSection section;
    section.prepare (kCurveRate);
    section.resetBands();
    section.setTargets (bands);

    for (int i = 0; i < OstrelPanel::kCurvePoints; ++i)
    {
        // Angular frequency in radians per sample, at which z⁻¹ and z⁻² are evaluated on the unit
        // circle.
        const double w = 2.0 * juce::MathConstants<double>::pi * pointFrequency (i) / kCurveRate;
        const auto z1 = std::polar (1.0, -w);
        const auto z2 = std::polar (1.0, -2.0 * w);
        double sum = 0.0;
        for (const auto& band : section.bands)
        {
            if (!band.active)
                continue;
            const auto n = band.b0 + band.b1 * z1 + band.b2 * z2;
            const auto d = 1.0 + band.a1 * z1 + band.a2 * z2;
            // The power ratio |N|²/|D|² in dB is the band's gain, and adding the bands' dB values
            // equals multiplying the gains of the cascade.
            sum += 10.0 * std::log10 (std::norm (n) / std::norm (d));
        }
        curve[(size_t) i] = (float) sum;
    }
}

juce::Path curvePath (const std::array<float, OstrelPanel::kCurvePoints>& curve)
{
    juce::Path path;
    for (int i = 0; i < OstrelPanel::kCurvePoints; ++i)
    {
        const juce::Point<float> p { plotX (pointFrequency (i)), plotY (curve[(size_t) i]) };
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}
} // namespace

// Returns true only when the curves were recomputed.
bool OstrelPanel::updateCurves()
{
    const auto settings = processor.readSettings();
    std::array<float, 2 * kBandValues> inputs;
    // Both sets are flattened into one array, so a change in either shows up in the same
    // comparison.
    std::memcpy (inputs.data(), &settings.bandsA, sizeof (settings.bandsA));
    std::memcpy (inputs.data() + kBandValues, &settings.bandsB, sizeof (settings.bandsB));

    const int mode = channelMode();
    // Compared value by value, so that a NaN always counts as a change.
    bool same = mode == curveChannelMode;
    for (size_t i = 0; same && i < inputs.size(); ++i)
        same = inputs[i] == curveInputs[i];
    if (same)
        return false;

    curveInputs = inputs;
    curveChannelMode = mode;
    // The new generation tells takeChangedArea that the card must be repainted.
    ++curveGeneration;
    computeCurve (settings.bandsA, curveA);
    computeCurve (settings.bandsB, curveB);
    return true;
}

// Every position is a fixed panel coordinate inside curveCardArea: grid lines at 100 Hz, 1 kHz and
// 10 kHz, level lines at ±6 and ±12 dB, and a brighter 0 dB line.
void OstrelPanel::drawCurveCard (juce::Graphics& g) const
{
    const auto card = curveCardArea.toFloat();
    g.setColour (juce::Colour (0xff0d0b0a));
    g.fillRoundedRectangle (card, 5.0f);
    g.setColour (juce::Colour (0x33ffffff));
    g.drawRoundedRectangle (card.reduced (0.5f), 5.0f, 1.0f);

    g.setFont (vesk::uiFont (1, 9.0f, 0.04f));
    const std::pair<double, const char*> frequencyLines[] { { 100.0, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" } };
    for (const auto& [frequency, label] : frequencyLines)
    {
        const auto x = plotX (frequency);
        g.setColour (juce::Colour (0x18ffffff));
        g.fillRect (juce::Rectangle<int> (juce::roundToInt (x), (int) kPlotTop, 1, (int) kPlotHeight));
        g.setColour (juce::Colour (0x66ffffff));
        g.drawText (label, juce::Rectangle<float> (x + 2.0f, 56.0f, 24.0f, 10.0f), juce::Justification::centredLeft,
                    true);
    }

    g.setColour (juce::Colour (0x10ffffff));
    for (const float db : { -12.0f, -6.0f, 6.0f, 12.0f })
        g.fillRect (juce::Rectangle<int> ((int) kPlotLeft, juce::roundToInt (plotY (db)), (int) kPlotWidth, 1));
    g.setColour (juce::Colour (0x30ffffff));
    g.fillRect (juce::Rectangle<int> ((int) kPlotLeft, (int) kZeroY, (int) kPlotWidth, 1));

    const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto second = vesk::palette::cream.withAlpha ((juce::uint8) 0xd9);
    // Uses the mode the curves were computed for, so the card and its letters match the stored
    // curves.
    const bool dual = curveChannelMode > 0;
    // Set B is stroked first so set A lies over it where they meet; each letter takes the colour
    // of its curve.
    if (dual)
    {
        g.setColour (second);
        g.strokePath (curvePath (curveB), stroke);
    }
    g.setColour (vesk::palette::amber);
    g.strokePath (curvePath (curveA), stroke);

    if (dual)
    {
        g.setColour (vesk::palette::amber);
        g.drawText (sideLetter (false), juce::Rectangle<float> (888.0f, 16.0f, 12.0f, 10.0f),
                    juce::Justification::centred, true);
        g.setColour (second);
        g.drawText (sideLetter (true), juce::Rectangle<float> (902.0f, 16.0f, 12.0f, 10.0f),
                    juce::Justification::centred, true);
    }

    g.setColour (juce::Colour (0x66ffffff));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + "18 dB",
                juce::Rectangle<float> (606.0f, 16.0f, 60.0f, 10.0f), juce::Justification::centredLeft, true);
}
} // namespace kelvra::ui
