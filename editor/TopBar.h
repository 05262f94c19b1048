#pragma once

#include "style/ToolKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{
// The 40 px strip across the top of the editor's design surface: preset step, default, save and
// undo keys on the left, the preset name box with its source label and update badge in the
// middle, the A/B slot, copy and menu keys at the right edge. It knows nothing of presets, slots
// or undo: every key and click goes to one of the callbacks below, which the owner binds, and the
// owner pushes what to show back in through the setters. Message thread only.
class TopBar : public juce::Component, public juce::TooltipClient
{
public:
    // title: drawn in the title slot while no wordmark drawable is set.
    explicit TopBar (const juce::String& title);

    // Stores both texts and repaints the name box when either differs; source is the small label
    // at the box's right ("FACTORY", "USER", "FILE"; empty takes no room).
    void setPreset (const juce::String& name, const juce::String& source);
    // slot: 0 for A, 1 for B. The copy key shows copyLabel, except while it flashes "COPIED".
    void setSlot (int slot, const juce::String& copyLabel);
    // An empty text hides the badge.
    void setBadge (const juce::String& text);
    const juce::String& getBadge() const noexcept { return badgeText; }
    void setUndoRedo (bool canUndo, bool canRedo);
    // "COPIED" on the copy key for 900 ms, then whatever copy label is current by then.
    void showCopied();
    // Either may be null: no monogram gives the built-in mark; any wordmark, even one that draws
    // nothing, stands in for the title text.
    void setLogos (std::unique_ptr<juce::Drawable> monogram, std::unique_ptr<juce::Drawable> wordmark);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    // The name box's and the badge's help under the mouse; the keys give their own.
    juce::String getTooltip() override;

    // Each is called only when set. onName: a click in the name box outside the badge.
    std::function<void()> onPrev;
    std::function<void()> onNext;
    std::function<void()> onLoadDefault;
    std::function<void()> onSave;
    std::function<void()> onSaveAs;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    std::function<void()> onCopy;
    std::function<void()> onMenu;
    std::function<void()> onName;
    std::function<void()> onBadge;
    std::function<void (int slot)> onSlot; // 0 for A, 1 for B

private:
    // The badge in bar coordinates; empty while there is no badge text.
    juce::Rectangle<float> badgeArea() const;
    void setNameHover (bool isOver);
    void repaintNameBox();
    void paintBackdrop (juce::Graphics&);
    void paintLogos (juce::Graphics&);
    void paintNameBox (juce::Graphics&);

    juce::String title;
    juce::String presetName { "Default" };
    juce::String sourceLabel { "FACTORY" };
    juce::String badgeText;
    juce::String copyLabel;
    int slot = 0;
    bool nameHover = false;
    std::unique_ptr<juce::Drawable> monogram;
    std::unique_ptr<juce::Drawable> wordmark;
    juce::Image backdropCache; // at physical resolution; rebuilt only for a new scale or width
    // Puts the copy label back after "COPIED".
    struct CopiedTimer : juce::Timer
    {
        explicit CopiedTimer (TopBar& owner)
            : bar (owner)
        {
        }
        void timerCallback() override
        {
            stopTimer();
            bar.copyKey.setButtonText (bar.copyLabel);
        }
        TopBar& bar;
    } copiedTimer { *this };
    float cacheScale = 0.0f; // physical pixels per design pixel the cache was made for

public:
    // The owner may enable the undo and redo keys itself and opens the main menu under menuKey.
    parts::ToolKey prevKey;
    parts::ToolKey nextKey;
    parts::ToolKey defaultKey;
    parts::ToolKey saveKey;
    parts::ToolKey saveAsKey;
    parts::ToolKey undoKey;
    parts::ToolKey redoKey;
    parts::ToolKey slotAKey;
    parts::ToolKey slotBKey;
    parts::ToolKey copyKey;
    parts::ToolKey menuKey;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};

// Lights the bar's backdrop in place: two soft vertical highlight bands toward the right and a
// gentle left-to-right ramp, fading to three quarters by the last shaded row. rows: how many rows
// from the top to shade, all of them when negative. Fully transparent pixels stay as they are.
void shadeBackdrop (juce::Image& image, int rows);
} // namespace vesk
