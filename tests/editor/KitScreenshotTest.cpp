// Renders the visual kit at 1x and 2x into PNG files under the build folder, for a person to
// look at: a real popup menu with rows of every kind, glass buttons in every state, the top
// bar's keys, a glass overlay card over a sample panel, a tooltip and a field in its well.

#include "editor/GlassOverlay.h"
#include "style/GlassButton.h"
#include "style/GlassDrawing.h"
#include "style/GlassSettings.h"
#include "style/HelpTexts.h"
#include "style/LookAndFeel.h"
#include "style/MenuDrawing.h"
#include "style/MenuItems.h"
#include "style/Palette.h"
#include "style/ToolGlyphs.h"
#include "style/ToolKey.h"
#include "style/Typefaces.h"

#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
using ostrel::test::saveScreenshot;

namespace palette = vesk::palette;

using ostrel::test::utf8;

// A stand-in for the front panel: knobs, lamps and lettering for the glass to blur.
struct SamplePanel : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient::vertical (palette::warm3, 0.0f, palette::warm1, (float) getHeight()));
        g.fillAll();
        for (int i = 0; i < 10; ++i)
        {
            const auto centre = juce::Point<float> (70.0f + 140.0f * (float) i, 330.0f);
            g.setColour (palette::warm0);
            g.fillEllipse (juce::Rectangle<float> (90.0f, 90.0f).withCentre (centre));
            g.setColour (palette::amber);
            g.drawEllipse (juce::Rectangle<float> (80.0f, 80.0f).withCentre (centre), 4.0f);
            g.setColour (palette::cream);
            g.fillRect (juce::Rectangle<float> (4.0f, 30.0f).withCentre (centre.translated (0.0f, -20.0f)));
        }
        g.setColour (palette::coral);
        g.fillEllipse (1250.0f, 80.0f, 40.0f, 40.0f);
        g.setColour (palette::cream);
        g.setFont (vesk::uiFont (3, 90.0f, 0.05f));
        g.drawText ("OSTREL", getLocalBounds().withHeight (200), juce::Justification::centred, false);
    }
};

// What the card shows: the kit's pieces in rows.
struct KitSheet : juce::Component
{
    KitSheet()
    {
        const struct
        {
            const char* text;
            bool accent, lit, enabled;
            juce::Button::ButtonState state;
        } buttons[] = {
            { "FACTORY", false, false, true, juce::Button::buttonNormal },
            { "USER", false, false, true, juce::Button::buttonOver },
            { "DELETE", false, false, true, juce::Button::buttonDown },
            { "KEEP OPEN", false, true, true, juce::Button::buttonNormal },
            { "LOAD", true, false, true, juce::Button::buttonNormal },
            { "LOAD", true, false, true, juce::Button::buttonOver },
            { "LOAD", true, false, true, juce::Button::buttonDown },
            { "SAVE AS...", false, false, false, juce::Button::buttonNormal },
            { "LOAD", true, false, false, juce::Button::buttonNormal },
        };
        int x = 24;
        int y = 64;
        for (const auto& b : buttons)
        {
            auto& button = *glassButtons.add (std::make_unique<vesk::GlassButton> (b.text));
            button.accent = b.accent;
            button.lit = b.lit;
            button.setEnabled (b.enabled);
            button.setState (b.state);
            addAndMakeVisible (button);
            if (x + 104 > 576)
            {
                x = 24;
                y += 38;
            }
            button.setBounds (x, y, 100, 30);
            x += 106;
        }

        const struct
        {
            const char* name;
            const char* glyph;
            float size;
            bool toggles, on;
            juce::Button::ButtonState state;
            int width;
        } keys[] = {
            { "prev", "\xe2\x80\xb9", 17.0f, false, false, juce::Button::buttonNormal, 22 },
            { "next", "\xe2\x80\xba", 17.0f, false, false, juce::Button::buttonNormal, 22 },
            { "default", "\xe2\x9f\xb2", 14.0f, false, false, juce::Button::buttonNormal, 24 },
            { "SAVE", nullptr, 15.0f, false, false, juce::Button::buttonOver, 40 },
            { "SAVE AS", nullptr, 15.0f, false, false, juce::Button::buttonNormal, 54 },
            { "undo", "\xe2\x86\xb6", 15.0f, false, false, juce::Button::buttonNormal, 24 },
            { "redo", "\xe2\x86\xb7", 15.0f, false, false, juce::Button::buttonNormal, 24 },
            { "A", nullptr, 15.0f, true, true, juce::Button::buttonOver, 24 },
            { "B", nullptr, 15.0f, true, false, juce::Button::buttonNormal, 24 },
            { "COPY", nullptr, 15.0f, false, true, juce::Button::buttonDown, 42 },
            { "menu", "\xe2\x98\xb0", 15.0f, false, false, juce::Button::buttonNormal, 24 },
        };
        x = 34;
        for (const auto& k : keys)
        {
            auto& key = *toolKeys.add (std::make_unique<vesk::parts::ToolKey> (k.name, k.toggles));
            key.glyph = k.glyph;
            key.glyphSize = k.size;
            key.setToggleState (k.on, juce::dontSendNotification);
            key.setState (k.state);
            addAndMakeVisible (key);
            key.setBounds (x, 152, k.width, 22);
            x += k.width + 6;
        }

        vesk::styleField (search, "Search presets", true);
        addAndMakeVisible (search);
        search.setBounds (24, 240, 260, 32);
        vesk::styleField (name, "Preset name", false);
        name.setText (utf8 ("Warm bus \xe2\x80\x94 A \xe2\x86\x92 B"));
        addAndMakeVisible (name);
        name.setBounds (300, 240, 260, 32);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (palette::gold);
        g.setFont (vesk::uiFont (2, 20.0f, 0.08f));
        g.drawText ("VISUAL KIT", 24, 18, 300, 30, juce::Justification::centredLeft, false);

        // The top bar strip behind the tool keys, with our own symbol outlines beside it.
        g.setColour (palette::warm1);
        g.fillRoundedRectangle (24.0f, 146.0f, 552.0f, 34.0f, 6.0f);
        g.setColour (palette::warm7);
        float x = 40.0f;
        for (const auto* glyph :
             { "\xe2\x80\xb9", "\xe2\x80\xba", "\xe2\x9f\xb2", "\xe2\x86\xb6", "\xe2\x86\xb7", "\xe2\x98\xb0" })
        {
            g.fillPath (vesk::parts::drawnGlyph (utf8 (glyph), 15.0f), juce::AffineTransform::translation (x, 204.0f));
            x += 28.0f;
        }
        g.setFont (vesk::uiFont (1, 11.0f, 0.08f));
        g.drawText ("OWN OUTLINES (WHERE NO FACE HAS THE SYMBOL)", 210, 194, 300, 20, juce::Justification::centredLeft,
                    false);

        vesk::drawWell (g, { 24.0f, 240.0f, 260.0f, 32.0f });
        vesk::drawWell (g, { 300.0f, 240.0f, 260.0f, 32.0f });
        // The search icon the browser draws in the field's left indent.
        g.setColour (palette::warm6);
        g.drawEllipse (36.0f, 249.0f, 11.0f, 11.0f, 1.5f);
        g.drawLine (45.5f, 258.5f, 50.0f, 263.0f, 1.5f);

        // A tooltip as the tooltip window draws it.
        vesk::TooltipLook tooltipLook;
        const auto tip = kelvra::ui::helpText ("drive");
        const auto bounds = tooltipLook.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 2000, 2000 });
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (24, 290);
        tooltipLook.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    }

    juce::OwnedArray<vesk::GlassButton> glassButtons;
    juce::OwnedArray<vesk::parts::ToolKey> toolKeys;
    juce::TextEditor search;
    juce::TextEditor name;
};

// Hosts install an X error handler before they open plug-in windows; the framework leaves that
// to them outside a standalone application. Without one, a window property whose atom the bare
// virtual display (no window manager) does not know ends the process. The handler goes to the
// same Xlib the framework loads at run time.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

// Opens a real popup menu in the menu look and returns its window, with the n-th row highlighted
// from the keyboard.
juce::Component* openMenu (vesk::MenuLook& look, juce::PopupMenu& menu, int highlightedRow)
{
    juce::PopupMenu sizes;
    sizes.addItem (vesk::menuItem (
        "100%", {}, [] {}, true, true));
    sizes.addItem (vesk::menuItem ("150%", {}, [] {}));

    menu.setLookAndFeel (&look);
    menu.addSectionHeader ("Preset");
    menu.addItem (vesk::menuItem ("Init preset", {}, [] {}));
    menu.addItem (vesk::menuItem (utf8 ("Load preset file\xe2\x80\xa6"), "Ctrl+O", [] {}));
    menu.addItem (vesk::menuItem (
        utf8 ("Save preset file\xe2\x80\xa6"), "Ctrl+S", [] {}, false));
    menu.addSeparator();
    menu.addSectionHeader ("Compare");
    menu.addItem (vesk::menuItem (utf8 ("A \xe2\x86\x92 B"), {}, [] {}));
    menu.addItem (vesk::menuItem (utf8 ("Copy L \xe2\x86\x92 R"), {}, [] {}));
    menu.addSeparator();
    menu.addItem (vesk::menuItem (
        "Tooltips", "ON", [] {}, true, true));
    menu.addItem (vesk::menuItem ("Auto gain", "OFF", [] {}));
    menu.addItem (vesk::subMenuItem ("Window size", sizes, "100%"));
    menu.addItem (vesk::subMenuItem ("Oversampling", sizes));
    menu.addItem (vesk::menuItem (kelvra::ui::joinHelp ("Tooltips", "show or hide these help balloons"), {}, [] {}));

    // The window is built and laid out at once. No messages run while it is open: on a virtual
    // display no window has the focus, and the menu closes itself when its timer sees that.
    const auto before = juce::Desktop::getInstance().getNumComponents();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 40, 40, 1, 1 }));
    if (juce::Desktop::getInstance().getNumComponents() <= before)
        return nullptr;
    auto* window = juce::Desktop::getInstance().getComponent (before);
    for (int i = 0; i < highlightedRow; ++i)
        window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    return window;
}

} // namespace

TEST (KitScreenshot, RendersEveryPieceAtOneAndTwoTimes)
{
    // As the editor sets them.
    const auto previousAccent = vesk::accentColour();
    const auto previousAlpha = vesk::glassAlpha();
    vesk::setAccentColour (palette::oxblood);
    vesk::setGlassAlpha (0.86f);

    vesk::MenuLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    constexpr int kWidth = 1400;
    constexpr int kHeight = 600;
    SamplePanel panel;
    panel.setSize (kWidth, kHeight);
    vesk::GlassOverlay overlay (panel, std::make_unique<KitSheet>(), { 600, 360 }, [] {});
    overlay.setBounds (0, 0, kWidth, kHeight);

    ignoreXErrors();
    juce::PopupMenu menu;
    auto* window = openMenu (look, menu, 3);
    ASSERT_NE (window, nullptr) << "the popup menu did not open";

    for (const int scale : { 1, 2 })
    {
        juce::Image sheet (juce::Image::ARGB, kWidth * scale, kHeight * scale, true, juce::SoftwareImageType());
        {
            juce::Graphics g (sheet);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            panel.paintEntireComponent (g, false);
            overlay.paintEntireComponent (g, false);
        }
        // The menu window as the framework lays it out, over the dimmed panel at the left.
        // On a virtual display without compositing the framework makes the menu window opaque and
        // paints it white first; the plug-in's platforms have translucent windows.
        window->setOpaque (false);
        const auto menuImage = window->createComponentSnapshot (window->getLocalBounds(), true, (float) scale);
        {
            juce::Graphics g (sheet);
            g.drawImageAt (menuImage, 20 * scale, 30 * scale);
        }
        saveScreenshot (sheet, "kit_" + juce::String (scale) + "x.png");
        const auto card = juce::Rectangle<int> (kWidth / 2 - 300, kHeight / 2 - 180, 600, 360).expanded (10);
        saveScreenshot (sheet.getClippedImage (card * scale), "card_" + juce::String (scale) + "x.png");
        saveScreenshot (menuImage, "menu_" + juce::String (scale) + "x.png");
    }

    // The menu's window is deleted from the message loop, and must be before its look goes.
    const juce::Component::SafePointer<juce::Component> menuWindow (window);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([&menuWindow] { return menuWindow == nullptr; }, 5000));
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    vesk::setAccentColour (previousAccent);
    vesk::setGlassAlpha (previousAlpha);
}
