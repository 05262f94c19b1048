#pragma once

#include "processor/OstrelProcessor.h"

// The plug-in as hosts create it (createPluginFilter): the processor with what lies above it
// wired in. It opens the editor, holds this instance's share of the process-wide online jobs and
// panel image cache, and writes the log lines support reads first: creation, each prepare and a
// host state that could not be read. Both modules, the in-process tests of the whole plug-in and
// the benchmarks create this type.
class OstrelPlugin final : public OstrelProcessor
{
public:
    OstrelPlugin();
    ~OstrelPlugin() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
};
