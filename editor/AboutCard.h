#pragma once

#include "style/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{
// What the update-info function reports to the about card.
struct AboutUpdate
{
    int state = 0;       // 0 not checked, 1 up to date, 2 update available, 3 check failed
    juce::String latest; // the available version; only with state 2
};

// Everything an about card shows and does, filled by the product. Any function may be empty.
struct AboutInfo
{
    juce::String productName;
    juce::String tagline;
    // Shared with whoever else holds them; a missing monogram or maker's logo is skipped, a
    // missing wordmark gives the product name in large type.
    std::shared_ptr<juce::Drawable> monogram;
    std::shared_ptr<juce::Drawable> wordmark;
    std::shared_ptr<juce::Drawable> makerLogo;
    juce::String version;
    int build = 0; // 0 leaves the build out of the version row
    juce::String trademarkLine;
    // The lines above the trademark line at the card's foot, the first one a little brighter.
    juce::StringArray creditLines;
    juce::String manualUrl; // opened when there is no open-manual function
    juce::String siteUrl;   // the maker's web site; its address captions the site key
    juce::Colour accent = palette::amber;
    std::function<AboutUpdate()> updateInfo;
    std::function<void()> openManual;
    // Starts a check; the card hands it the function that delivers the check's one-line reply.
    std::function<void (std::function<void (const juce::String&)>)> checkForUpdates;
};

// The about view the editor shows in its glass overlay, designed for 960 x 420: the product's
// monogram, wordmark and tagline on a darker left panel; on the right the version and the state
// of the update check, the keys CHECK FOR UPDATES, MANUAL and the maker's web address, and the
// credit lines beside the maker's logo at the foot. It knows nothing of any product: all of it
// comes in the info record. The owner sets its size. Message thread only.
class AboutCard : public juce::Component
{
public:
    // One line of the table of facts.
    struct Row
    {
        juce::String label;
        juce::String value;
        bool highlight = false; // value drawn in gold
    };

    // The card's glass keys. One with an accent is filled with the colour it points at (read at
    // every paint); one without is a plain glass key.
    class Key : public juce::Button
    {
    public:
        Key (const juce::String& caption, const juce::Colour* accentColour);

        const juce::Colour* accent;

    protected:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    explicit AboutCard (AboutInfo info);

    // Reads the update state again, rebuilds the rows, enables CHECK FOR UPDATES unless a check
    // started here is running, lays the keys out and repaints. The owner calls it whenever the
    // update checker's state changes.
    void refresh();

    // The top of the rows in a card that high: the rows, keys and foot are centred as one block,
    // never starting above 52.
    static int rowsTop (int height, int rowCount);

    const std::vector<Row>& getRows() const noexcept { return rows; }
    bool isChecking() const noexcept { return checking; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void startCheck();
    void openManual();
    void paintLeftPanel (juce::Graphics&);
    void paintRows (juce::Graphics&, float columnWidth);
    void paintFoot (juce::Graphics&, float columnWidth);

    AboutInfo info;
    AboutUpdate update;
    bool checking = false; // a check started with CHECK FOR UPDATES has not answered yet
    juce::String reply;    // what the last check started here answered
    std::vector<Row> rows;
    Key checkKey;
    Key manualKey;
    Key siteKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutCard)
};
} // namespace vesk
