#pragma once
// The ball-list message text that the main program sends after a scan ("[VLN]" / "[VLM]").
#include <string>

#include "core/table_model.h"

namespace cli {

/// A single-precision coordinate as its shortest decimal text, without exponent; a whole value
/// without a decimal point ("400", "-3", "10.5").
std::string CoordinateText(float v);

/// "[VLM]" for the 1024 layout, "[VLN]" for the 800 layout, then "[" n "]" with n = HighestIndex,
/// "[" cx "," cy "]" with the cue ball's centre, and n + 1 groups "[" x "," y "," colour "]".
std::string BallListMessage(const core::BallTable& table, bool largeLayout);

}  // namespace cli
