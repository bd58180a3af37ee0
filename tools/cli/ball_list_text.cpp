/*
 * Joins the message from bracketed groups in a fixed order: tag, highest index, cue ball, then one
 * group per object ball, with all coordinates going through the same text conversion.
 */
#include "tools/cli/ball_list_text.h"

#include <charconv>
#include <cmath>

namespace cli {

std::string CoordinateText(float v) {
  if (v == 0) return "0";  // also -0
  char buffer[64];
  // Shortest round-trip text in fixed notation: whole values come out without a point.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string BallListMessage(const core::BallTable& table, bool largeLayout) {
  std::string text = largeLayout ? "[VLM]" : "[VLN]";
  text += "[" + std::to_string(table.HighestIndex) + "]";
  text += "[" + CoordinateText(table.Cue.X) + "," + CoordinateText(table.Cue.Y) + "]";
  // HighestIndex is the last index in use, not a count: 2 gives three groups, -1 gives none.
  for (int i = 0; i <= table.HighestIndex && i < core::kObjectBallSlots; ++i) {
    const core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
    text += "[" + CoordinateText(b.X) + "," + CoordinateText(b.Y) + "," + std::to_string(b.Colour) + "]";
  }
  return text;
}

}  // namespace cli
