#pragma once

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace ostrel::clap
{
// A processor's editor embedded in a host's X11 window: what the CLAP gui extension drives.
//
// Sizes cross the extension in the X11 window's physical pixels, while the editor works in the
// framework's logical ones. The framework's window renders at the scale of the display it is on,
// read from the X server's settings as a host reads them; a host's set_scale then says how many
// physical pixels one logical pixel takes, and the editor is scaled within the window by what
// the display's scale leaves of it (the host's scale over the display's), as the framework's VST3
// client applies a host's content scale. The window thus shows the host's scale alone, as one
// with a platform scale of 1.0 would, and a HiDPI desktop whose host says 2 is not scaled twice.
// The user's zoom stays the editor's own business (its scale menu, its corner).
//
// When the editor changes its own size, the host is asked to resize its window; a size the host
// refuses is undone, so the editor and the host's window never disagree. Message thread only.
class EditorWindow final : private juce::ComponentListener
{
public:
    // Null when the processor gives no editor.
    static std::unique_ptr<EditorWindow> create (juce::AudioProcessor&, const clap_host_t*, const clap_host_gui_t*);
    ~EditorWindow() override;

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    void size (std::uint32_t& width, std::uint32_t& height) const;
    bool canResize() const;
    bool resizeHints (clap_gui_resize_hints_t&) const;
    // The nearest size the editor takes, as dragging the window's bottom-right corner reaches it.
    bool adjustSize (std::uint32_t& width, std::uint32_t& height) const;
    // Only a size that adjustSize leaves as it is (to a pixel, for the rounding of fractional
    // scales); anything else changes nothing.
    bool setSize (std::uint32_t width, std::uint32_t height);
    // Any finite scale from a quarter to eight times is taken.
    bool setScale (double scale);
    bool setParent (unsigned long x11Window);
    bool show();
    bool hide();

private:
    EditorWindow (juce::AudioProcessor&, std::unique_ptr<juce::AudioProcessorEditor>, const clap_host_t*,
                  const clap_host_gui_t*);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    // The display's scale: the framework's window's, or before it has one the main display's.
    double platformScale() const;
    // Physical pixels per logical pixel of the editor.
    double pixelScale() const;
    juce::Rectangle<int> constrained (juce::Rectangle<int> logical) const;
    void applySize (juce::Rectangle<int> logical);
    // The host's scale over the display's, applied to the editor within the window.
    void applyHostScale();
    // The window around the editor follows the editor's scaled size.
    void fitHolder();

    juce::AudioProcessor& processor;
    // The framework's window in the host's: the editor at the host's scale inside it.
    juce::Component holder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const clap_host_t* const host;
    const clap_host_gui_t* const hostGui;
    // The logical size the host's window was last agreed at.
    juce::Rectangle<int> agreedSize;
    bool applyingAgreedSize = false;
    // The host's set_scale, until it calls it the display's.
    double hostScale = 0.0;
};
} // namespace ostrel::clap
