// The generated resource table: its entries and their order, and the two lookups into it.

#include "panel/Resources.h"
#include "tests/panel/PanelParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
using ostrel::test::expectedParts;

// These are the five logos in the order the table must hold them, right after the layout file.
// They happen to be in byte order too.
const std::vector<std::string> kLogos { "monogram-cream.svg", "monogram-dark.svg", "vesk-horizontal-reversed.svg",
                                        "wordmark-cream.svg", "wordmark-dark.svg" };

// Builds the list in part order, not sorted, so the caller sorts it. First come the two
// backgrounds. Then each part adds "_1x.png" and "_2x.png", and a knob part also adds "_shadow"
// versions. A knob part named k gives k_1x.png, k_shadow_1x.png, k_2x.png, k_shadow_2x.png.
std::vector<std::string> expectedImages()
{
    std::vector<std::string> files { "bg_1x.jpg", "bg_2x.jpg" };
    for (const auto& part : expectedParts())
    {
        const std::string name = part.name;
        for (const char* scale : { "_1x.png", "_2x.png" })
        {
            files.push_back (name + scale);
            if (part.knob)
                files.push_back (name + "_shadow" + scale);
        }
    }
    return files;
}

// The resource name the table gives a file: dots become underscores, hyphens go.
std::string resourceName (const std::string& fileName)
{
    // Example: "monogram-cream.svg" gives "monogramcream_svg", and "bg_1x.jpg" gives "bg_1x_jpg".
    std::string name;
    for (const char c : fileName)
        if (c != '-')
            name += c == '.' ? '_' : c;
    return name;
}
} // namespace

TEST (ResourceTable, HoldsTheImagesSortedThenTheLayoutThenTheLogos)
{
    ASSERT_EQ (UiData::fileCount, 112);
    // Comparing the two tables compares their addresses, so fileNames must be the same array as
    // originalFilenames, not a copy of it.
    ASSERT_EQ (UiData::fileNames, UiData::originalFilenames);

    // Copies the names into strings so the comparisons below go by content rather than by pointer.
    std::vector<std::string> files (UiData::originalFilenames, UiData::originalFilenames + 112);
    auto images = expectedImages();
    ASSERT_EQ (images.size(), 106u);
    // std::sort orders by bytes, so the table's first 106 entries must be the images in that same
    // byte order.
    std::sort (images.begin(), images.end());
    EXPECT_EQ (std::vector<std::string> (files.begin(), files.begin() + 106), images);
    EXPECT_EQ (files[106], "ui_layout.json");
    EXPECT_EQ (std::vector<std::string> (files.begin() + 107, files.end()), kLogos);

    // The streamed file name tells which entry broke the naming rule.
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ (UiData::namedResourceList[i], resourceName (files[i])) << files[i];
}

TEST (ResourceTable, EveryEntryIsFoundAlikeByResourceNameAndByFileName)
{
    // Addresses, not contents, are collected, so two entries that point at the same bytes count as
    // a duplicate.
    std::set<const char*> seen;
    for (int i = 0; i < UiData::fileCount; ++i)
    {
        const char* file = UiData::originalFilenames[i];
        // Starting at -1 shows that each lookup really wrote a size.
        int byNameSize = -1, byFileSize = -1;
        const char* byName = UiData::getNamedResource (UiData::namedResourceList[i], byNameSize);
        const char* byFile = UiData::findByFileName (file, byFileSize);
        ASSERT_NE (byName, nullptr) << file;
        EXPECT_EQ (byFile, byName) << file;
        EXPECT_EQ (byFileSize, byNameSize) << file;
        // Each real file is longer than a few bytes, so a size of 4 or less means the entry is
        // empty or cut short.
        EXPECT_GT (byNameSize, 4) << file;
        // insert returns false as its second value when the address is already in the set.
        EXPECT_TRUE (seen.insert (byName).second) << file << " shares its bytes with another entry";
    }
}

TEST (ResourceTable, AirStripByEitherNameIsTheSameImage)
{
    int byNameSize = 0, byFileSize = 0;
    // By the naming rule, "air_1x.png" is stored as "air_1x_png". The two lookups must reach one
    // block of bytes.
    const char* byName = UiData::getNamedResource ("air_1x_png", byNameSize);
    const char* byFile = UiData::findByFileName ("air_1x.png", byFileSize);
    ASSERT_NE (byName, nullptr);
    ASSERT_EQ (byName, byFile);
    ASSERT_EQ (byNameSize, byFileSize);
    // Decoding the bytes checks that they are the whole image, 49 by 3136 pixels, and not just the
    // right address.
    const auto image = juce::ImageFileFormat::loadFrom (byName, (size_t) byNameSize);
    EXPECT_EQ (image.getWidth(), 49);
    EXPECT_EQ (image.getHeight(), 3136);
}

TEST (ResourceTable, NamesThatAreNotInTheTableGiveNothing)
{
    // File name lookup matches exactly. Case, a trailing blank, a missing hyphen or the resource
    // name form all miss.
    const struct
    {
        const char* what;
        const char* name;
    } fileNames[] {
        { "a file name in capitals", "AIR_1X.PNG" },
        { "a file name with one letter in capitals", "Air_1x.png" },
        { "a resource name asked for as a file name", "air_1x_png" },
        { "a logo without its hyphens", "monogramcream.svg" },
        { "an empty name", "" },
        { "a name with a trailing blank", "bg_1x.jpg " },
        { "a part that has no images", "nothing_1x.png" },
    };
    for (const auto& row : fileNames)
    {
        int size = -1;
        // A miss returns nullptr and sets the size to 0, overwriting the -1.
        EXPECT_EQ (UiData::findByFileName (row.name, size), nullptr) << row.what;
        EXPECT_EQ (size, 0) << row.what;
    }

    // Resource name lookup takes null as well, and also returns nothing with a size of 0.
    const struct
    {
        const char* what;
        const char* name;
    } resourceNames[] {
        { "null", nullptr },
        { "empty", "" },
        { "unknown", "nothing_png" },
        { "a file name asked for as a resource name", "air_1x.png" },
        { "a resource name in capitals", "AIR_1X_PNG" },
    };
    for (const auto& row : resourceNames)
    {
        int size = -1;
        EXPECT_EQ (UiData::getNamedResource (row.name, size), nullptr) << row.what;
        EXPECT_EQ (size, 0) << row.what;
    }
}

TEST (ResourceTable, LogosAreDrawablesOfTheirOwn)
{
    for (const auto& file : kLogos)
    {
        int size = 0;
        const char* data = UiData::findByFileName (file, size);
        ASSERT_NE (data, nullptr) << file;
        // The size limits the text, so the data does not need to end in a zero byte.
        const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (xml, nullptr) << file;
        const auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr) << file;
        // Bounds with width and height above zero show that the SVG parsed into something that
        // draws.
        const auto bounds = drawable->getDrawableBounds();
        EXPECT_GT (bounds.getWidth(), 0.0f) << file;
        EXPECT_GT (bounds.getHeight(), 0.0f) << file;
    }
}
