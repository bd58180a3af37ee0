/*
 * Turns pictures into BMP or PNG bytes in memory and moves them to and from disk. Writing picks
 * the encoder by the lower-cased extension and opens the target only once the bytes are complete;
 * reading ignores the extension and lets the decoder judge the content. Failures come back as text
 * or as an empty result.
 */
#include "artwork/image_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/utf8_text.h"

// The decoder and the PNG encoder are compiled into this file only.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace artwork {
namespace {

// Returns the extension with its dot, or an empty string when the last dot belongs to a folder:
// "a.b/pic" gives "", "a.b/pic.PNG" gives ".png".
std::string LowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
  // of a UTF-8 name can be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

struct FileCloser {
  // unique_ptr skips its deleter for a null pointer, so a failed open never reaches fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file named by a UTF-8 path. On Windows fopen would read the name in the ANSI code page
// and miss a folder named in other characters, so the name goes to the wide-character open.
File OpenFile(const std::string& path, bool write) {
#ifdef _WIN32
  return File(_wfopen(core::PathFromUtf8(path).c_str(), write ? L"wb" : L"rb"));
#else
  return File(std::fopen(path.c_str(), write ? "wb" : "rb"));
#endif
}

// Appends the low `bytes` bytes of `v`, lowest first, whatever the machine's byte order: 54 in
// four bytes becomes 54, 0, 0, 0.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// 24-bit BMP, rows bottom-up (the orientation every Windows loader accepts), rows padded to
// four bytes.
std::vector<uint8_t> EncodeBmp(const core::Image& picture) {
  // Rounds up to a multiple of four: a width of 5 needs 15 bytes, (15 + 3) & ~3 = 16, so the row
  // loop below adds one zero byte.
  const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
  const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(picture.height);
  std::vector<uint8_t> out;
  out.reserve(54 + dataBytes);
  out.push_back('B');
  out.push_back('M');
  // The pixel data starts at 54: a 14-byte file header and the 40-byte info header.
  PutLe(out, 54 + dataBytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(picture.width), 4);
  PutLe(out, static_cast<uint32_t>(picture.height), 4);  // positive: bottom-up
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);  // no compression
  PutLe(out, dataBytes, 4);
  PutLe(out, 2835, 4);  // 72 dpi
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int32_t y = picture.height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t c = picture.At(x, y);
      // BMP stores blue first, the reverse of the order EncodePng uses.
      out.push_back(static_cast<uint8_t>(core::BlueOf(c)));
      out.push_back(static_cast<uint8_t>(core::GreenOf(c)));
      out.push_back(static_cast<uint8_t>(core::RedOf(c)));
    }
    for (uint32_t pad = static_cast<uint32_t>(picture.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

// The encoder's write callback; `context` is the vector that EncodePng passes, and appending keeps
// the pieces in order however many calls deliver them.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::vector<uint8_t> EncodePng(const core::Image& picture) {
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (const uint32_t c : picture.pixels) {
    rgb.push_back(static_cast<uint8_t>(core::RedOf(c)));
    rgb.push_back(static_cast<uint8_t>(core::GreenOf(c)));
    rgb.push_back(static_cast<uint8_t>(core::BlueOf(c)));
  }
  std::vector<uint8_t> out;
  // The stride is exactly width * 3 because `rgb` has no row padding. A return of 0 means failure,
  // which callers recognise by the empty vector.
  if (stbi_write_png_to_func(AppendBytes, &out, picture.width, picture.height, 3, rgb.data(),
                             picture.width * 3) == 0) {
    out.clear();
  }
  return out;
}

}  // namespace

std::vector<uint8_t> PngBytes(const core::Image& picture) { return EncodePng(picture); }

bool IsSupportedImageName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".bmp" || ext == ".png";
}

bool IsPngName(const std::string& path) { return LowerExtension(path) == ".png"; }

ImageFileResult ReadImageFile(const std::string& path) {
  File file = OpenFile(path, false);
  if (!file) return {std::nullopt, "cannot open " + path};
  int w = 0, h = 0, channels = 0;
  // Asking for 3 channels makes the decoder convert grey or alpha pictures to RGB, so the loop
  // below can step by 3 whatever `channels` reports.
  std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load_from_file(file.get(), &w, &h, &channels, 3),
                                                 stbi_image_free);
  if (!data) {
    return {std::nullopt, path + " is not a picture this program reads (" + stbi_failure_reason() + ")"};
  }
  core::Image picture(w, h);
  const stbi_uc* p = data.get();
  for (uint32_t& c : picture.pixels) {
    c = core::Rgb(p[0], p[1], p[2]);
    p += 3;
  }
  return {std::move(picture), {}};
}

std::string WriteImageFile(const std::string& path, const core::Image& picture) {
  const std::string ext = LowerExtension(path);
  std::vector<uint8_t> bytes;
  if (ext == ".bmp") {
    bytes = EncodeBmp(picture);
  } else if (ext == ".png") {
    bytes = EncodePng(picture);
    // Returning before the open matters: mode "wb" truncates, so a failed encode leaves an
    // existing file as it was.
    if (bytes.empty()) return "cannot encode the PNG for " + path;
  } else {
    return path + ": the name must end in .bmp or .png";
  }
  File file = OpenFile(path, true);
  if (!file) return "cannot create " + path;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return "cannot write " + path;
  }
  // Closing flushes buffered bytes, so a full disk may show only here. release() gives up
  // ownership first, or the deleter would close the file twice.
  if (std::fclose(file.release()) != 0) return "cannot write " + path;
  return {};
}

}  // namespace artwork
