#pragma once
// Our own pictures of the empty snooker table for both layouts, drawn with integer arithmetic.
#include <array>
#include <cstdint>

#include "core/image.h"
#include "core/table_model.h"

namespace artwork {

/// A round feature at a position given in half pixels (centre x2 = 2 x centre).
struct RoundMark {
  int32_t centreX2 = 0;  ///< 2 x centre x, window pixels
  int32_t centreY2 = 0;  ///< 2 x centre y, window pixels
  int32_t radius2 = 0;   ///< 2 x radius, pixels
};

/// Where the parts of the drawn table lie in one layout, window pixels.
struct TableGeometry {
  int32_t clothLeft = 0, clothTop = 0;      ///< first cloth pixel; the cushion noses lie just outside
  int32_t clothRight = 0, clothBottom = 0;  ///< last cloth pixel, inclusive
  int32_t cushionWidth = 0;                 ///< pixels from the cushion nose to the rail
  int32_t baulkX = 0;                       ///< x of the baulk line (the baulk end is on the left)
  int32_t dRadius2 = 0;                     ///< 2 x radius of the D, pixels
  std::array<RoundMark, 6> pockets{};  ///< holes, in the order of core::Pocket
  std::array<RoundMark, 6> spots{};    ///< green, brown, yellow, blue, pink, black
};

/// The geometry of the table drawn for `layout`. The cloth holds every ball whose centre lies in
/// the inner rectangle; a ball centred on a cushion line touches the cushion nose.
TableGeometry GeometryOf(const core::TableLayout& layout);

/// The empty table of the layout at LayoutWidth x LayoutHeight, identical on every build.
core::Image DrawTable(const core::TableLayout& layout);

/// The same table in grey, for the shadow display.
core::Image DrawGreyTable(const core::TableLayout& layout);

/// DrawTable and DrawGreyTable of both layouts (only their sizes matter, not a ball diameter).
core::PerLayout<core::Image> DrawTables();
core::PerLayout<core::Image> DrawGreyTables();

/// 64-bit FNV-1a over the pixels' bytes (R, G, B of each pixel, rows top first): the fingerprint
/// that pins the artwork.
uint64_t PictureHash(const core::Image& picture);

}  // namespace artwork
