// The main menu and the control menus: every row's text, right-hand text, tick, enabled state and
// help, and their actions run against a real processor.

#include "tests/editor/EditorFixture.h"

#include <cmath>

namespace
{
using ostrel::test::EditorFixture;
using ostrel::test::findRow;
using ostrel::test::hasRow;
using ostrel::test::MenuRow;
using ostrel::test::utf8;
using ostrel::test::walk;

struct EditorMenus : EditorFixture
{
    std::vector<MenuRow> mainMenu() { return walk (editor->buildMainMenu()); }
    std::vector<MenuRow> controlMenu (const juce::String& id) { return walk (editor->buildControlMenu (id)); }

    static void run (const MenuRow& row)
    {
        ASSERT_TRUE (row.item.action != nullptr) << row.path;
        row.item.action();
    }
};

// Every visible row follows the menus' conventions: help rows are a heading in capitals, " · "
// and an explanation; rows that open a dialog end in an ellipsis; no two separators meet.
TEST_F (EditorMenus, RowsFollowTheConventions)
{
    const auto dot = utf8 (" \xc2\xb7 ");
    for (const auto& rows : { mainMenu(), controlMenu ("lowBoost"), controlMenu ("chan"), controlMenu ("eqin") })
    {
        bool lastWasSeparator = true;
        for (const auto& row : rows)
        {
            if (row.item.isSeparator)
            {
                EXPECT_FALSE (lastWasSeparator) << "two separators meet before " << row.path;
                lastWasSeparator = true;
                continue;
            }
            lastWasSeparator = false;
            if (row.help.isNotEmpty())
            {
                const auto heading = row.help.upToFirstOccurrenceOf (dot, false, false);
                EXPECT_TRUE (row.help.contains (dot)) << row.path;
                EXPECT_EQ (heading, heading.toUpperCase()) << row.path;
            }
            if (row.item.text.containsIgnoreCase ("file"))
            {
                EXPECT_TRUE (row.item.text.endsWith (utf8 ("\xe2\x80\xa6")) || row.item.text == "Open presets folder")
                    << row.path;
            }
        }
    }
}

TEST_F (EditorMenus, MainMenuRowsShowTheCurrentState)
{
    setPlain ("os", 2.0f);
    setPlain ("autogain", 1.0f);
    auto rows = mainMenu();
    EXPECT_EQ (rows.front().item.text, "Init preset") << "no update row without an update";

    const struct
    {
        const char* path;
        const char* rightText;
        bool ticked;
        bool enabled;
    } expected[] = {
        { "Show hidden presets", "OFF", false, true },
        { "Keep preset list open", "OFF", false, true },
        { "UI size", "100 %", false, true },
        { "UI size > 100 %", "", true, true },
        { "UI size > 125 %", "", false, true },
        { "Tooltips", "ON", false, true },
        { "EQ curve", "OFF", false, true },
        { "Oversampling", "4x", false, true },
        { "Oversampling > 2x", "default", false, true },
        { "Oversampling > 4x", "", true, true },
        { "Stage > TUBE", "default", true, true },
        { "Channel > STEREO", "default", true, true },
        { "EQ in", "ON", false, true },
        { "Auto gain", "ON", false, true },
        { "Delta", "OFF", false, true },
        { "MIDI learn", "", false, true },
        { "MIDI learn > No mappings yet", "Right-click a control", false, false },
        { "MIDI learn > Clear all", "", false, false },
        { "Check for updates", "ON", false, true },
        { "About OSTREL", "v1.1.1", false, true },
    };
    for (const auto& e : expected)
    {
        const auto row = findRow (rows, e.path);
        EXPECT_EQ (row.item.shortcutKeyDescription, e.rightText) << e.path;
        EXPECT_EQ (row.item.isTicked, e.ticked) << e.path;
        EXPECT_EQ (row.item.isEnabled, e.enabled) << e.path;
    }
    EXPECT_FALSE (hasRow (rows, utf8 ("Copy L \xe2\x86\x92 R"))) << "no side rows in stereo";
    EXPECT_EQ (findRow (rows, "Tooltips").help, utf8 ("TOOLTIPS \xc2\xb7 show or hide these help balloons"));
    EXPECT_EQ (findRow (rows, "Stage").help, kelvra::ui::helpText ("stage"));
    EXPECT_TRUE (findRow (rows, "UI size > 100 %").help.isEmpty());

    // A dragged scale of 1.6 reads 160 % and ticks no step.
    editor->setSize (1600, 800);
    rows = mainMenu();
    EXPECT_EQ (findRow (rows, "UI size").item.shortcutKeyDescription, "160 %");
    for (const auto* step : { "75 %", "100 %", "125 %", "150 %", "200 %" })
        EXPECT_FALSE (findRow (rows, juce::String ("UI size > ") + step).item.isTicked) << step;
}

TEST_F (EditorMenus, MainMenuActionsChangeTheProcessorAndTheSettings)
{
    auto rows = mainMenu();
    run (findRow (rows, "UI size > 125 %"));
    EXPECT_EQ (editor->getWidth(), 1250);
    EXPECT_FLOAT_EQ (processor.platform.uiSize.load(), 1.25f);

    run (findRow (rows, "Oversampling > 1x"));
    EXPECT_EQ (juce::roundToInt (param ("os").convertFrom0to1 (param ("os").getValue())), 0);
    run (findRow (rows, "Auto gain"));
    EXPECT_GE (param ("autogain").getValue(), 0.5f);
    run (findRow (rows, "Delta"));
    EXPECT_GE (param ("delta").getValue(), 0.5f);

    run (findRow (rows, "Tooltips"));
    EXPECT_FALSE (vesk::settings::properties()->getBoolValue ("tooltips", true));
    EXPECT_EQ (editor->getTooltipWindow(), nullptr);
    run (findRow (rows, "EQ curve"));
    EXPECT_TRUE (editor->getPanel().isCurveVisible());
    run (findRow (rows, "Keep preset list open"));
    EXPECT_TRUE (vesk::settings::properties()->getBoolValue ("presetKeepOpen", false));
    run (findRow (rows, "Show hidden presets"));
    EXPECT_TRUE (vesk::settings::properties()->getBoolValue ("showHiddenPresets", false));
    run (findRow (rows, "Check for updates"));
    EXPECT_FALSE (vesk::settings::properties()->getBoolValue ("checkForUpdates", true));

    rows = mainMenu();
    EXPECT_EQ (findRow (rows, "Tooltips").item.shortcutKeyDescription, "OFF");
    EXPECT_EQ (findRow (rows, "EQ curve").item.shortcutKeyDescription, "ON");
    EXPECT_EQ (findRow (rows, "UI size > 125 %").item.isTicked, true);

    // Choosing the current choice still sends one gesture.
    int gestures = 0;
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int& count;
        explicit Counter (int& c)
            : count (c)
        {
        }
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { count += starting ? 1 : 0; }
    } counter (gestures);
    param ("stage").addListener (&counter);
    run (findRow (mainMenu(), "Stage > TUBE"));
    param ("stage").removeListener (&counter);
    EXPECT_EQ (gestures, 1);

    // Init loads the factory "Init": every musical control back to its default.
    setPlain ("drive", 9.0f);
    run (findRow (mainMenu(), "Init preset"));
    const auto driveIsDefault = [this]
    { return std::abs (param ("drive").getValue() - param ("drive").getDefaultValue()) <= 1e-6f; };
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil (driveIsDefault, 5000))
        << param ("drive").getValue() << " is not the default";
}

TEST_F (EditorMenus, SideRowsInTheDualModes)
{
    setPlain ("chan", 2.0f);
    setPlain ("air", 7.0f);
    const auto rows = mainMenu();
    const auto arrow = utf8 (" \xe2\x86\x92 ");
    for (const auto& text : { "Copy M" + arrow + "S", "Copy S" + arrow + "M", juce::String ("Swap M and S"),
                              juce::String ("Reset M"), juce::String ("Reset S") })
    {
        EXPECT_TRUE (hasRow (rows, text)) << text;
        EXPECT_TRUE (hasRow (controlMenu ("chan"), text)) << text;
    }
    run (findRow (rows, "Copy M" + arrow + "S"));
    EXPECT_FLOAT_EQ (param ("air2").getValue(), param ("air").getValue());
    run (findRow (rows, "Reset M"));
    EXPECT_FLOAT_EQ (param ("air").getValue(), param ("air").getDefaultValue());
    run (findRow (rows, "Swap M and S"));
    EXPECT_FLOAT_EQ (param ("air").getValue(), param ("air").convertTo0to1 (7.0f));
}

TEST_F (EditorMenus, ControlMenusByKindOfParameter)
{
    // A knob: default, typed value, learn, help.
    auto rows = controlMenu ("drive");
    EXPECT_EQ (rows.front().item.text, param ("drive").getName (40));
    EXPECT_TRUE (rows.front().item.isSectionHeader);
    const auto defaultRow =
        findRow (rows, "Default (" + param ("drive").getText (param ("drive").getDefaultValue(), 24) + ")");
    EXPECT_EQ (defaultRow.item.shortcutKeyDescription, "Dbl-click");
    setPlain ("drive", 8.0f);
    run (defaultRow);
    EXPECT_FLOAT_EQ (param ("drive").getValue(), param ("drive").getDefaultValue());
    run (findRow (rows, utf8 ("Type a value\xe2\x80\xa6")));
    EXPECT_NE (editor->getPanel().getValueEditor(), nullptr);
    EXPECT_TRUE (hasRow (rows, "MIDI learn"));
    EXPECT_TRUE (hasRow (rows, kelvra::ui::helpText ("drive")));
    EXPECT_FALSE (findRow (rows, kelvra::ui::helpText ("drive")).item.isEnabled);

    // A switch: Off and On, no default row.
    rows = controlMenu ("eqin");
    EXPECT_TRUE (findRow (rows, "On").item.isTicked);
    EXPECT_FALSE (findRow (rows, "Off").item.isTicked);
    EXPECT_FALSE (hasRow (rows, utf8 ("Type a value\xe2\x80\xa6")));
    run (findRow (rows, "Off"));
    EXPECT_LT (param ("eqin").getValue(), 0.5f);

    // A choice: its choices, no "default" mark, no side rows in stereo.
    rows = controlMenu ("stage");
    EXPECT_TRUE (findRow (rows, "TUBE").item.isTicked);
    EXPECT_EQ (findRow (rows, "TUBE").item.shortcutKeyDescription, "");
    run (findRow (rows, "IRON"));
    EXPECT_EQ (juce::roundToInt (param ("stage").convertFrom0to1 (param ("stage").getValue())), 2);
    EXPECT_FALSE (hasRow (controlMenu ("chan"), "Reset L"));

    // An unknown id gives an empty menu.
    EXPECT_TRUE (controlMenu ("nothing").empty());
}

TEST_F (EditorMenus, MidiLearnRows)
{
    auto& map = processor.platform.midiLearn;

    // Learning from the control menu arms the map; the row then cancels.
    run (findRow (controlMenu ("drive"), "MIDI learn"));
    EXPECT_EQ (map.learningParameterId(), "drive");
    auto rows = controlMenu ("drive");
    EXPECT_TRUE (hasRow (rows, "Cancel MIDI learn"));
    EXPECT_FALSE (hasRow (rows, "MIDI learn"));
    auto main = mainMenu();
    EXPECT_EQ (findRow (main, "MIDI learn > Cancel learn").item.shortcutKeyDescription, param ("drive").getName (32));
    EXPECT_TRUE (findRow (main, "MIDI learn > Learn > " + param ("drive").getName (32)).item.isTicked);
    run (findRow (rows, "Cancel MIDI learn"));
    EXPECT_TRUE (map.learningParameterId().isEmpty());

    // Controller 74 learned for the drive knob.
    map.startLearning ("drive");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 64), 0);
    map.processMidi (midi);
    map.applyPending();
    ASSERT_EQ (map.ccOf ("drive"), 74);

    rows = controlMenu ("drive");
    EXPECT_TRUE (hasRow (rows, "MIDI learn (now CC 74)"));
    EXPECT_TRUE (hasRow (rows, "Clear MIDI (CC 74)"));
    main = mainMenu();
    EXPECT_EQ (findRow (main, "MIDI learn").item.shortcutKeyDescription, "1 CC");
    EXPECT_EQ (findRow (main, "MIDI learn > Learn > " + param ("drive").getName (32)).item.shortcutKeyDescription,
               "CC 74");
    const auto forget = findRow (main, "MIDI learn > Forget CC 74  " + param ("drive").getName (32));
    EXPECT_EQ (forget.help, utf8 ("FORGET \xc2\xb7 removes this controller from the control"));
    EXPECT_TRUE (findRow (main, "MIDI learn > Clear all").item.isEnabled);
    run (forget);
    EXPECT_EQ (map.ccOf ("drive"), -1);
}

// Actions held by a menu that outlives the editor do nothing.
TEST_F (EditorMenus, ActionsDoNothingOnceTheEditorIsGone)
{
    const auto rows = mainMenu();
    editor.reset();
    run (findRow (rows, "UI size > 200 %"));
    run (findRow (rows, "Tooltips"));
    run (findRow (rows, "MIDI learn > Learn > " + param ("drive").getName (32)));
    EXPECT_TRUE (processor.platform.midiLearn.learningParameterId().isEmpty());
    EXPECT_FLOAT_EQ (processor.platform.uiSize.load(), 0.0f);
}
} // namespace

namespace
{
// Every component on the desktop, depth first.
void collect (juce::Component& c, std::vector<juce::Component*>& out)
{
    out.push_back (&c);
    for (auto* child : c.getChildren())
        collect (*child, out);
}

std::vector<juce::Component*> desktopComponents()
{
    std::vector<juce::Component*> all;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        collect (*desktop.getComponent (i), all);
    return all;
}

// The help rows of an open menu show their tips: the menu is a window of its own, which the
// editor's tooltip window does not serve.
TEST_F (EditorMenus, HelpRowsShowTheirTipsInAnOpenMenu)
{
    putOnDisplay();
    // The user has clicked into the window: a menu of an application without focus closes.
    ASSERT_TRUE (ostrel::test::focusWindow (*editor)) << "the display gave the editor no focus";

    editor->showMainMenu();
    juce::Component::SafePointer<vesk::TipRow> row;
    const auto rowShows = [&row]
    {
        for (auto* c : desktopComponents())
            if (auto* tip = dynamic_cast<vesk::TipRow*> (c);
                tip != nullptr && tip->getItem().text == "Tooltips" && tip->isShowing())
                row = tip;
        return row != nullptr;
    };
    ASSERT_TRUE (ostrel::test::pumpMessagesUntil (rowShows, 10000)) << "the main menu did not open";
    ASSERT_NE (editor->getMenuTooltipWindow(), nullptr);

    // The pointer rests on the row. The display reports what lies under the pointer only as it
    // moves, which it may do before the menu's window is on the screen, and the menu may still
    // be placed as it settles: until the row is under the pointer, each turn moves the pointer to
    // the row's centre as it is then, a pixel either way, too little to restart the tip's delay.
    const auto underPointer = [] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(); };
    const auto rowUnderPointer = [&row, &underPointer]
    {
        const auto* under = underPointer();
        return row != nullptr && (under == row.getComponent() || row->isParentOf (under));
    };
    bool nudged = false;
    const auto pointAtRow = [&row, &nudged, &rowUnderPointer]
    {
        if (row != nullptr && !rowUnderPointer())
        {
            nudged = !nudged;
            juce::Desktop::setMousePosition (row->getScreenBounds().getCentre().translated (nudged ? 1 : 0, 0));
        }
    };
    const auto tipShown = [this, &row]
    {
        auto* tips = editor->getMenuTooltipWindow();
        return row == nullptr || (tips != nullptr && tips->isVisible());
    };
    pointAtRow();
    const bool shown = ostrel::test::waitUntil (
        tipShown,
        [&pointAtRow]
        {
            ostrel::test::turnMessageLoop();
            pointAtRow();
        },
        10000);
    ASSERT_NE (row, nullptr) << "the menu closed before its tooltip showed";
    ASSERT_TRUE (shown) << "no tooltip over a help row; the row at " << row->getScreenBounds().toString()
                        << ", the pointer at " << juce::Desktop::getMousePosition().toString()
                        << (rowUnderPointer() ? ", over the row" : ", not over the row");
    EXPECT_EQ (editor->getMenuTooltipWindow()->getTipFor (*row), row->getTooltip());

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([this] { return editor->getMenuTooltipWindow() == nullptr; }, 5000))
        << "the menu's tooltip window goes with it";
    editor->removeFromDesktop();
}

// The framework's menu windows on the screen, with whether each shows the main menu's rows.
struct OpenMenus
{
    int windows = 0;
    int mainMenus = 0;
};

OpenMenus openMenus()
{
    OpenMenus open;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->getName() == "menu" && window->isVisible())
        {
            ++open.windows;
            std::vector<juce::Component*> inside;
            collect (*window, inside);
            for (auto* c : inside)
                if (auto* tip = dynamic_cast<vesk::TipRow*> (c); tip != nullptr && tip->getItem().text == "Tooltips")
                    ++open.mainMenus;
        }
    return open;
}

// Two instances in one host, each editor with a menu open: closing one editor closes its own
// menu and leaves the other's open.
TEST_F (EditorMenus, ClosingAnEditorClosesItsOwnMenusOnly)
{
    OstrelPlugin otherProcessor;
    std::unique_ptr<OstrelEditor> other (dynamic_cast<OstrelEditor*> (otherProcessor.createEditor()));
    ASSERT_NE (other, nullptr);
    for (auto* e : { editor.get(), other.get() })
    {
        e->addToDesktop (0);
        e->setVisible (true);
    }
    other->setTopLeftPosition (0, 600);
    // The second menu opens at the pointer, which is kept off the first.
    juce::Desktop::setMousePosition ({ 300, 900 });
    // The user has clicked into the window: a menu of an application without focus closes.
    ASSERT_TRUE (ostrel::test::focusWindow (*editor)) << "the display gave the editor no focus";

    editor->showMainMenu();
    other->showControlMenu ("drive");
    ASSERT_TRUE (ostrel::test::pumpMessagesUntil ([] { return openMenus().windows == 2; }, 10000))
        << "both menus did not open";

    other.reset();
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([] { return openMenus().windows < 2; }, 5000))
        << "the closed editor's menu stays";
    // Whatever the closing posted has run: a menu it wrongly closed would be gone by now.
    ASSERT_TRUE (ostrel::test::pumpPostedMessages());
    EXPECT_EQ (openMenus().windows, 1) << "the other editor's menu went with it";
    EXPECT_EQ (openMenus().mainMenus, 1) << "the menu left open is not the other editor's";

    editor.reset();
    EXPECT_TRUE (ostrel::test::pumpMessagesUntil ([] { return openMenus().windows == 0; }, 5000))
        << "a menu outlives its editor";
}
} // namespace
