// The equaliser curve card: its curves against the engine's own equaliser section run on an
// impulse, when it recomputes them, what it draws for each channel mode and at the edges of its
// range, and the clicks that close it.

#include "dsp/OstrelEngine.h"
#include "tests/panel/PanelFixture.h"

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace
{
using kelvra::ui::OstrelPanel;

namespace Constants
{
constexpr double kCurveRate = 192000.0; // Hz, the rate the card evaluates the bands at
constexpr int kPoints = OstrelPanel::kCurvePoints;
// 2^17 samples (0.68 s at 192 kHz): long enough for the slowest band to ring down below -180 dB
// over the last eighth, so the truncated sum is the filter's whole response.
constexpr int kImpulseLength = 1 << 17;
constexpr float kSilentTail = 1.0e-9f;
// The card evaluates the coefficients in double and stores floats; the engine rounds each band's
// output to float on the way through the cascade. Together that leaves the two within about
// 2e-6 dB of each other here. 0.001 dB keeps a wide margin over that and is still far below any
// real fault: a plot frequency one point off (4.4 % in frequency) alone moves the response by
// tenths of a dB wherever it slopes, and a wrong rate, a wrong set or a sign error in a feedback
// coefficient by more.
constexpr double kToleranceDb = 0.001;

// Card geometry in design units, as painted at 1x.
constexpr float kPlotLeft = 604.0f;
constexpr float kPlotWidth = 310.0f;
constexpr int kPlotRight = 914;
constexpr int kCardTop = 9;
constexpr int kTopEdgeRow = 16;    // +18 dB and above
constexpr int kZeroRow = 41;       // 0 dB
constexpr int kFirstCurveRow = 27; // between the scale and side letters above...
constexpr int kLastCurveRow = 55;  // ...and the frequency labels below
constexpr int kImageHeight = 80;   // the card ends at y 73
} // namespace Constants

double pointFrequency (int i)
{
    return 20.0 * std::pow (1000.0, (double) i / (double) (Constants::kPoints - 1));
}

int plotColumn (double frequency)
{
    return juce::roundToInt (Constants::kPlotLeft +
                             Constants::kPlotWidth * (float) (std::log (frequency / 20.0) / std::log (1000.0)));
}

// The magnitude response of the engine's equaliser section at the plot frequencies, in dB:
// the section runs on a unit impulse at the card's rate, and the response is the transform of
// what comes out, taken at exactly those frequencies.
std::vector<double> measuredResponseDb (const OstrelEngine::BandSettings& bands)
{
    OstrelEngine::EqSection section;
    section.prepare (Constants::kCurveRate);
    section.resetBands();
    section.setTargets (bands);

    std::vector<float> h ((size_t) Constants::kImpulseLength, 0.0f);
    h[0] = 1.0f;
    float* channels[] = { h.data() };
    section.process (channels, 1, (int) h.size(), { true, false });

    float tail = 0.0f;
    for (size_t n = h.size() - h.size() / 8; n < h.size(); ++n)
        tail = std::max (tail, std::abs (h[n]));
    EXPECT_LT (tail, Constants::kSilentTail) << "the impulse response is still ringing at the end of the window";

    std::vector<double> response;
    for (int i = 0; i < Constants::kPoints; ++i)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * pointFrequency (i) / Constants::kCurveRate;
        const auto step = std::polar (1.0, -w);
        std::complex<double> phasor { 1.0, 0.0 };
        std::complex<double> sum {};
        for (const float sample : h)
        {
            sum += (double) sample * phasor;
            phasor *= step;
        }
        response.push_back (20.0 * std::log10 (std::abs (sum)));
    }
    return response;
}

// Painted pixels told apart by colour over the dark card: the first curve is amber (strong red,
// little blue), the second cream (light and nearly grey); the grid and labels are dim greys.
bool isAmber (juce::Colour c)
{
    return c.getRed() > 120 && c.getRed() - c.getBlue() > 80;
}

bool isCream (juce::Colour c)
{
    return c.getBlue() > 120 && c.getRed() - c.getBlue() < 40;
}

template <typename Predicate>
std::vector<int> rowsWhere (const juce::Image& image, int x, int fromRow, int toRow, Predicate predicate)
{
    std::vector<int> rows;
    for (int y = fromRow; y <= toRow; ++y)
        if (predicate (image.getPixelAt (x, y)))
            rows.push_back (y);
    return rows;
}

template <typename Predicate>
int countInCurveRows (const juce::Image& image, Predicate predicate)
{
    int count = 0;
    for (int x = (int) Constants::kPlotLeft; x <= Constants::kPlotRight; ++x)
        count += (int) rowsWhere (image, x, Constants::kFirstCurveRow, Constants::kLastCurveRow, predicate).size();
    return count;
}

struct BandValue
{
    const char* id;
    float raw; // knob position, or the index into the band's frequency table
};

// Every band doing something, at frequencies other than the defaults.
const std::vector<BandValue> kSetA {
    { "lowFreq", 1 },   { "lowBoost", 6 },   { "lowAtten", 4 }, { "highFreq", 3 }, { "highBw", 3 },  { "highBoost", 7 },
    { "highAtten", 2 }, { "highAttSel", 0 }, { "lmFreq", 1 },   { "lmPeak", 5 },   { "dipFreq", 6 }, { "dip", 4 },
    { "hmFreq", 3 },    { "hmPeak", 3 },     { "airFreq", 1 },  { "air", 5 },
};

// Different values throughout, with the high-mid band left flat and so inactive.
const std::vector<BandValue> kSetB {
    { "lowFreq2", 4 }, { "lowBoost2", 2 },  { "lowAtten2", 8 },  { "highFreq2", 0 },
    { "highBw2", 8 },  { "highBoost2", 3 }, { "highAtten2", 9 }, { "highAttSel2", 2 },
    { "lmFreq2", 4 },  { "lmPeak2", 9 },    { "dipFreq2", 0 },   { "dip2", 10 },
    { "hmFreq2", 0 },  { "hmPeak2", 0 },    { "airFreq2", 4 },   { "air2", 10 },
};

struct CurveCard : ostrel::test::PanelFixture
{
    void setRaw (const juce::String& id, float raw)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (raw));
    }

    void set (const std::vector<BandValue>& values)
    {
        for (const auto& v : values)
            setRaw (v.id, v.raw);
    }

    juce::Image paintCard() const
    {
        juce::Image image (juce::Image::RGB, OstrelPanel::kWidth, Constants::kImageHeight, true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        panel->drawCurveCard (g);
        return image;
    }

    void clickAt (juce::Point<int> position)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), {},
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, panel.get(),
                                      panel.get(), now, position.toFloat(), now, 1, false);
        panel->mouseDown (event);
    }
};

TEST_F (CurveCard, BothCurvesAreTheEnginesEqualiserResponseAt192kHz)
{
    set (kSetA);
    set (kSetB);
    ASSERT_TRUE (panel->updateCurves());

    const auto settings = processor.readSettings();
    const std::pair<bool, const OstrelEngine::BandSettings*> sets[] { { false, &settings.bandsA },
                                                                      { true, &settings.bandsB } };
    for (const auto& [second, bands] : sets)
    {
        const auto& curve = panel->getCurve (second);
        const auto measured = measuredResponseDb (*bands);
        double lowest = 0.0;
        double highest = 0.0;
        for (int i = 0; i < Constants::kPoints; ++i)
        {
            EXPECT_NEAR (curve[(size_t) i], measured[(size_t) i], Constants::kToleranceDb)
                << (second ? "set B" : "set A") << ", point " << i << " (" << pointFrequency (i) << " Hz)";
            lowest = std::min (lowest, measured[(size_t) i]);
            highest = std::max (highest, measured[(size_t) i]);
        }
        // The settings took: a flat pair of curves would agree with a flat section anyway.
        EXPECT_GT (highest - lowest, 10.0) << (second ? "set B" : "set A");
    }

    const auto& a = panel->getCurve (false);
    const auto& b = panel->getCurve (true);
    EXPECT_FALSE (std::equal (a.begin(), a.end(), b.begin())) << "each set has its own curve";
}

TEST_F (CurveCard, DrawsTheSecondSetOnlyInTheDualModes)
{
    // Set A flat on the zero line, set B a broad bump well above it.
    setRaw ("lmPeak2", 8.0f);

    const struct
    {
        int chan;
        const char* name;
        bool secondCurve;
    } cases[] { { 0, "STEREO", false }, { 1, "L/R", true }, { 2, "M/S", true }, { 0, "STEREO again", false } };

    for (const auto& c : cases)
    {
        setRaw ("chan", (float) c.chan);
        panel->updateCurves();
        EXPECT_EQ (panel->getCurveChannelMode(), c.chan) << c.name;

        const auto image = paintCard();
        EXPECT_GT (countInCurveRows (image, isAmber), 0) << c.name << ": the first set is always drawn";
        if (c.secondCurve)
            EXPECT_GT (countInCurveRows (image, isCream), 0) << c.name << ": the second set should be drawn";
        else
            EXPECT_EQ (countInCurveRows (image, isCream), 0) << c.name << ": only the first set should be drawn";
    }
}

TEST_F (CurveCard, FlatBandsLieOnTheZeroLine)
{
    setRaw ("chan", 1.0f); // both curves drawn
    ASSERT_TRUE (panel->updateCurves());
    for (const bool second : { false, true })
        for (int i = 0; i < Constants::kPoints; ++i)
            ASSERT_EQ (panel->getCurve (second)[(size_t) i], 0.0f) << (second ? "set B" : "set A") << ", point " << i;

    // A 1.6-unit line centred on y = 41 covers the rows just above and below that edge.
    const auto image = paintCard();
    for (int x = (int) Constants::kPlotLeft + 2; x <= Constants::kPlotRight - 2; ++x)
    {
        const auto isCurve = [] (juce::Colour c) { return isAmber (c) || isCream (c); };
        const auto rows = rowsWhere (image, x, Constants::kFirstCurveRow, Constants::kLastCurveRow, isCurve);
        ASSERT_FALSE (rows.empty()) << "x " << x;
        for (const int y : rows)
            ASSERT_TRUE (y == Constants::kZeroRow - 1 || y == Constants::kZeroRow) << "x " << x << ", y " << y;
    }
}

TEST_F (CurveCard, LevelsAboveTheRangeRunAlongTheTopEdge)
{
    // The high peak and the air shelf, both at 10 kHz and full up: over 30 dB at the top.
    set ({ { "highFreq", 4 }, { "highBoost", 10 }, { "airFreq", 2 }, { "air", 10 } });
    ASSERT_TRUE (panel->updateCurves());
    const auto& curve = panel->getCurve (false);
    const auto image = paintCard();

    constexpr float kWellAbove = 20.0f; // dB
    int columnsChecked = 0;
    for (int i = 1; i + 1 < Constants::kPoints; ++i)
    {
        if (curve[(size_t) i - 1] < kWellAbove || curve[(size_t) i] < kWellAbove || curve[(size_t) i + 1] < kWellAbove)
            continue;
        const int x = plotColumn (pointFrequency (i));
        const auto rows = rowsWhere (image, x, Constants::kCardTop, Constants::kLastCurveRow, isAmber);
        ASSERT_FALSE (rows.empty()) << "x " << x;
        for (const int y : rows)
            EXPECT_TRUE (y == Constants::kTopEdgeRow - 1 || y == Constants::kTopEdgeRow)
                << "x " << x << ", y " << y << ": a clamped level belongs on the top edge";
        ++columnsChecked;
    }
    EXPECT_GT (columnsChecked, 10) << "the boost should be clamped over a good stretch of the card";
}

TEST_F (CurveCard, RecomputesOnlyWhenABandValueOrTheModeChanges)
{
    ASSERT_TRUE (panel->updateCurves()) << "stale from construction";
    EXPECT_FALSE (panel->updateCurves()) << "nothing changed";

    setRaw ("lmPeak2", 6.0f);
    EXPECT_TRUE (panel->updateCurves()) << "a set-B change in STEREO";
    EXPECT_EQ (panel->getCurveChannelMode(), 0);
    EXPECT_GT (panel->getCurve (true)[80], 1.0f) << "set B recomputed though not drawn";
    EXPECT_FALSE (panel->updateCurves()) << "nothing changed after the set-B change";

    const auto a = panel->getCurve (false);
    const auto b = panel->getCurve (true);
    setRaw ("chan", 2.0f);
    EXPECT_TRUE (panel->updateCurves()) << "a mode change with unchanged bands";
    EXPECT_EQ (panel->getCurveChannelMode(), 2);
    EXPECT_EQ (panel->getCurve (false), a);
    EXPECT_EQ (panel->getCurve (true), b);
    EXPECT_FALSE (panel->updateCurves()) << "nothing changed after the mode change";

    // Values that change nothing about the sound still count; the frequency is an input too.
    setRaw ("dipFreq", 2.0f);
    EXPECT_TRUE (panel->updateCurves()) << "a set-A frequency change";
}

TEST_F (CurveCard, AClickInsideTheShownCardClosesIt)
{
    int closed = 0;
    panel->onCurveClosed = [&closed] { ++closed; };

    const struct
    {
        juce::Point<int> at;
        bool shown;
        bool closes;
    } cases[] {
        { { 923, 72 }, true, true },                                 // last column and row of the card
        { { 594, 9 }, true, true },                                  // first column and row
        { { 600, 20 }, true, true },   { { 924, 40 }, true, false }, // just right of the card
        { { 700, 73 }, true, false },                                // just below it
        { { 593, 40 }, true, false },                                // just left of it
        { { 600, 20 }, false, false },                               // the card hidden
    };

    for (const auto& c : cases)
    {
        const auto name = c.at.toString() + (c.shown ? ", shown" : ", hidden");
        panel->setCurveVisible (c.shown);
        panel->updateCurves();
        closed = 0;

        clickAt (c.at);
        EXPECT_EQ (closed, c.closes ? 1 : 0) << name;
        EXPECT_EQ (panel->isCurveVisible(), c.shown && !c.closes) << name;
        if (c.closes)
        {
            EXPECT_EQ (panel->getCurveChannelMode(), -1) << name << ": the curves are stale once hidden";
        }
    }
}
} // namespace
