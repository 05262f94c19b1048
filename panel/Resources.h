#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>

// The user-interface resource table UiData is generated at build time from the artwork that the
// artwork tool draws, and that tool links the plug-in's shared code: so the shared code cannot
// include the generated header, and declares here what it reads of the table. Everything else
// that links the shared code gets the table (ostrel_ui_data) with it.
namespace UiData
{
// Generated: the resource names, the file names they were built from, and the lookup by resource
// name (null and 0 for a null, empty or unknown name).
extern const char* namedResourceList[];
extern const char* originalFilenames[];
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);

// The file names under the name the panel code uses for them, and how many entries the table
// has; defined beside the generated table.
extern const char* const* const fileNames;
extern const int fileCount;

// The bytes of the resource built from that file ("bg_2x.jpg", "ui_layout.json"); the name must
// match exactly, case included. Null and 0 when no entry has that file name.
const char* findByFileName (const juce::String& fileName, int& dataSizeInBytes);
} // namespace UiData

// The panel's images and layout, read from UiData. Message thread only, apart from the user
// count.
namespace kelvra::ui
{
// The decoded panel images by file name, a null image for a file that has none; shared by every
// panel of every processor in the process.
std::map<juce::String, juce::Image>& panelImageCache();
void clearPanelImageCache();

// Live processors that may use the cache: each processor raises it when built and lowers it when
// destroyed, and the one that brings it to zero clears the cache.
extern std::atomic<int> panelImageCacheUsers;

// partName + "_1x." + extension, or "_2x." when hiDpi, decoded once per process; a null image
// when there is no such file or its bytes are no image. Shadows are partName + "_shadow", the
// background "bg" with "jpg".
juce::Image panelImage (const juce::String& partName, const juce::String& extension, bool hiDpi);

// The parsed "ui_layout.json", parsed on the first call; void when the resource is missing or is
// not JSON.
const juce::var& panelLayout();

// A layout box [x1, y1, x2, y2] in design units as the rectangle (x1, y1, x2 - x1, y2 - y1).
juce::Rectangle<float> boxFromVar (const juce::var& box);

// The "box" of a part of the layout's "parts".
juce::Rectangle<float> partBox (const juce::var& parts, const juce::String& partName);

// A new drawable of the embedded SVG built from that file ("monogram-cream.svg"); null when there
// is no such resource or it does not parse.
std::unique_ptr<juce::Drawable> svgResource (const juce::String& fileName);

// The square a knob answers the mouse in: 1.15 times its "radius" around its "centre".
juce::Rectangle<float> knobHitBox (const juce::var& parts, const juce::String& partName);
} // namespace kelvra::ui
