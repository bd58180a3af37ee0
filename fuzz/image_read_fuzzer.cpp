// Any file's bytes read as a picture, as the programs read theirs: a picture within the limits or
// one line of our own, never a crash, a read outside the bytes or an allocation out of
// proportion to the file (the run's memory limits catch that). A picture that comes back passes
// the same size checks as Vantelo's table pictures, and what the programs write of it reads back
// the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/table_model.h"
#include "fuzz/fuzz_check.h"
#include "picture_files/image_file.h"
#include "recognition/reference_picture.h"

namespace {

constexpr const char* kName = "picture";

void CheckRefusal(const picture_files::ImageFileResult& r) {
  FUZZ_CHECK(!r.image && r.error.rfind(std::string(kName) + " ", 0) == 0);
  // Our own text only: nothing of the file, no control character.
  for (const char c : r.error) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past the end.
  const std::vector<uint8_t> file(data, data + size);
  const picture_files::ImageFileResult read = picture_files::DecodeImage(file.data(), file.size(), kName);
  if (!read.image) {
    CheckRefusal(read);
    return 0;
  }
  FUZZ_CHECK(read.error.empty());
  const core::Image& picture = *read.image;
  FUZZ_CHECK(picture.width >= 1 && picture.width <= picture_files::kMaxPictureSide);
  FUZZ_CHECK(picture.height >= 1 && picture.height <= picture_files::kMaxPictureSide);
  FUZZ_CHECK(picture.pixels.size() == static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));

  // With a layout's limits, as Vantelo reads its table pictures: a larger picture is refused from
  // its header; one within them reads the same and gets the size check's verdict.
  for (const core::TableLayout& layout : {core::Layout800(0), core::Layout1024(0)}) {
    const picture_files::ImageFileResult limited = picture_files::DecodeImage(
        file.data(), file.size(), kName, picture_files::PictureLimits{layout.LayoutWidth, layout.LayoutHeight});
    const bool fits = picture.width <= layout.LayoutWidth && picture.height <= layout.LayoutHeight;
    FUZZ_CHECK(limited.image.has_value() == fits);
    if (!fits) {
      CheckRefusal(limited);
      continue;
    }
    FUZZ_CHECK(limited.image->pixels == picture.pixels);
    const bool exact = picture.width == layout.LayoutWidth && picture.height == layout.LayoutHeight;
    FUZZ_CHECK(recognition::CheckReferenceSize(picture, layout).empty() == exact);
  }

  // The PNG that the programs write of a small picture decodes to the same pixels.
  if (picture.pixels.size() <= 4096) {
    const std::vector<uint8_t> png = picture_files::PngBytes(picture);
    FUZZ_CHECK(!png.empty());
    const picture_files::ImageFileResult again = picture_files::DecodeImage(png.data(), png.size(), kName);
    FUZZ_CHECK(again.image && again.image->width == picture.width && again.image->pixels == picture.pixels);
  }
  return 0;
}
