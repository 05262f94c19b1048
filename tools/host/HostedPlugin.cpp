#include "tools/host/HostedPlugin.h"

#include "tools/host/X11Image.h"

#include <cmath>

namespace ostrel::host
{
namespace
{
// The plug-in shows its continuous values in tenths, so a number it accepted reads back within
// half a tenth; the small margin covers single-precision storage.
constexpr double kReadBackTolerance = 0.05 + 1.0e-3;
// Short, as the open time is measured by waiting for the paint.
constexpr int kPaintPollMs = 1;
} // namespace

bool HostedEditor::waitForPaint (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        if (window().looksPainted())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        idle (kPaintPollMs);
    }
}

juce::Image HostedEditor::capture (juce::String& error)
{
    X11Pixels pixels;
    std::string reason;
    if (!window().capture (pixels, reason))
    {
        error = juce::String (reason);
        return {};
    }
    return toImage (pixels);
}

juce::String HostedEditor::describeWindow()
{
    X11Pixels pixels;
    std::string error;
    return juce::String (window().capture (pixels, error) ? paintSummary (pixels) : error);
}

bool startsWithNumber (const juce::String& text)
{
    auto p = text.trimStart().getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;
    return juce::CharacterFunctions::isDigit (*p);
}

bool readsBackAs (const juce::String& shownText, const juce::String& typedText)
{
    return std::abs (shownText.trim().getDoubleValue() - typedText.getDoubleValue()) <= kReadBackTolerance;
}

std::unique_ptr<HostedPlugin> loadPlugin (const juce::File& module, juce::String& error)
{
    if (!module.exists())
    {
        error = "no plug-in module at " + module.getFullPathName();
        return nullptr;
    }
    if (module.hasFileExtension ("vst3"))
        return loadVst3Plugin (module, error);
    if (module.hasFileExtension ("clap"))
        return loadClapPlugin (module, error);

    error = "not a plug-in module (expected .vst3 or .clap): " + module.getFullPathName();
    return nullptr;
}
} // namespace ostrel::host
