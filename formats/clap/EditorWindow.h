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
// framework's logical ones. The factor between them is the one the framework's window renders
// at: the scale of the display the window is on, which the framework reads from the X server's
// settings, the same settings a host reads. A host's own set_scale is therefore taken when it
// agrees with that factor and refused otherwise: applying it on top would scale a HiDPI desktop
// twice, and the user's zoom is the editor's own business (its scale menu, its corner).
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
    bool setScale (double scale) const;
    bool setParent (unsigned long x11Window);
    bool show();
    bool hide();

private:
    EditorWindow (juce::AudioProcessor&, std::unique_ptr<juce::AudioProcessorEditor>, const clap_host_t*,
                  const clap_host_gui_t*);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    // Physical pixels per logical pixel.
    double pixelScale() const;
    juce::Rectangle<int> constrained (juce::Rectangle<int> logical) const;
    void applySize (juce::Rectangle<int> logical);

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const clap_host_t* const host;
    const clap_host_gui_t* const hostGui;
    // The logical size the host's window was last agreed at.
    juce::Rectangle<int> agreedSize;
    bool applyingAgreedSize = false;
};
} // namespace ostrel::clap
