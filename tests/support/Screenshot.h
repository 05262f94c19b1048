#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace ostrel::test
{
// Writes the image as a PNG file of that name into the build's screenshot folder
// (OSTREL_SCREENSHOT_DIR, set by the test's CMake target), for a person to look at.
inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (OSTREL_SCREENSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
    EXPECT_GT (file.getSize(), 1000) << file.getFullPathName();
}
} // namespace ostrel::test
