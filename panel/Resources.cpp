#include "panel/Resources.h"

const char* UiData::findByFileName (const juce::String& fileName, int& dataSizeInBytes)
{
    for (int i = 0; i < fileCount; ++i)
        if (fileName == fileNames[i])
            return getNamedResource (namedResourceList[i], dataSizeInBytes);

    dataSizeInBytes = 0;
    return nullptr;
}

namespace kelvra::ui
{
namespace
{
// Anything this short cannot be a PNG or JPEG file; the decoders are not asked.
constexpr int kMinImageBytes = 5;

constexpr float kKnobHitScale = 1.15f;

// Element i of a list as a number; 0 when the value is no list or too short (a missing part is
// void, and the framework's list index does not check).
float element (const juce::var& list, int i)
{
    if (const auto* array = list.getArray(); array != nullptr && i < array->size())
        return (float) (double) array->getReference (i);
    return 0.0f;
}
} // namespace

juce::Image panelImage (const juce::String& partName, const juce::String& extension, bool hiDpi)
{
    const auto fileName = partName + (hiDpi ? "_2x." : "_1x.") + extension;
    auto& cache = panelImageCache();
    if (const auto found = cache.find (fileName); found != cache.end())
        return found->second;

    juce::Image image;
    int size = 0;
    if (const char* data = UiData::findByFileName (fileName, size); data != nullptr && size >= kMinImageBytes)
        image = juce::ImageFileFormat::loadFrom (data, (size_t) size);

    // A missing image is remembered too, so that it is looked for only once.
    cache.emplace (fileName, image);
    return image;
}

const juce::var& panelLayout()
{
    static const juce::var layout = []
    {
        int size = 0;
        const char* data = UiData::findByFileName ("ui_layout.json", size);
        if (data == nullptr)
            return juce::var();
        return juce::JSON::parse (juce::String::fromUTF8 (data, size));
    }();
    return layout;
}

std::unique_ptr<juce::Drawable> svgResource (const juce::String& fileName)
{
    int size = 0;
    const char* data = UiData::findByFileName (fileName, size);
    if (data == nullptr)
        return {};
    const auto svg = juce::XmlDocument::parse (juce::String::fromUTF8 (data, size));
    return svg != nullptr ? juce::Drawable::createFromSVG (*svg) : nullptr;
}

juce::Rectangle<float> boxFromVar (const juce::var& box)
{
    const auto x1 = element (box, 0);
    const auto y1 = element (box, 1);
    const auto x2 = element (box, 2);
    const auto y2 = element (box, 3);
    return { x1, y1, x2 - x1, y2 - y1 };
}

juce::Rectangle<float> partBox (const juce::var& parts, const juce::String& partName)
{
    return boxFromVar (parts[juce::Identifier (partName)]["box"]);
}

juce::Rectangle<float> knobHitBox (const juce::var& parts, const juce::String& partName)
{
    const auto& part = parts[juce::Identifier (partName)];
    const auto r = (float) (double) part["radius"] * kKnobHitScale;
    const auto& centre = part["centre"];
    const auto cx = element (centre, 0);
    const auto cy = element (centre, 1);
    return { cx - r, cy - r, 2.0f * r, 2.0f * r };
}
} // namespace kelvra::ui
