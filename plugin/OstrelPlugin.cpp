/*
 * Ties each processor to the process-wide services. Construction hands the log writer to the
 * settings code, counts the instance in for the online jobs and the panel image cache, and logs
 * the plug-in's name, version and wrapper. Destruction gives both shares back. The prepare and
 * state-restore overrides let the processor do its work first, then log what came of it.
 */
#include "plugin/OstrelPlugin.h"

#include "editor/OstrelEditor.h"
#include "online/Jobs.h"
#include "online/Log.h"
#include "online/SystemReport.h"
#include "panel/Resources.h"
#include "state/SettingsStore.h"

OstrelPlugin::OstrelPlugin()
{
    vesk::settings::setReporter (&vesk::diagnostics::appendLog);
    ++vesk::online::processorCount;
    ++kelvra::ui::panelImageCacheUsers;

    vesk::diagnostics::appendLog ("Plug-in created: " + getName() + " " + JucePlugin_VersionString + ", " +
                                  vesk::diagnostics::wrapperName (*this));
}

OstrelPlugin::~OstrelPlugin()
{
    // Before the platform goes. The panels' images stay decoded while any processor lives.
    if (--kelvra::ui::panelImageCacheUsers == 0)
        kelvra::ui::clearPanelImageCache();
    // The online jobs outlive editors but not the last processor.
    vesk::online::releaseJobsOfLastProcessor();
}

void OstrelPlugin::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    OstrelProcessor::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    // Logged after the base prepare, so the oversampling factor and latency are the ones the
    // engine was just prepared with.
    vesk::diagnostics::appendLog ("Prepared: " + juce::String (sampleRate, 0) + " Hz, block " +
                                  juce::String (maximumExpectedSamplesPerBlock) + ", oversampling " +
                                  juce::String (engine.factor()) + "x, latency " +
                                  juce::String (engine.latencySamples()) + " samples");
}

void OstrelPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    OstrelProcessor::setStateInformation (data, sizeInBytes);
    // Read only after the base call, since that call is what records whether this block was
    // accepted.
    if (!lastStateAccepted())
        vesk::diagnostics::appendLog ("Host state not restored: the block of " + juce::String (sizeInBytes) +
                                      " bytes could not be read");
}

juce::AudioProcessorEditor* OstrelPlugin::createEditor()
{
    return new OstrelEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OstrelPlugin();
}
