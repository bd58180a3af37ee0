#include "recognition/reference_picture.h"

#include <system_error>

#include "artwork/table_artwork.h"
#include "picture_files/image_file.h"
#include "text/utf8_text.h"

namespace recognition {

std::string ReferenceFileStem(const core::TableLayout& layout) {
  constexpr core::PerLayout<const char*> kStems{"table800", "table1024"};
  return kStems.Of(layout);
}

std::string LearnedTableFileName(const core::TableLayout& layout) { return ReferenceFileStem(layout) + ".png"; }

std::string CheckReferenceSize(const core::Image& picture, const core::TableLayout& layout) {
  if (picture.width == layout.LayoutWidth && picture.height == layout.LayoutHeight) return {};
  return "the picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
         " pixels, but the " + std::to_string(layout.LayoutWidth) + " layout needs exactly " +
         std::to_string(layout.LayoutWidth) + " x " + std::to_string(layout.LayoutHeight);
}

ReferencePicture LoadReferencePicture(const std::filesystem::path& folder, const core::TableLayout& layout) {
  ReferencePicture result;
  const std::string stem = ReferenceFileStem(layout);
  for (const char* ext : kReferenceFileEndings) {
    const std::filesystem::path candidate = folder / (stem + ext);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    // UTF-8 from here on: path::string() would give the ANSI code page on Windows (or throw).
    const std::string file = text::Utf8FromPath(candidate);
    // Nothing larger than the layout is decoded: a file that claims more is refused from its
    // header, before it costs memory at start-up.
    picture_files::ImageFileResult read =
        picture_files::ReadImageFile(file, picture_files::PictureLimits{layout.LayoutWidth, layout.LayoutHeight});
    std::string problem = read.image ? CheckReferenceSize(*read.image, layout) : read.error;
    if (problem.empty()) {
      result.image = std::move(*read.image);
      result.source = file;
      return result;
    }
    result.problem = file + " was not used: " + problem + "; the built-in table is used";
    break;
  }
  result.image = artwork::DrawTable(layout);
  return result;
}

}  // namespace recognition
