#pragma once

#include <juce_core/juce_core.h>

// Opens folders, files and web pages in the desktop's own applications. The framework's own
// openers hand the text to a shell and run a file that is executable instead of opening it; this
// passes the target as one argument to the desktop's opener, so no text can become a command and
// nothing is run. Message thread only.
namespace vesk
{
// The desktop's opener program (xdg-open on the search path); a non-existent file when there is
// none.
juce::File systemOpener();

// Starts the opener with the target (an absolute path or an address) as its one argument. False
// when it did not start: no opener, a target that is empty or would read as an option, or the
// process could not be made. The opener runs on its own: it is not this process's child, so
// nothing here waits for it or reaps it, and it inherits no descriptor but the standard three (its
// output goes to /dev/null). The opener is given for tests; it defaults to systemOpener().
bool openInSystem (const juce::String& target, const juce::File& opener = systemOpener());
} // namespace vesk
