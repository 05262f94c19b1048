// ostrel-artwork: draws the front panel's images and writes them with the layout description and
// the logos into one folder, from which the build makes the resource table.
//
//   ostrel-artwork <output folder>

#include "tools/artwork/Artwork.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
using namespace ostrel::artwork;

// Passed to the JPEG encoder, which is used only for the background images; the other images are
// written as lossless PNGs.
constexpr float kJpegQuality = 0.96f;

// Several threads write through one Output at once. failed is atomic so any of them can record an
// error, and main reads it only after every thread has joined.
struct Output
{
    juce::File folder;
    std::atomic<bool> failed { false };

    void write (const juce::String& fileName, const void* data, size_t size)
    {
        const auto file = folder.getChildFile (fileName);
        // Unchanged bytes are left alone, so that nothing downstream rebuilds for nothing.
        if (file.getSize() == (juce::int64) size)
        {
            juce::MemoryBlock existing;
            if (file.loadFileAsData (existing) && existing.matches (data, size))
                return;
        }
        // A failure is reported and recorded but does not stop the run, so the remaining files are
        // still written.
        if (!file.replaceWithData (data, size))
        {
            std::fprintf (stderr, "ostrel-artwork: cannot write %s\n", file.getFullPathName().toRawUTF8());
            failed = true;
        }
    }

    void writeImage (const juce::String& fileName, const juce::Image& image)
    {
        juce::MemoryOutputStream stream;
        // The file name's extension picks the encoder: .jpg gives JPEG, and anything else gives
        // PNG.
        if (fileName.endsWith (".jpg"))
        {
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (kJpegQuality);
            jpeg.writeImageToStream (image, stream);
        }
        else
        {
            juce::PNGImageFormat().writeImageToStream (image, stream);
        }
        write (fileName, stream.getData(), stream.getDataSize());
    }
};

juce::String suffix (int scale)
{
    // Any scale other than 1 is named _2x.
    return scale == 1 ? "_1x" : "_2x";
}

// The knobs carry no text, so they are drawn on worker threads while this thread draws the
// background and the lamps, whose legends go through the font engine.
void drawKnobs (Output& output)
{
    std::vector<std::pair<const Part*, int>> jobs;
    // The two-times images are queued before the one-times images, so the larger jobs start first.
    for (int scale : { 2, 1 })
        for (const auto& p : parts())
            if (p.knob)
                jobs.emplace_back (&p, scale);

    std::atomic<size_t> next { 0 };
    auto work = [&]
    {
        // Each worker claims the next unclaimed index from the shared counter, so every job runs
        // exactly once and each worker stops once the counter passes the end.
        for (size_t i = next++; i < jobs.size(); i = next++)
        {
            const auto& [knob, scale] = jobs[i];
            output.writeImage (juce::String (knob->name) + suffix (scale) + ".png", knobStrip (*knob, scale));
            output.writeImage (juce::String (knob->name) + "_shadow" + suffix (scale) + ".png",
                               knobShadow (*knob, scale));
        }
    };
    // Uses between 1 and 8 threads; hardware_concurrency may report 0, which becomes 1.
    const auto count = juce::jlimit (1u, 8u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < count; ++t)
        threads.emplace_back (work);
    for (auto& t : threads)
        t.join();
}

void drawPanel (Output& output)
{
    for (int scale : { 1, 2 })
    {
        // Each lamp strip is drawn against the background of its own scale, so that background is
        // drawn before its lamps.
        const auto background = drawBackground (scale);
        output.writeImage ("bg" + suffix (scale) + ".jpg", background);
        for (const auto& p : parts())
            if (!p.knob)
                output.writeImage (juce::String (p.name) + suffix (scale) + ".png", lampStrip (p, background, scale));
    }

    // The layout and the logos go through the same compare-before-write path as the images.
    const auto layout = layoutJson().toStdString();
    output.write ("ui_layout.json", layout.data(), layout.size());
    for (const auto& logo : logos())
    {
        const auto text = logo.svg.toStdString();
        output.write (logo.fileName, text.data(), text.size());
    }
}
} // namespace

int main (int argc, char* argv[])
{
    // Exit code 2 means wrong usage, and 1 means a folder or file error.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: ostrel-artwork <output folder>\n");
        return 2;
    }
    Output output;
    // A relative path is resolved against the current directory; createDirectory also succeeds
    // when the folder already exists.
    output.folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (!output.folder.createDirectory())
    {
        std::fprintf (stderr, "ostrel-artwork: cannot make %s\n", output.folder.getFullPathName().toRawUTF8());
        return 1;
    }

    // The knobs are drawn on their own thread while this thread draws the panel. Joining before
    // failed is read ensures every write has been counted.
    std::thread knobs ([&] { drawKnobs (output); });
    drawPanel (output);
    knobs.join();
    return output.failed ? 1 : 0;
}
