#include "editor/OstrelEditor.h"

#include "panel/Resources.h"
#include "processor/OstrelProcessor.h"
#include "state/SettingsStore.h"
#include "style/GlassSettings.h"
#include "style/HelpTexts.h"
#include "style/Palette.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr int kTimerMs = 33;
constexpr int kTopBarRefreshTicks = 8;
constexpr int kTopBarHeight = 40;
constexpr int kTooltipDelayMs = 700;
constexpr float kGlassAlpha = 0.86f;
// Room the host's window frame needs around the editor on the screen.
constexpr int kFrameWidth = 40;
constexpr int kFrameHeight = 120;
const juce::Rectangle<int> kFallbackDisplay { 0, 0, 1920, 1040 };

// The scale at which the whole design surface fits a size: the smaller of the two, never above
// the largest scale.
float fittedScale (int width, int height)
{
    return juce::jmin ((float) width / (float) OstrelEditor::kDesignWidth,
                       (float) height / (float) OstrelEditor::kDesignHeight, OstrelEditor::kMaxScale);
}

float clampedScale (float scale)
{
    return scale > 0.0f ? juce::jlimit (OstrelEditor::kMinScale, OstrelEditor::kMaxScale, scale) : 0.0f;
}

void showQuickStartUnlessCovered (OstrelEditor& editor)
{
    if (editor.getOverlay() == nullptr)
        editor.showQuickStart (true);
}

// The looks of the editors open in the process, oldest first; the newest is the process's default.
// Message thread only.
std::vector<juce::LookAndFeel*>& openEditorLooks()
{
    static std::vector<juce::LookAndFeel*> looks;
    return looks;
}
} // namespace

void OstrelEditor::View::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

OstrelEditor::OstrelEditor (OstrelProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , topBar ("OSTREL")
    , panel (p, [] (const juce::String& id) { return kelvra::ui::helpText (id); })
{
    tooltipLook.setColour (juce::TooltipWindow::backgroundColourId, vesk::palette::tipPaper);
    tooltipLook.setColour (juce::TooltipWindow::textColourId, vesk::palette::tipInk);
    tooltipLook.setColour (juce::TooltipWindow::outlineColourId, juce::Colours::transparentBlack);
    view.setOpaque (true);
    // The editor fills all of itself, so its window need not be cleared before each paint.
    setOpaque (true);

    vesk::setAccentColour (vesk::palette::oxblood);
    vesk::setGlassAlpha (kGlassAlpha);
    setLookAndFeel (&menuLook);
    openEditorLooks().push_back (&menuLook);
    juce::LookAndFeel::setDefaultLookAndFeel (&menuLook);

    applyTooltips (vesk::settings::flag ("tooltips", true));
    topBar.setLogos (kelvra::ui::svgResource ("monogram-cream.svg"), std::make_unique<juce::DrawableComposite>());

    auto& platform = processor.platform;
    topBar.onPrev = [&platform] { platform.step (-1); };
    topBar.onNext = [&platform] { platform.step (1); };
    topBar.onLoadDefault = [&platform] { platform.loadFactory (0, false); };
    topBar.onSave = [this] { saveCurrentPreset(); };
    topBar.onSaveAs = [this] { showSaveAs(); };
    topBar.onUndo = [&platform] { platform.undo(); };
    topBar.onRedo = [&platform] { platform.redo(); };
    topBar.onCopy = [this]
    {
        processor.platform.copySlotToOther();
        topBar.showCopied();
    };
    topBar.onMenu = [this] { showMainMenu(); };
    topBar.onName = [this] { showPresetBrowser (browser == nullptr); };
    topBar.onBadge = [this] { statusAction(); };
    topBar.onSlot = [&platform] (int slot) { platform.selectSlot (slot); };

    panel.onControlMenu = [this] (const juce::String& id) { showControlMenu (id); };
    panel.onLogoClick = [this] { showQuickStart (true); };
    panel.setCurveVisible (vesk::settings::flag ("eqCurve", false));
    panel.onCurveClosed = [this] { setEqCurve (false); };

    viewport.setViewedComponent (&panel, false);
    viewport.setScrollBarsShown (true, false);
    view.addAndMakeVisible (topBar);
    view.addAndMakeVisible (viewport);
    addAndMakeVisible (view);

    platform.changes.addChangeListener (this);
    processor.undoManager.addChangeListener (this);
    platform.midiLearn.addChangeListener (this);
    bindUpdateNotices();

    setWantsKeyboardFocus (true);
    setResizable (true, true);
    layoutChildren();
    applyUiScale (platform.uiSize.load(), true);
    refreshTopBar();
    refreshMidiLearn();
    startTimer (kTimerMs);
    // What greets the user waits until the editor is on the screen (noticeShown).
}

OstrelEditor::~OstrelEditor()
{
    heldPress.note (*this);
    stopTimer();
    processor.switchDeltaOff();
    processor.platform.changes.removeChangeListener (this);
    processor.undoManager.removeChangeListener (this);
    processor.platform.midiLearn.removeChangeListener (this);
    closeOverlay();
    chooser.reset();
    dismissOwnMenus();
    // From here on nothing new draws with this editor's look, which goes with it. Another editor
    // still open lends its own, so that its dialogs keep the product's look; the last one gives
    // the framework's back.
    auto& looks = openEditorLooks();
    looks.erase (std::remove (looks.begin(), looks.end(), &menuLook), looks.end());
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &menuLook)
        juce::LookAndFeel::setDefaultLookAndFeel (looks.empty() ? nullptr : looks.back());
    // Alerts still open would outlive the look they draw with.
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = modal.getNumModalComponents(); --i >= 0;)
        if (auto* c = modal.getModalComponent (i); c != nullptr && &c->getLookAndFeel() == &menuLook)
        {
            c->setLookAndFeel (nullptr);
            c->exitModalState (0);
        }
    for (auto* window : { tooltipWindow.get(), menuTooltipWindow.get() })
        if (window != nullptr)
            window->setLookAndFeel (nullptr);
    menuTooltipWindow.reset();
    tooltipWindow.reset();
    setLookAndFeel (nullptr);
}

void OstrelEditor::HeldPress::note (juce::Component& editor)
{
    peer = editor.getPeer();
    if (peer == nullptr)
        return;
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (auto* held = source.getComponentUnderMouse();
            source.isDragging() && held != nullptr && (held == &editor || editor.isParentOf (held)))
            sources.push_back (source.getIndex());
}

OstrelEditor::HeldPress::~HeldPress()
{
    if (sources.empty() || !juce::ComponentPeer::isValidPeer (peer))
        return;
    // The release comes through the editor's own window, which outlives it, at a point far
    // outside every window: no component is under it to take the release or the move after it.
    const juce::Point<float> nowhere { -1.0e6f, -1.0e6f };
    auto& desktop = juce::Desktop::getInstance();
    const auto released = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    for (const auto index : sources)
        if (auto* source = desktop.getMouseSource (index); source != nullptr && source->isDragging())
            peer->handleMouseEvent (source->getType(), nowhere, released, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis(), {},
                                    index);
    // The button's release will never reach the process either; the next move would press it.
    juce::ModifierKeys::currentModifiers = released;
}

//==============================================================================
void OstrelEditor::layoutChildren()
{
    view.setBounds (0, 0, kDesignWidth, kDesignHeight);
    topBar.setBounds (0, 0, kDesignWidth, kTopBarHeight);
    viewport.setBounds (0, kTopBarHeight, kDesignWidth, kDesignHeight - kTopBarHeight);
    panel.setSize (kelvra::ui::OstrelPanel::kWidth, kelvra::ui::OstrelPanel::kHeight);

    const juce::ScopedValueSetter<bool> applying (applyingScale, true);
    setResizeLimits (juce::roundToInt (kDesignWidth * kMinScale), juce::roundToInt (kDesignHeight * kMinScale),
                     juce::roundToInt (kDesignWidth * kMaxScale), juce::roundToInt (kDesignHeight * kMaxScale));
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio ((double) kDesignWidth / (double) kDesignHeight);
}

void OstrelEditor::applyUiScale (float scale, bool fitToScreen)
{
    auto s = scale > 0.0f ? juce::jlimit (kMinScale, kMaxScale, scale) : 1.0f;
    if (fitToScreen && s > 1.0f)
        if (const auto area = displayArea(); !fitsArea (s, area))
            s = juce::jmax (1.0f, largestFittingScale (area, s));

    uiScale = s;
    const juce::ScopedValueSetter<bool> applying (applyingScale, true);
    const auto width = juce::roundToInt (kDesignWidth * s);
    const auto height = juce::roundToInt (kDesignHeight * s);
    setSize (width, height);
    // A host may refuse the new size and keep its window as it was: the scale is then the one
    // the window shows.
    if (getWidth() != width || getHeight() != height)
        uiScale = fittedScale (getWidth(), getHeight());
    placeView (uiScale);
    view.repaint();
}

void OstrelEditor::placeView (float scale)
{
    // Centred on whole pixels; the editor paints what it leaves of the window.
    const auto x = std::round (((float) getWidth() - kDesignWidth * scale) / 2.0f);
    const auto y = std::round (((float) getHeight() - kDesignHeight * scale) / 2.0f);
    view.setTransform (juce::AffineTransform::scale (scale).translated (juce::jmax (0.0f, x), juce::jmax (0.0f, y)));
}

void OstrelEditor::setUiScale (float scale)
{
    applyUiScale (scale, false);
    storeUiSize (uiScale);
}

void OstrelEditor::storeUiSize (float scale)
{
    processor.platform.uiSize.store (clampedScale (scale));
}

juce::Rectangle<int> OstrelEditor::displayArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
    if (display == nullptr)
        return kFallbackDisplay;
    return display->userArea.toNearestInt();
}

bool OstrelEditor::fitsArea (float scale, juce::Rectangle<int> area)
{
    return (float) (area.getWidth() - kFrameWidth) >= kDesignWidth * scale &&
           (float) (area.getHeight() - kFrameHeight) >= kDesignHeight * scale;
}

float OstrelEditor::largestFittingScale (juce::Rectangle<int> area, float scale)
{
    if (scale <= 0.0f)
        scale = 1.0f;
    if (fitsArea (scale, area))
        return scale;
    float best = kScaleSteps.front();
    for (const auto step : kScaleSteps)
        if (step <= scale + 0.0001f && fitsArea (step, area))
            best = step;
    return best;
}

void OstrelEditor::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // A host may force any size on the window, another shape included: the whole surface stays
    // in view at the scale that fits, and the chassis fills the rest.
    const auto s = fittedScale (getWidth(), getHeight());
    placeView (s);
    if (applyingScale || std::abs (s - uiScale) <= 0.0001f)
        return;
    uiScale = s;
    storeUiSize (s);
}

void OstrelEditor::parentHierarchyChanged()
{
    // A host may show the window it has just placed the editor in only after this; the timer
    // notices any later showing.
    noticeShown();
    if (!shownToUser && getPeer() != nullptr)
        closeLater ([] (OstrelEditor& e) { e.noticeShown(); });

    // Once in a host window, fit the scale to the display the editor really shows on; this can
    // only lower it. (Hosts that scale their windows on their own are a Windows matter.)
    if (!fitPosted && getPeer() != nullptr)
    {
        fitPosted = true;
        closeLater (
            [] (OstrelEditor& e)
            {
                if (e.isShowing())
                    e.applyUiScale (e.uiScale, true);
            });
    }
}

void OstrelEditor::visibilityChanged()
{
    noticeShown();
}

void OstrelEditor::noticeShown()
{
    // Hosts build editors they never show: asking whether there is one at all can build and
    // release a whole editor. Only one that reaches the user's screen counts as an opening.
    if (shownToUser || !isShowing() || getPeer() == nullptr)
        return;
    shownToUser = true;

    // The quick start greets a first opening, and every opening when the user asked for it.
    if (!vesk::settings::flag ("quickStartSeen", false))
    {
        vesk::settings::setFlag ("quickStartSeen", true);
        closeLater (showQuickStartUnlessCovered);
    }
    else if (vesk::settings::flag ("quickStartAtStartup", false))
    {
        closeLater (showQuickStartUnlessCovered);
    }
    link.opened();
}

void OstrelEditor::paint (juce::Graphics& g)
{
    g.fillAll (vesk::palette::chassis);
}

bool OstrelEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (!mods.isCommandDown())
        return false;
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    auto& platform = processor.platform;
    if (code == 'Z')
    {
        if (mods.isShiftDown())
            platform.redo();
        else
            platform.undo();
        return true;
    }
    if (code == 'Y' && !mods.isShiftDown())
    {
        platform.redo();
        return true;
    }
    if (code == 'C' && mods.isShiftDown())
    {
        platform.copySlotToOther();
        topBar.showCopied();
        return true;
    }
    return false;
}

//==============================================================================
void OstrelEditor::timerCallback()
{
    noticeShown();
    // The panel animates a waiting MIDI learn itself, repainting only the ring.
    if (++ticks % kTopBarRefreshTicks == 0)
        refreshTopBar();
}

void OstrelEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor.platform.midiLearn)
        refreshMidiLearn();
    else
        refreshTopBar();
}

void OstrelEditor::refreshTopBar()
{
    auto& platform = processor.platform;
    const auto bank = platform.currentBank();
    const char* source = bank == kelvra::Platform::Bank::user   ? "USER"
                         : bank == kelvra::Platform::Bank::file ? "FILE"
                                                                : "FACTORY";
    topBar.setPreset (platform.currentName(), source);
    topBar.setUndoRedo (processor.undoManager.canUndo(), processor.undoManager.canRedo());
    const int slot = platform.activeSlot();
    topBar.setSlot (slot, juce::String (juce::CharPointer_UTF8 (slot == 0 ? "A \xe2\x86\x92 B" : "B \xe2\x86\x92 A")));
    topBar.setBadge (vesk::online::currentBadgeText());
}

void OstrelEditor::refreshMidiLearn()
{
    auto& map = processor.platform.midiLearn;
    panel.setMidiLearnState (map.learningParameterId(), map.mappings());
}

//==============================================================================
void OstrelEditor::applyTooltips (bool on)
{
    if (on && tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, kTooltipDelayMs);
        tooltipWindow->setLookAndFeel (&tooltipLook);
        tooltipWindow->setAlwaysOnTop (true);
    }
    else if (!on && tooltipWindow != nullptr)
    {
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
    }
}

void OstrelEditor::setTooltips (bool on)
{
    vesk::settings::setFlag ("tooltips", on);
    applyTooltips (on);
}

void OstrelEditor::setEqCurve (bool on)
{
    vesk::settings::setFlag ("eqCurve", on);
    panel.setCurveVisible (on);
}

void OstrelEditor::setKeepOpen (bool on)
{
    vesk::settings::setFlag ("presetKeepOpen", on);
}

void OstrelEditor::showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options)
{
    menu.setLookAndFeel (&menuLook);
    // A menu is a window of its own, which the editor's tooltip window does not serve: while
    // one is open its help rows get a tooltip window of their own.
    if (tooltipWindow != nullptr && menuTooltipWindow == nullptr)
    {
        menuTooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, kTooltipDelayMs);
        menuTooltipWindow->setLookAndFeel (&tooltipLook);
        menuTooltipWindow->setAlwaysOnTop (true);
    }
    const juce::ScopedValueSetter<bool> showing (showingMenu, true);
    menu.showMenuAsync (options,
                        [safe = juce::Component::SafePointer<OstrelEditor> (this)] (int)
                        {
                            if (auto* e = safe.getComponent(); e != nullptr && e->menuTooltipWindow != nullptr)
                            {
                                e->menuTooltipWindow->setLookAndFeel (nullptr);
                                e->menuTooltipWindow.reset();
                            }
                        });
}

void OstrelEditor::MenuLook::preparePopupMenuWindow (juce::Component& window)
{
    vesk::MenuLook::preparePopupMenuWindow (window);
    if (editor.opensMenuNow())
    {
        auto& windows = editor.menuWindows;
        windows.erase (std::remove (windows.begin(), windows.end(), nullptr), windows.end());
        windows.emplace_back (&window);
    }
}

bool OstrelEditor::opensMenuNow() const
{
    if (showingMenu)
        return true;
    const auto* underPointer = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto mine = [this] (const juce::Component* c) { return c != nullptr && (c == this || isParentOf (c)); };
    return mine (underPointer) || mine (focused);
}

void OstrelEditor::dismissOwnMenus()
{
    // Only this editor's: another instance's editor may have a menu open at the same time.
    for (auto& window : std::exchange (menuWindows, {}))
        if (auto* w = window.getComponent(); w != nullptr && w->isVisible())
        {
            w->setLookAndFeel (nullptr);
            // Escape closes the whole menu a window belongs to, as a click outside it does.
            w->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
}
