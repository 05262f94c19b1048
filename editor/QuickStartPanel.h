#pragma once

#include "style/GlassButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelvra::ui
{
// The chooser that greets a user: a 1100 x 470 view with up to two rows of three tiles, one per
// quick-start preset. The user picks a tile with the mouse or the arrow keys and starts from it
// with a double click, Return or START; BROWSE ALL asks for the full preset browser instead, and
// a check box decides whether the chooser opens with the editor. The owner shows it inside a
// glass overlay (which draws the card) and supplies every action: the view loads and stores
// nothing itself. Message thread only.
class QuickStartPanel : public juce::Component
{
public:
    struct Tile
    {
        juce::String title;
        juce::String description; // one line
        juce::String summary;     // a short second line the owner composes
        juce::String presetId;    // what load receives for this tile
    };

    // Any member may be empty and is then never called; an empty showAtStartup reads as true.
    struct Callbacks
    {
        std::function<void (const juce::String& presetId)> load;
        std::function<void()> browseAll;
        std::function<void()> close;
        std::function<bool()> showAtStartup;
        std::function<void (bool)> setShowAtStartup;
    };

    // The start-up check box: a small rounded box, filled with the accent and ticked in white
    // when on. The rest of the toggle is the framework's.
    class Check : public juce::LookAndFeel_V4
    {
    public:
        void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                          bool enabled, bool highlighted, bool down) override;
    };

    static constexpr int kWidth = 1100;
    static constexpr int kHeight = 470;

    // selected is clamped to the tiles; the logo may be null (the product name is drawn instead).
    QuickStartPanel (std::vector<Tile> tiles, int selected, Callbacks callbacks, std::unique_ptr<juce::Drawable> logo);
    ~QuickStartPanel() override;

    // Loads the selected tile's preset (when there is one), then asks to close. START, Return
    // and a double click on a tile all end here.
    void activate();

    // The index of the first tile whose rectangle holds the point (right and bottom edges
    // exclusive), or -1.
    int tileAt (juce::Point<int> position) const;

    // Tile i's rectangle in the view: three to a row.
    static juce::Rectangle<int> tileBounds (int index);

    int getSelected() const noexcept { return selected; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void select (int index);
    void paintTile (juce::Graphics&, int index);

    std::vector<Tile> tiles;
    int selected = 0;
    Callbacks callbacks;
    std::unique_ptr<juce::Drawable> logo;
    vesk::GlassButton browseAllButton { "BROWSE ALL" };
    vesk::GlassButton startButton { "START" };
    juce::ToggleButton startupToggle { "Show at start-up" };
    // Destroyed first: the destructor takes it off the toggle before.
    Check checkLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickStartPanel)
};
} // namespace kelvra::ui
