#pragma once

#include "editor/AboutCard.h"

#include <juce_core/juce_core.h>

namespace vesk::online
{
class UpdateChecker;
} // namespace vesk::online

// What this product's about card shows, and how it finds its user manual. Message thread only.
namespace kelvra::ui
{
// The about card's record for this product: names, logos, version and build, credit lines, the
// maker's web addresses, the current accent colour, the update state read from the process-wide
// update checker and the manual opener. The check-for-updates function is left empty for the
// editor to bind.
vesk::AboutInfo aboutInfo();

// What the about card shows of the checker: an available update with its version, else the
// state of the last check (state 2 without an update held reads as up to date).
vesk::AboutUpdate aboutUpdate (const vesk::online::UpdateChecker& checker);

// Opens "OSTREL-User-Manual.pdf" from "Vesk DSP/OSTREL" in the user's documents folder, else in
// the global applications folder, in the desktop's viewer; a manual that is missing or does not
// open sends the user to the manual's web page instead.
void openManual();

// The same search over the given folders, in order.
void openManual (const juce::Array<juce::File>& folders);
} // namespace kelvra::ui
