#include "formats/clap/EditorWindow.h"

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <utility>

namespace ostrel::clap
{
namespace
{
// The host scales a window takes: beyond these a host is taken to be mistaken.
constexpr double kSmallestHostScale = 0.25;
constexpr double kLargestHostScale = 8.0;
// The largest denominator tried when a fixed aspect ratio is written as a fraction.
constexpr std::uint32_t kLargestAspectDenominator = 1000;

std::uint32_t toPhysical (int logical, double scale)
{
    return (std::uint32_t) std::max (0, juce::roundToInt (logical * scale));
}

int toLogical (std::uint32_t physical, double scale)
{
    return juce::roundToInt (physical / scale);
}

// The ratio as the smallest fraction that gives it back, 2.0 as 2:1.
std::pair<std::uint32_t, std::uint32_t> asFraction (double ratio)
{
    for (std::uint32_t denominator = 1; denominator <= kLargestAspectDenominator; ++denominator)
    {
        const double numerator = ratio * denominator;
        if (std::abs (numerator - std::round (numerator)) < 1.0e-6 && numerator >= 1.0)
            return { (std::uint32_t) std::lround (numerator), denominator };
    }
    const auto numerator = (std::uint32_t) std::max (1L, std::lround (ratio * kLargestAspectDenominator));
    const auto divisor = std::gcd (numerator, kLargestAspectDenominator);
    return { numerator / divisor, kLargestAspectDenominator / divisor };
}
} // namespace

std::unique_ptr<EditorWindow> EditorWindow::create (juce::AudioProcessor& processor, const clap_host_t* host,
                                                    const clap_host_gui_t* hostGui)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return nullptr;
    return std::unique_ptr<EditorWindow> (new EditorWindow (processor, std::move (editor), host, hostGui));
}

EditorWindow::EditorWindow (juce::AudioProcessor& processorToUse, std::unique_ptr<juce::AudioProcessorEditor> created,
                            const clap_host_t* hostToUse, const clap_host_gui_t* hostGuiToUse)
    : processor (processorToUse)
    , editor (std::move (created))
    , host (hostToUse)
    , hostGui (hostGuiToUse)
    , agreedSize (editor->getLocalBounds())
{
    holder.setOpaque (editor->isOpaque());
    editor->setTopLeftPosition (0, 0);
    holder.addAndMakeVisible (*editor);
    fitHolder();
    editor->addComponentListener (this);
}

EditorWindow::~EditorWindow()
{
    editor->removeComponentListener (this);
    // The editor closes the menus it opened itself; those of other instances' editors stay open.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    // The window goes while the host's parent window still exists.
    holder.removeFromDesktop();
}

double EditorWindow::platformScale() const
{
    double platform = 1.0;
    if (const auto* peer = holder.getPeer())
        platform = peer->getPlatformScaleFactor();
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        platform = display->scale / juce::Desktop::getInstance().getGlobalScaleFactor();
    return platform > 0.0 && std::isfinite (platform) ? platform : 1.0;
}

double EditorWindow::pixelScale() const
{
    const double within = hostScale > 0.0 ? hostScale / platformScale() : 1.0;
    const double scale = platformScale() * holder.getDesktopScaleFactor() * within;
    return scale > 0.0 && std::isfinite (scale) ? scale : 1.0;
}

void EditorWindow::applyHostScale()
{
    if (hostScale <= 0.0)
        return;
    const juce::ScopedValueSetter<bool> applying (applyingAgreedSize, true);
    editor->setScaleFactor ((float) (hostScale / platformScale()));
    fitHolder();
}

void EditorWindow::fitHolder()
{
    holder.setSize (editor->getBoundsInParent().getWidth(), editor->getBoundsInParent().getHeight());
}

void EditorWindow::size (std::uint32_t& width, std::uint32_t& height) const
{
    const double scale = pixelScale();
    width = toPhysical (editor->getWidth(), scale);
    height = toPhysical (editor->getHeight(), scale);
}

bool EditorWindow::canResize() const
{
    return editor->isResizable();
}

bool EditorWindow::resizeHints (clap_gui_resize_hints_t& hints) const
{
    hints = {};
    if (!canResize())
        return false;

    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    if (const auto* constrainer = editor->getConstrainer(); constrainer != nullptr)
    {
        hints.can_resize_horizontally = constrainer->getMinimumWidth() < constrainer->getMaximumWidth();
        hints.can_resize_vertically = constrainer->getMinimumHeight() < constrainer->getMaximumHeight();
        if (const double ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
        {
            hints.preserve_aspect_ratio = true;
            std::tie (hints.aspect_ratio_width, hints.aspect_ratio_height) = asFraction (ratio);
        }
    }
    return true;
}

juce::Rectangle<int> EditorWindow::constrained (juce::Rectangle<int> logical) const
{
    auto* constrainer = editor->getConstrainer();
    if (constrainer == nullptr)
        return logical;
    constrainer->checkBounds (logical, editor->getLocalBounds(), {}, false, false, true, true);
    return logical.withZeroOrigin();
}

bool EditorWindow::adjustSize (std::uint32_t& width, std::uint32_t& height) const
{
    if (!canResize())
        return false;
    const double scale = pixelScale();
    const auto adjusted = constrained ({ toLogical (width, scale), toLogical (height, scale) });
    width = toPhysical (adjusted.getWidth(), scale);
    height = toPhysical (adjusted.getHeight(), scale);
    return true;
}

bool EditorWindow::setSize (std::uint32_t width, std::uint32_t height)
{
    if (!canResize())
    {
        std::uint32_t currentWidth = 0, currentHeight = 0;
        size (currentWidth, currentHeight);
        return width == currentWidth && height == currentHeight;
    }

    const double scale = pixelScale();
    const auto adjusted = constrained ({ toLogical (width, scale), toLogical (height, scale) });
    const auto closeEnough = [] (std::uint32_t a, std::uint32_t b) { return std::abs ((long) a - (long) b) <= 1; };
    if (!closeEnough (toPhysical (adjusted.getWidth(), scale), width) ||
        !closeEnough (toPhysical (adjusted.getHeight(), scale), height))
        return false;

    applySize (adjusted);
    return true;
}

void EditorWindow::applySize (juce::Rectangle<int> logical)
{
    agreedSize = logical;
    const juce::ScopedValueSetter<bool> applying (applyingAgreedSize, true);
    editor->setSize (logical.getWidth(), logical.getHeight());
    fitHolder();
}

bool EditorWindow::setScale (double scale)
{
    if (!std::isfinite (scale) || scale < kSmallestHostScale || scale > kLargestHostScale)
        return false;
    hostScale = scale;
    applyHostScale();
    return true;
}

bool EditorWindow::setParent (unsigned long x11Window)
{
    if (x11Window == 0)
        return false;
    // The framework keeps a window it already has, whatever parent it is given; a new parent
    // needs a new window.
    if (holder.isOnDesktop())
        holder.removeFromDesktop();
    // A host may have destroyed the old parent without a word, the framework's window with it,
    // and the framework then takes the dead window's size of nothing for the holder's own: the new
    // window is made at the editor's size again.
    holder.setTopLeftPosition (0, 0);
    fitHolder();
    holder.addToDesktop (0, reinterpret_cast<void*> (x11Window));
    // The window may be on a display of another scale than the one the host's scale was first
    // divided by.
    applyHostScale();
    return holder.getPeer() != nullptr;
}

bool EditorWindow::show()
{
    if (holder.getPeer() == nullptr)
        return false;
    holder.setVisible (true);
    return true;
}

bool EditorWindow::hide()
{
    holder.setVisible (false);
    // The framework queues the unmapping on its display connection and sends it along with its
    // next drawing, which a hidden editor never does; a question to the server sends it now.
    if (auto* peer = holder.getPeer())
        peer->isMinimised();
    return true;
}

void EditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (!wasResized || applyingAgreedSize)
        return;
    fitHolder();
    if (editor->getLocalBounds() == agreedSize)
        return;

    // The editor changed its own size. A host without the gui extension cannot be asked, and its
    // window simply shows the editor at its new size.
    std::uint32_t width = 0, height = 0;
    size (width, height);
    if (hostGui == nullptr || hostGui->request_resize == nullptr || hostGui->request_resize (host, width, height))
        agreedSize = editor->getLocalBounds();
    else
        applySize (agreedSize);
}
} // namespace ostrel::clap
