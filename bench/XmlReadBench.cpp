// How the time to read XML from outside grows with the text, for each shape of text that makes a
// reader look ahead or copy again: twice the text should take about twice the time. Each shape
// runs at sizes from 64 KiB to 8 MiB (the settings file's limit), and the report ends with the
// fit of the times to n: a big RMS there means the time does not grow in proportion to the text.
//
//   ostrel_xml_bench [--benchmark_filter=Entities]
//
// Built with everything else and never run by ctest.

#include "state/UntrustedXml.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kSmallest = 64 * 1024;
constexpr int kLargest = 8 * 1024 * 1024;

juce::String deep (const juce::String& inside)
{
    return juce::String::repeatedString ("<a>", kelvra::kMaxXmlNestingDepth) + inside;
}

// A text of the shape, about this many bytes long.
using Shape = juce::String (*) (int bytes);

const struct
{
    const char* name;
    Shape make;
} kShapes[] = {
    { "EntitiesWithoutTheirEnd",
      [] (int bytes) { return "<a>" + juce::String::repeatedString ("&a", bytes / 2) + "</a>"; } },
    { "EscapedText", [] (int bytes) { return "<a>" + juce::String::repeatedString ("x&lt;", bytes / 5) + "</a>"; } },
    { "EscapedAttribute",
      [] (int bytes) { return "<a v=\"" + juce::String::repeatedString ("&amp;", bytes / 5) + "\"/>"; } },
    { "ClosingTagWithoutItsEnd", [] (int bytes) { return deep ("</a" + juce::String::repeatedString ("x", bytes)); } },
    { "CommentWithoutItsEnd", [] (int bytes) { return deep ("<!--" + juce::String::repeatedString ("x", bytes)); } },
    { "InstructionWithoutItsEnd", [] (int bytes) { return deep ("<?" + juce::String::repeatedString ("x", bytes)); } },
    { "ManyCommentsAndText",
      [] (int bytes) { return "<a>" + juce::String::repeatedString ("<!-- c --> x ", bytes / 13) + "</a>"; } },
};

void read (benchmark::State& state, Shape make)
{
    const auto text = make ((int) state.range (0));
    const auto bytes = (int64_t) text.getNumBytesAsUTF8();
    for (auto _ : state)
        benchmark::DoNotOptimize (kelvra::parseUntrustedXml (text));
    state.SetComplexityN (bytes);
    state.SetBytesProcessed (state.iterations() * bytes);
}

[[maybe_unused]] const bool registered = []
{
    for (const auto& shape : kShapes)
        benchmark::RegisterBenchmark (shape.name, read, shape.make)
            ->RangeMultiplier (2)
            ->Range (kSmallest, kLargest)
            ->Unit (benchmark::kMillisecond)
            ->Complexity (benchmark::oN);
    return true;
}();
} // namespace

BENCHMARK_MAIN();
