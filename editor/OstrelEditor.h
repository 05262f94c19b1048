#pragma once

#include "editor/GlassOverlay.h"
#include "editor/TopBar.h"
#include "online/EditorLink.h"
#include "panel/OstrelPanel.h"
#include "style/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class OstrelProcessor;

namespace vesk
{
class AboutCard;
class PresetBrowser;
} // namespace vesk

namespace kelvra::ui
{
class QuickStartPanel;
}

// The plug-in's editor window: the 1000 x 500 design surface (top bar over the front panel)
// shown at one scale between 75 and 200 %, with its menus and keyboard shortcuts. It holds no
// audio state: it reads and writes parameters through the tree and asks the platform for
// whole-state actions. Message thread only.
class OstrelEditor : public juce::AudioProcessorEditor, private juce::ChangeListener, private juce::Timer
{
public:
    // The design surface; fills itself with the look's window colour.
    class View : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    // Asks the user for a file and calls done with it, or with an empty file when cancelled.
    // Tests put their own chooser here.
    using FileDialog = std::function<void (const juce::String& title, bool save, const juce::File& initial,
                                           std::function<void (const juce::File&)> done)>;

    explicit OstrelEditor (OstrelProcessor&);
    ~OstrelEditor() override;

    static constexpr int kDesignWidth = 1000;
    static constexpr int kDesignHeight = 500;
    static constexpr float kMinScale = 0.75f;
    static constexpr float kMaxScale = 2.0f;
    // The steps of the "UI size" menu and of the fit to the display.
    static constexpr std::array<float, 5> kScaleSteps { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Scale. applyUiScale clamps (0 or less: 1.0) and, when asked, lowers a scale above 1.0 to
    // the largest step the display holds; setUiScale applies and remembers the choice in the
    // host state.
    void applyUiScale (float scale, bool fitToScreen);
    void setUiScale (float scale);
    float getUiScale() const noexcept { return uiScale; }
    juce::Rectangle<int> displayArea() const;
    static float largestFittingScale (juce::Rectangle<int> area, float scale);
    static bool fitsArea (float scale, juce::Rectangle<int> area);

    void refreshTopBar();
    void refreshMidiLearn();

    // Settings switches; each writes its setting and saves the file.
    void applyTooltips (bool on);
    void setTooltips (bool on);
    void setEqCurve (bool on);
    void setKeepOpen (bool on);

    // Menus, built anew each time they open.
    juce::PopupMenu buildMainMenu();
    void showMainMenu();
    juce::PopupMenu buildControlMenu (const juce::String& parameterId);
    void showControlMenu (const juce::String& parameterId);
    void addSideItems (juce::PopupMenu&);

    // Overlays (one at a time: the preset browser, the quick start or the about card) and the
    // preset flows.
    void closeOverlay();
    void showPresetBrowser (bool show);
    void showQuickStart (bool show);
    void showAbout (bool show);
    // The top bar's badge: the update alert while it shows an update.
    void statusAction();
    void notify (const juce::String& text);
    void showSaveAs();
    void showEditMeta (const juce::String& userPresetName);
    void saveCurrentPreset();
    void savePresetFile();
    void loadPresetFile();

    juce::Component* getOverlay() const noexcept { return overlay.get(); }
    vesk::PresetBrowser* getPresetBrowser() const noexcept { return browser; }
    kelvra::ui::QuickStartPanel* getQuickStart() const noexcept { return quickStart; }
    vesk::AboutCard* getAboutCard() const noexcept { return aboutCard; }
    vesk::online::EditorLink& getLink() noexcept { return link; }

    FileDialog fileDialog;

    OstrelProcessor& getProcessor() noexcept { return processor; }
    vesk::TopBar& getTopBar() noexcept { return topBar; }
    kelvra::ui::OstrelPanel& getPanel() noexcept { return panel; }
    View& getView() noexcept { return view; }
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }
    // The tooltip window of an open menu: a menu has a window of its own, which the editor's
    // tooltip window does not serve. Null while no menu is open or tooltips are off.
    juce::TooltipWindow* getMenuTooltipWindow() const noexcept { return menuTooltipWindow.get(); }

private:
    // A press the host cuts short by closing the editor while the user still holds the button:
    // its release never reaches the process, and the framework's mouse source would keep the
    // button down, taking the next press in any editor for part of the old drag. The press is
    // noted as the editor starts to go and let go of once its controls have gone, so that the
    // release reaches none of them: a key held down clicks nothing, and a knob's drag ends its
    // gesture as the knob goes. Only a press held on this editor is let go of; one held elsewhere
    // in the process goes on.
    class HeldPress
    {
    public:
        HeldPress() = default;
        ~HeldPress();
        void note (juce::Component& editor);

    private:
        juce::ComponentPeer* peer = nullptr;
        std::vector<int> sources;

        JUCE_DECLARE_NON_COPYABLE (HeldPress)
    };

    // The editor's menu look. It also notes each menu window opened from this editor, so that the
    // editor closes its own menus when it goes and leaves those of other instances open.
    class MenuLook final : public vesk::MenuLook
    {
    public:
        explicit MenuLook (OstrelEditor& owner)
            : vesk::MenuLook (&owner)
            , editor (owner)
        {
        }
        void preparePopupMenuWindow (juce::Component&) override;

    private:
        OstrelEditor& editor;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    // The first time the editor shows on the user's screen: the quick start of a first opening
    // and the day's update check.
    void noticeShown();
    void layoutChildren();
    // The design surface at this scale, centred in the editor.
    void placeView (float scale);
    void showMenu (juce::PopupMenu, const juce::PopupMenu::Options&);
    // Whether a menu window that opens now is one this editor opened: one it shows itself, or one
    // a view of its own opens under the pointer or the keyboard focus.
    bool opensMenuNow() const;
    void dismissOwnMenus();
    void storeUiSize (float scale);
    void openOverlay (std::unique_ptr<juce::Component> content, juce::Point<int> size);
    void closeLater (std::function<void (OstrelEditor&)> action);
    // A view asks to be closed: later, and only if it is still the one shown.
    template <auto view>
    void closeLaterIfShown();
    void saveAsWith (const juce::String& name, const juce::String& category, const juce::StringArray& tags,
                     const juce::String& description, bool overwrite);
    void refreshBrowser();
    void bindUpdateNotices();
    // A request to show (or hide) a view that needs no new overlay: hiding closes the overlay
    // when it holds that view; showing one already shown does nothing. True when done.
    bool showRequestSettled (bool show, const juce::Component* shown);
    void launchFileDialog (const juce::String& title, bool save, const juce::File& initial,
                           std::function<void (const juce::File&)> done);

    OstrelProcessor& processor;
    // Before every component: members go in the reverse order, so this goes after them all.
    HeldPress heldPress;
    MenuLook menuLook { *this };
    vesk::TooltipLook tooltipLook;
    vesk::online::EditorLink link;
    View view;
    vesk::TopBar topBar;
    kelvra::ui::OstrelPanel panel;
    juce::Viewport viewport;
    std::unique_ptr<vesk::GlassOverlay> overlay;
    vesk::PresetBrowser* browser = nullptr;
    kelvra::ui::QuickStartPanel* quickStart = nullptr;
    vesk::AboutCard* aboutCard = nullptr;
    // The about card's pending answer to the check it asked for.
    std::function<void (const juce::String&)> pendingAboutReply;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<juce::TooltipWindow> menuTooltipWindow;
    std::unique_ptr<juce::FileChooser> chooser;
    std::vector<juce::Component::SafePointer<juce::Component>> menuWindows;
    bool showingMenu = false;
    float uiScale = 1.0f;
    bool applyingScale = false;
    bool fitPosted = false;
    bool shownToUser = false;
    int ticks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelEditor)
};
