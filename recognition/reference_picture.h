#pragma once
// The picture of the empty table that recognition compares a capture with.
#include <array>
#include <filesystem>
#include <string>

#include "core/image.h"
#include "core/table_model.h"

namespace recognition {

/// The empty table of one layout and where it came from.
struct ReferencePicture {
  core::Image image;   ///< LayoutWidth x LayoutHeight
  std::string source;  ///< the file it was read from (UTF-8); empty for the built-in artwork
  std::string problem; ///< why a file in the folder was not used; empty when there was none
};

/// The name of the file that replaces the built-in table of the layout: "table800.bmp" or
/// "table1024.bmp" (a ".png" of the same stem is taken when there is no ".bmp").
std::string ReferenceFileStem(const core::TableLayout& layout);

/// The endings of that file, in the order they are looked for.
inline constexpr std::array<const char*, 2> kReferenceFileEndings = {".bmp", ".png"};

/// The file that a table learned from captures is kept as, beside the program: "table800.png" or
/// "table1024.png".
std::string LearnedTableFileName(const core::TableLayout& layout);

/// Empty when `picture` has the layout's size, else one line that says what is wrong.
std::string CheckReferenceSize(const core::Image& picture, const core::TableLayout& layout);

/// The reference of the layout: the picture file of ReferenceFileStem in `folder` (normally the
/// executable's) when it exists, can be read and has the layout's exact size; otherwise the
/// built-in artwork, with `problem` saying why a file that exists was refused. A file that
/// claims a larger picture, or cannot hold the one it claims, is refused before its pixels are
/// decoded.
ReferencePicture LoadReferencePicture(const std::filesystem::path& folder, const core::TableLayout& layout);

}  // namespace recognition
