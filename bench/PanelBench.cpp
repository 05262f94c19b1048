// Cost of the front panel on a 2x display: a full paint, and one animation tick as a window sees
// it, that is the tick itself plus the painting of exactly the area the tick asked for.

#include "panel/OstrelPanel.h"
#include "plugin/OstrelPlugin.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace
{
using kelvra::ui::OstrelPanel;

constexpr int kScale = 2; // device pixels per design unit: the hi-DPI images, one to one
constexpr int kImageWidth = OstrelPanel::kWidth * kScale;
constexpr int kImageHeight = OstrelPanel::kHeight * kScale;
constexpr double kTickSeconds = 0.016;  // the panel's timer period
constexpr double kSettleSeconds = 10.0; // the glow's 0.9 s fall and the lamps' 60 ms long over
constexpr int kTicksPerDriveStep = 30;  // about half a second at each end of the drive's travel
constexpr float kDriveLow = 0.0f;       // knob positions
constexpr float kDriveHigh = 10.0f;

// Records the areas the panel asks the window to repaint instead of passing them on, so that
// the benchmark can paint exactly those, as the window would on its next paint event.
class RecordingPanel final : public OstrelPanel
{
public:
    using OstrelPanel::OstrelPanel;

    juce::RectangleList<int> takeAsked() { return std::exchange (asked, {}); }

protected:
    void repaintArea (const juce::RectangleList<int>& area) override { asked.add (area); }

private:
    juce::RectangleList<int> asked;
};

void setRaw (OstrelProcessor& processor, const char* id, float raw)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

// A panel at its defaults (stage TUBE, drive 3, card hidden, no input), shown at 2x, with its
// images decoded and its animation settled.
class PanelRig
{
public:
    PanelRig()
    {
        panel.setBounds (0, 0, OstrelPanel::kWidth, OstrelPanel::kHeight);
        paintAll();
        settle();
    }

    void settle()
    {
        for (double t = 0.0; t < kSettleSeconds; t += kTickSeconds)
            tick();
        juce::ignoreUnused (panel.takeAsked());
    }

    void paintAll()
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) kScale));
        panel.paintEntireComponent (g, false);
    }

    // One timer tick and the paint it asks for; the area painted, in square design units.
    int tickAndPaint()
    {
        tick();
        const auto asked = panel.takeAsked();
        if (asked.isEmpty())
            return 0;

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) kScale));
        g.reduceClipRegion (asked);
        panel.paintEntireComponent (g, false);

        int area = 0;
        for (const auto& r : asked)
            area += r.getWidth() * r.getHeight();
        return area;
    }

    OstrelPlugin processor;
    RecordingPanel panel { processor, {} };

private:
    // What the panel's timer does.
    void tick()
    {
        panel.animate (now += kTickSeconds);
        panel.repaintChanged();
    }

    juce::Image image { juce::Image::RGB, kImageWidth, kImageHeight, true, juce::SoftwareImageType() };
    double now = 0.0;
};

void reportPaintedShare (benchmark::State& state, double paintedUnits)
{
    state.counters["painted_pct"] =
        benchmark::Counter (100.0 * paintedUnits / (double) (OstrelPanel::kWidth * OstrelPanel::kHeight),
                            benchmark::Counter::kAvgIterations);
}

void FullPaint (benchmark::State& state, bool curveCard)
{
    PanelRig rig;
    if (curveCard)
    {
        rig.panel.setCurveVisible (true);
        rig.settle();
    }
    for (auto _ : state)
        rig.paintAll();
}

void FullPaintDefault (benchmark::State& state)
{
    FullPaint (state, false);
}

void FullPaintWithCurveCard (benchmark::State& state)
{
    FullPaint (state, true);
}

// Nothing moves: the tick should find nothing to paint.
void IdleTick (benchmark::State& state)
{
    PanelRig rig;
    double painted = 0.0;
    for (auto _ : state)
        painted += rig.tickAndPaint();
    reportPaintedShare (state, painted);
}

// The tube window glowing up and down all the time: the drive swings between its ends every
// half second (stage TUBE), so the glow's alpha changes on nearly every tick. The drive is set
// outside the timing, as a host's automation would be.
void GlowTick (benchmark::State& state)
{
    PanelRig rig;
    double painted = 0.0;
    int ticks = 0;
    bool high = false;
    for (auto _ : state)
    {
        if (ticks++ % kTicksPerDriveStep == 0)
        {
            state.PauseTiming();
            high = !high;
            setRaw (rig.processor, "drive", high ? kDriveHigh : kDriveLow);
            state.ResumeTiming();
        }
        painted += rig.tickAndPaint();
    }
    reportPaintedShare (state, painted);
}
} // namespace

int main (int argc, char** argv)
{
    // The panel's fonts, images and parameter tree need the framework's message manager.
    const juce::ScopedJuceInitialiser_GUI juceInit;

    benchmark::RegisterBenchmark ("Panel/FullPaint/2x", FullPaintDefault)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("Panel/FullPaint/2x/CurveCard", FullPaintWithCurveCard)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("Panel/Tick/Idle", IdleTick)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("Panel/Tick/Glow", GlowTick)->Unit (benchmark::kMicrosecond);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
