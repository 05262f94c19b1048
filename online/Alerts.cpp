#include "online/Alerts.h"

namespace vesk
{
namespace
{
std::unique_ptr<juce::AlertWindow> makeAlert (juce::Component* parent, juce::LookAndFeel* look,
                                              const juce::String& title, const juce::String& message)
{
    auto alert = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, parent);
    if (look != nullptr)
        alert->setLookAndFeel (look);
    // What a screen reader says of the window.
    alert->setDescription (message);
    return alert;
}

// Shown modally without blocking; the window deletes itself when dismissed.
void launch (std::unique_ptr<juce::AlertWindow> alert, std::function<void (int)> done)
{
    auto* window = alert.release();
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [done = std::move (done)] (int result)
                                 {
                                     if (done)
                                         done (result);
                                 }),
                             true);
}
} // namespace

void askYesNo (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title, const juce::String& message,
               const juce::String& yesText, const juce::String& noText, std::function<void()> onYes)
{
    auto alert = makeAlert (parent, look, title, message);
    alert->addButton (yesText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton (noText, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    launch (std::move (alert),
            [onYes = std::move (onYes)] (int result)
            {
                if (result == 1 && onYes)
                    onYes();
            });
}

void showNotice (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title,
                 const juce::String& message)
{
    auto alert = makeAlert (parent, look, title, message);
    alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    launch (std::move (alert), {});
}
} // namespace vesk
