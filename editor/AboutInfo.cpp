/*
 * Fills the about card's record for this product and supplies the update-state translation and the
 * manual search it uses. aboutInfo sets names, images, version, credits and addresses. It binds
 * updateInfo to the process-wide update checker and openManual to a local-first search that falls
 * back to the manual's web page.
 */
#include "editor/AboutInfo.h"

#include "online/UpdateChecker.h"
#include "panel/Resources.h"
#include "style/BuildNumber.h"
#include "style/GlassSettings.h"
#include "style/SystemOpen.h"

namespace kelvra::ui
{
namespace
{
const juce::String kSiteRoot { "https://www.veskdsp.com/" };
const juce::String kProductName { JucePlugin_Name };
const juce::String kMaker { JucePlugin_Manufacturer };

juce::String manualPage()
{
    // Built from the site root, so the web page and the site key share one base.
    return kSiteRoot + "ostrel" + "/manual";
}
} // namespace

vesk::AboutInfo aboutInfo()
{
    vesk::AboutInfo info;
    info.productName = kProductName;
    info.tagline = "HYBRID TUBE PROGRAM EQ";
    info.monogram = svgResource ("monogram-cream.svg");
    info.wordmark = svgResource ("wordmark-cream.svg");
    info.makerLogo = svgResource ("vesk-horizontal-reversed.svg");
    info.version = JucePlugin_VersionString;
    info.build = buildNumber();
    info.creditLines = { "Designed and built by " + kMaker,
                         juce::String (juce::CharPointer_UTF8 (
                             "Made with JUCE \xc2\xb7 Licensed under the GNU GPL, version 3 or later")) };
    info.trademarkLine = kProductName + " and " + kMaker + " are trademarks of " + kMaker + ".";
    info.manualUrl = manualPage();
    info.siteUrl = kSiteRoot;
    info.accent = vesk::accentColour();
    info.updateInfo = [] { return aboutUpdate (vesk::online::UpdateChecker::instance()); };
    info.openManual = [] { openManual(); };
    return info;
}

vesk::AboutUpdate aboutUpdate (const vesk::online::UpdateChecker& checker)
{
    using State = vesk::online::UpdateChecker::State;
    // An available update comes first. After it, updateAvailable with no update held reads as
    // upToDate, and any unlisted state as not checked.
    if (checker.isUpdateAvailable())
        return { State::updateAvailable, checker.info().latest };

    switch (checker.state.load())
    {
        case State::upToDate:
        case State::updateAvailable:
            return { State::upToDate, {} };
        case State::checkFailed:
            return { State::checkFailed, {} };
        default:
            return {};
    }
}

void openManual()
{
    // The documents folder is searched before the applications folder.
    openManual ({ juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                  juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory) });
}

void openManual (const juce::Array<juce::File>& folders)
{
    const auto fileName = kProductName + "-User-Manual.pdf";
    for (const auto& folder : folders)
    {
        const auto manual = folder.getChildFile (kMaker).getChildFile (kProductName).getChildFile (fileName);
        // A file that exists but does not open moves the search on to the next folder.
        if (manual.existsAsFile() && vesk::openInSystem (manual.getFullPathName()))
            return;
    }
    // Reached when no folder yielded an opened file, including when the list is empty.
    vesk::openInSystem (manualPage());
}
} // namespace kelvra::ui
