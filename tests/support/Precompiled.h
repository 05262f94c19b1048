// The framework's and the test library's headers, compiled once per build and shared by the test
// programs: reading them again for every test file was most of what the tests cost to compile.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>
