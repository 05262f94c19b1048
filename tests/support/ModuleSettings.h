#pragma once

#include <juce_core/juce_core.h>

namespace ostrel::test
{
// The settings file of the plug-in under test, in the temporary home folder the module tests
// give it (ModuleHome.cpp). A module reads it once while it runs; it reads it again only after
// its last instance has gone.
inline juce::File moduleSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Vesk DSP/OSTREL/settings.xml");
}

// The settings the module tests start from: the update check pointed at a closed port on this
// machine, and the quick start seen (editors then open on the front panel, as a returning
// user's do) unless asked otherwise.
inline void writeModuleSettings (bool quickStartSeen = true)
{
    const auto settings = moduleSettingsFile();
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText (
        juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                      "  <VALUE name=\"updateUrl\" val=\"http://127.0.0.1:9/updates/ostrel.json\"/>\n") +
            (quickStartSeen ? "  <VALUE name=\"quickStartSeen\" val=\"1\"/>\n" : "") + "</PROPERTIES>\n",
        false, false, "\n");
}

// A user preset's file in the plug-in's presets folder, as the plug-in names it.
inline juce::File moduleUserPresetFile (const juce::String& name)
{
    return moduleSettingsFile().getSiblingFile ("Presets").getChildFile (name + ".ostrel");
}

// A user preset file of that name as a user's earlier save left it, holding drive alone.
inline juce::File writeModuleUserPreset (const juce::String& name, double drive)
{
    const auto file = moduleUserPresetFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OSTRELPRESET drive=\"" +
                              juce::String (drive, 1) + "\" presetName=\"" + name +
                              "\" presetCategory=\"User\" presetTags=\"\" presetDescription=\"\"/>\n",
                          false, false, "\n");
    return file;
}

// A yes/no setting as the file on disk holds it now.
inline bool moduleSettingsFlag (const char* key)
{
    const auto xml = juce::parseXML (moduleSettingsFile());
    if (xml == nullptr)
        return false;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == key)
            return value->getStringAttribute ("val").getIntValue() != 0;
    return false;
}
} // namespace ostrel::test
