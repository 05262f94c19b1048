/*
 * Builds the plug-in's alerts on the framework's AlertWindow and runs each modally without
 * blocking. makeAlert applies the optional look and the screen-reader description, each caller
 * adds buttons whose result codes it then tests (1 acts, 0 does nothing), and launch hands the
 * window to the framework, which deletes it when dismissed and passes the pressed button's code to
 * the callback.
 */
#include "online/Alerts.h"

#include "online/EditorLink.h"
#include "style/SystemOpen.h"

namespace vesk
{
namespace
{
// The framework lets Return press the only button of an alert; an alert that has no button for
// Return can ignore it instead.
class Alert final : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;

    // Set only by showUpdateAlert when there is no DOWNLOAD button, so that Return does not press
    // LATER as the only button.
    bool ignoreReturn = false;

    bool keyPressed (const juce::KeyPress& key) override
    {
        // Returning true for Return consumes the key before the base class can treat it as a
        // button press; every other key goes on to the base class.
        return (ignoreReturn && key.isKeyCode (juce::KeyPress::returnKey)) || juce::AlertWindow::keyPressed (key);
    }
};

std::unique_ptr<Alert> makeAlert (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title,
                                  const juce::String& message)
{
    auto alert = std::make_unique<Alert> (title, message, juce::MessageBoxIconType::NoIcon, parent);
    if (look != nullptr)
        alert->setLookAndFeel (look);
    // What a screen reader says of the window.
    alert->setDescription (message);
    return alert;
}

// Shown modally without blocking; the window deletes itself when dismissed.
void launch (std::unique_ptr<Alert> alert, std::function<void (int)> done)
{
    // Ownership passes to the modal state: the final true in enterModalState has the framework
    // delete the window when it is dismissed.
    auto* window = alert.release();
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [done = std::move (done)] (int result)
                                 {
                                     // done may be empty, as showNotice passes {}.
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
                // result is the pressed button's code, so Escape or the no button (code 0) never
                // runs onYes.
                if (result == 1 && onYes)
                    onYes();
            });
}

void showUpdateAlert (juce::Component* parent, juce::LookAndFeel* look, const online::UpdateInfo& info)
{
    auto alert = makeAlert (parent, look, "Update available", online::updateAlertText (info));
    const bool downloadable = info.hasDownloadLink();
    if (downloadable)
        alert->addButton ("DOWNLOAD", 1, juce::KeyPress (juce::KeyPress::returnKey));
    else
        alert->ignoreReturn = true;
    alert->addButton ("LATER", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    launch (std::move (alert),
            [link = downloadable ? info.download : juce::String()] (int result)
            {
                if (result == 1 && link.isNotEmpty())
                    openInSystem (link);
            });
}

void showNotice (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title,
                 const juce::String& message)
{
    auto alert = makeAlert (parent, look, title, message);
    // One button with code 0 bound to both keys, so Return and Escape close it alike.
    alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    launch (std::move (alert), {});
}
} // namespace vesk
