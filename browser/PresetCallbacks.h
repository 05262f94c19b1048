#pragma once

#include "browser/PresetBrowser.h"

class OstrelProcessor;

namespace kelvra::ui
{
// The browser's links to the preset library, the settings and the platform: the rows, the
// sections, the stage chips, favourites, recent and hidden presets, rename, delete, "Show in
// folder" and the current preset. load, editMeta, saveAs, close, keepOpen and setKeepOpen are
// left empty for the editor to fill. Hooks that need the processor hold a reference to it, so
// the record must not outlive it. Message thread.
vesk::PresetBrowser::Callbacks presetCallbacks (OstrelProcessor& processor);
} // namespace kelvra::ui
