#pragma once
// A legend strip under an annotated capture: what each colour and ring means, in a small
// built-in pixel font, so a picture explains itself when shared.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/image.h"

namespace artwork {

/// How one legend entry shows its colour.
enum class LegendMark : uint8_t { Line, Ring, Dot };

struct LegendEntry {
  LegendMark mark = LegendMark::Line;
  uint32_t colour = 0;    ///< 0x00BBGGRR
  std::string_view text;  ///< upper-case letters, digits, space and - . , ( ) / : only
};

/// Height of the strip that WithLegend adds, pixels.
inline constexpr int32_t kLegendHeight = 24;

/// Writes `text` (the characters the legend's font has) with its top-left corner at (x, y), each
/// pixel of the 5 x 7 font as a square of `scale` pixels; characters the font lacks are blanks.
void DrawLabel(core::Image& picture, int32_t x, int32_t y, std::string_view text, uint32_t colour, int32_t scale);

/// `picture` with a dark strip below it holding the entries left to right; an entry that does
/// not fit the width is left out. Characters the font lacks are drawn as blanks.
core::Image WithLegend(const core::Image& picture, const std::vector<LegendEntry>& entries);

}  // namespace artwork
