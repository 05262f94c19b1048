// The cache and its user count live apart from the lookups that read the resource table, so
// that the processor, which clears the cache, links without the table.

#include "panel/Resources.h"

namespace kelvra::ui
{
std::atomic<int> panelImageCacheUsers { 0 };

std::map<juce::String, juce::Image>& panelImageCache()
{
    static std::map<juce::String, juce::Image> cache;
    return cache;
}

void clearPanelImageCache()
{
    panelImageCache().clear();
}
} // namespace kelvra::ui
