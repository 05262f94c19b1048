#pragma once

#include <juce_graphics/juce_graphics.h>

// The meta plate's card geometry, shared by its behaviour and its painting. Every position is an
// offset in pixels from the card's top-left corner.
namespace vesk::metaplate
{
constexpr float kCardWidth = 480.0f;
constexpr float kCardHeight = 296.0f;
constexpr float kContentLeft = 34.0f;   // left edge of the title, captions and wells
constexpr float kContentRight = 446.0f; // right edge of the rule, the wide wells and the buttons

constexpr float kTitleTop = 24.0f;
constexpr float kTitleHeight = 18.0f;
constexpr float kRuleTop = 50.0f;

constexpr float kCaptionHeight = 12.0f;
constexpr float kCategoryLeft = 298.0f;
constexpr float kNameCaptionTop = 64.0f; // also the category caption's
constexpr float kTagsCaptionTop = 122.0f;
constexpr float kDescriptionCaptionTop = 180.0f;

constexpr float kWellHeight = 30.0f;
const juce::Rectangle<float> kNameWell { kContentLeft, 81.0f, 250.0f, kWellHeight };
const juce::Rectangle<float> kCategoryWell { kCategoryLeft, 81.0f, 148.0f, kWellHeight };
const juce::Rectangle<float> kTagsWell { kContentLeft, 139.0f, 412.0f, kWellHeight };
const juce::Rectangle<float> kDescriptionWell { kContentLeft, 197.0f, 412.0f, kWellHeight };

constexpr float kButtonTop = 248.0f;
constexpr float kButtonHeight = 26.0f;
constexpr float kButtonPadding = 28.0f; // added to the word's width
constexpr float kButtonGap = 8.0f;

// The tag row inside the tags well.
constexpr float kChipInset = 5.0f; // from the well's left, top and right edges
constexpr float kChipHeight = 20.0f;
constexpr float kChipGap = 6.0f;
constexpr float kChipPadding = 26.0f;     // text, "×" and margins
constexpr float kOverflowWidth = 34.0f;   // the "+N" marker
constexpr float kOverflowAdvance = 40.0f; // the marker and its gap
constexpr float kOverflowReserve = 40.0f; // kept free for the marker while chips remain
constexpr float kTagFieldWidth = 120.0f;
constexpr float kHintGap = 8.0f; // between the open tag field and the suggestion's hint
constexpr float kAddTagPadding = 16.0f;
} // namespace vesk::metaplate
