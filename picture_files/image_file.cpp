#include "picture_files/image_file.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "text/utf8_text.h"

// The PNG decoder and encoder are compiled into this file only. The decoder reads from memory
// only, after the checks below; its own size limit is ours as well. Its inflation grows the
// buffer for as long as the data goes on, so the data is first inflated here into a buffer of
// exactly the picture's bytes, which stops there. BMP, which is simple, is decoded here.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_WRITE_NO_STDIO
#define STBI_MAX_DIMENSIONS 1024
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

static_assert(STBI_MAX_DIMENSIONS == picture_files::kMaxPictureSide);

namespace picture_files {
namespace {

std::string LowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file named by a UTF-8 path. On Windows fopen would read the name in the ANSI code page
// and miss a folder named in other characters, so the name goes to the wide-character open.
File OpenFile(const std::string& path, bool write) {
#ifdef _WIN32
  return File(_wfopen(text::PathFromUtf8(path).c_str(), write ? L"wb" : L"rb"));
#else
  return File(std::fopen(path.c_str(), write ? "wb" : "rb"));
#endif
}

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// 24-bit BMP, rows bottom-up (the orientation every Windows loader accepts), rows padded to
// four bytes.
std::vector<uint8_t> EncodeBmp(const core::Image& picture) {
  const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
  const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(picture.height);
  std::vector<uint8_t> out;
  out.reserve(54 + dataBytes);
  out.push_back('B');
  out.push_back('M');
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
      out.push_back(static_cast<uint8_t>(core::BlueOf(c)));
      out.push_back(static_cast<uint8_t>(core::GreenOf(c)));
      out.push_back(static_cast<uint8_t>(core::RedOf(c)));
    }
    for (uint32_t pad = static_cast<uint32_t>(picture.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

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
  if (stbi_write_png_to_func(AppendBytes, &out, picture.width, picture.height, 3, rgb.data(),
                             picture.width * 3) == 0) {
    out.clear();
  }
  return out;
}

constexpr const char* kTooLargeFile = "is larger than any picture read here";
constexpr const char* kDamaged = "is a damaged picture: its data cannot be decoded";
constexpr const char* kCutShort = "ends before the pixels that its header promises: the file is cut short";

ImageFileResult Refused(const std::string& name, const std::string& why) { return {std::nullopt, name + " " + why}; }

uint32_t Le(std::span<const uint8_t> b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

uint32_t Be32(std::span<const uint8_t> b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsBmp(std::span<const uint8_t> b) { return b.size() >= 2 && b[0] == 'B' && b[1] == 'M'; }
bool IsPng(std::span<const uint8_t> b) {
  return b.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), b.begin());
}

/// Empty when a picture of `width` x `height` may be read at all: both sides at least one pixel
/// and at most kMaxPictureSide, so that the arithmetic that follows stays small.
std::string CheckClaim(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return "is a damaged picture: its header gives no size";
  if (width > kMaxPictureSide || height > kMaxPictureSide) {
    return "claims a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, larger than any read here (" + std::to_string(kMaxPictureSide) + " x " +
           std::to_string(kMaxPictureSide) + " at most)";
  }
  return {};
}

std::string CheckLimits(int32_t width, int32_t height, const PictureLimits& limits) {
  const int32_t maxWidth = std::clamp(limits.maxWidth, 1, kMaxPictureSide);
  const int32_t maxHeight = std::clamp(limits.maxHeight, 1, kMaxPictureSide);
  if (width <= maxWidth && height <= maxHeight) return {};
  return "is a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels, larger than the " +
         std::to_string(maxWidth) + " x " + std::to_string(maxHeight) + " read here";
}

// ------------------------------------------------------------------ BMP

/// One colour channel of a pixel: the bits of a mask, widened to eight by repeating them, as a
/// five-bit 0x1F becomes 0xFF.
struct Channel {
  uint32_t mask = 0;  ///< 0: the channel is absent and reads 0
  uint32_t shift = 0;
  uint32_t bits = 0;
  uint32_t Of(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    uint32_t out = 0;
    uint32_t filled = 0;
    for (; filled < 8; filled += bits) out = (out << bits) | v;
    return out >> (filled - 8);
  }
};

/// A mask of contiguous bits, or nothing for one with gaps.
std::optional<Channel> ChannelOf(uint32_t mask) {
  if (mask == 0) return Channel{};
  const auto shift = static_cast<uint32_t>(std::countr_zero(mask));
  const auto bits = static_cast<uint32_t>(std::popcount(mask));
  const uint32_t ones = mask >> shift;
  if ((ones & (ones + 1)) != 0) return std::nullopt;
  return Channel{mask, shift, bits};
}

/// What a BMP's headers say, checked against the file: the pixel rows at `offset` lie wholly in
/// it, and the palette (up to 256 colours, 0x00BBGGRR) lies between the headers and the rows.
struct BmpHeader {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  uint32_t bitsPerPixel = 0;
  size_t offset = 0;
  size_t rowBytes = 0;
  Channel red, green, blue;       ///< 16 and 32 bits per pixel
  std::vector<uint32_t> palette;  ///< 1, 4 and 8 bits per pixel
  std::string problem;            ///< empty when the file holds the picture
};

// The header kinds of every Windows version and the uncompressed formats: palettes of 1, 4 and 8
// bits, 16 and 32 bits with or without masks, 24 bits. Rows are padded to four bytes.
BmpHeader CheckBmp(std::span<const uint8_t> b) {
  BmpHeader h;
  const auto fail = [&h](std::string why) {
    h.problem = std::move(why);
    return h;
  };
  const char* unread = "is a BMP of a kind this program does not read";
  if (b.size() < 18) return fail(kCutShort);
  const uint32_t offset = Le(b, 10, 4);
  const uint32_t headerSize = Le(b, 14, 4);
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    return fail(unread);
  }
  if (b.size() < 14 + headerSize) return fail(kCutShort);
  int64_t width = 0, height = 0;
  uint32_t planes = 0, compression = 0, coloursUsed = 0;
  if (headerSize == 12) {
    width = Le(b, 18, 2);
    height = Le(b, 20, 2);
    planes = Le(b, 22, 2);
    h.bitsPerPixel = Le(b, 24, 2);
  } else {
    width = static_cast<int32_t>(Le(b, 18, 4));
    height = static_cast<int32_t>(Le(b, 22, 4));  // negative: rows top-down
    planes = Le(b, 26, 2);
    h.bitsPerPixel = Le(b, 28, 2);
    compression = Le(b, 30, 4);
    coloursUsed = Le(b, 46, 4);
  }
  const uint32_t bpp = h.bitsPerPixel;
  const bool masked = compression == 3;  // BI_BITFIELDS
  if (planes != 1 || (compression != 0 && !(masked && (bpp == 16 || bpp == 32)))) return fail(unread);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return fail(unread);
  h.topDown = height < 0;
  if (std::string why = CheckClaim(width, h.topDown ? -height : height); !why.empty()) return fail(why);
  h.width = static_cast<int32_t>(width);
  h.height = static_cast<int32_t>(h.topDown ? -height : height);

  // The masks follow the shortest header; the longer ones hold them.
  size_t tables = 14 + headerSize;
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 16 bits: five of each
  if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  if (masked) {
    if (headerSize == 40) tables += 12;
    if (b.size() < 14 + 40 + 12) return fail(kCutShort);
    for (int i = 0; i < 3; ++i) masks[i] = Le(b, 54 + 4 * static_cast<size_t>(i), 4);
  }
  if (bpp >= 16 && bpp != 24) {
    const std::optional<Channel> r = ChannelOf(masks[0]), g = ChannelOf(masks[1]), bl = ChannelOf(masks[2]);
    if (!r || !g || !bl) return fail(unread);
    h.red = *r, h.green = *g, h.blue = *bl;
  }
  if (offset < tables || offset > b.size()) return fail(kCutShort);
  if (bpp <= 8) {
    // As many colours as the header says (all the format allows when it says none), as far as
    // they fit before the rows.
    const size_t entry = headerSize == 12 ? 3 : 4;
    const size_t most = size_t{1} << bpp;
    const size_t stated = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
    const size_t count = std::min(stated, (offset - tables) / entry);
    if (count == 0) return fail(kDamaged);
    for (size_t i = 0; i < count; ++i) {
      const size_t at = tables + i * entry;
      h.palette.push_back(core::Rgb(b[at + 2], b[at + 1], b[at]));
    }
  }
  h.offset = offset;
  h.rowBytes = (static_cast<size_t>(h.width) * bpp + 31) / 32 * 4;
  if (h.rowBytes * static_cast<size_t>(h.height) > b.size() - offset) return fail(kCutShort);
  return h;
}

/// The pixels of a checked BMP; a pixel that names a colour beyond its palette makes the file
/// a damaged one.
std::optional<core::Image> DecodeBmp(std::span<const uint8_t> b, const BmpHeader& h) {
  core::Image picture(h.width, h.height);
  for (int32_t row = 0; row < h.height; ++row) {
    const uint8_t* p = b.data() + h.offset + static_cast<size_t>(row) * h.rowBytes;
    const int32_t y = h.topDown ? row : h.height - 1 - row;
    uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(h.width);
    for (int32_t x = 0; x < h.width; ++x) {
      const auto ux = static_cast<size_t>(x);
      switch (h.bitsPerPixel) {
        case 24:
          out[x] = core::Rgb(p[3 * ux + 2], p[3 * ux + 1], p[3 * ux]);
          break;
        case 16:
        case 32: {
          const size_t bytes = h.bitsPerPixel / 8;
          uint32_t v = 0;
          for (size_t k = bytes; k-- > 0;) v = (v << 8) | p[bytes * ux + k];
          out[x] = core::Rgb(h.red.Of(v), h.green.Of(v), h.blue.Of(v));
          break;
        }
        default: {
          // Indices packed from the high bits of each byte.
          const size_t bit = ux * h.bitsPerPixel;
          const uint32_t index = (p[bit / 8] >> (8 - h.bitsPerPixel - bit % 8)) & ((1u << h.bitsPerPixel) - 1);
          if (index >= h.palette.size()) return std::nullopt;
          out[x] = h.palette[index];
        }
      }
    }
  }
  return picture;
}

// ------------------------------------------------------------------ PNG

/// What a PNG's chunks say, checked against the file.
struct PngHeader {
  int32_t width = 0;
  int32_t height = 0;
  size_t paletteAt = 0;      ///< where the first palette chunk starts (its length field)
  size_t paletteLength = 0;  ///< that chunk's data bytes; 0: no palette
  uint64_t rawBytes = 0;     ///< what the compressed data must inflate to (PngRawBytes)
  std::vector<std::span<const uint8_t>> data;  ///< the data chunks' bytes, in order
  std::string problem;       ///< empty when the file holds the picture
};

// The bytes that a PNG's compressed data must inflate to: a filter byte and the packed pixels of
// every row, over the seven passes of an interlaced picture.
uint64_t PngRawBytes(uint64_t width, uint64_t height, uint64_t bitsPerPixel, bool interlaced) {
  struct Pass {
    uint64_t x0, y0, dx, dy;
  };
  constexpr Pass kWhole[] = {{0, 0, 1, 1}};
  constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t raw = 0;
  for (const Pass& p : interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole)) {
    const uint64_t w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
    const uint64_t h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
    if (w > 0 && h > 0) raw += h * (1 + (w * bitsPerPixel + 7) / 8);
  }
  return raw;
}

// Walks the chunks up to the end chunk: each must lie wholly in the file and be named by four
// letters; the header chunk comes first. Deflate makes at most 1032 bytes of each compressed
// byte, so compressed data too short for the picture's size means a file that promises more
// than it holds.
PngHeader CheckPng(std::span<const uint8_t> b) {
  PngHeader h;
  const auto fail = [&h](std::string why) {
    h.problem = std::move(why);
    return h;
  };
  const char* damaged = "is a damaged PNG: its chunks do not follow the format";
  constexpr uint64_t kMostInflatedPerByte = 1032;
  size_t at = sizeof kPngSignature;
  uint64_t channels = 0, depth = 0, compressed = 0;
  bool interlaced = false;
  for (bool first = true;; first = false) {
    if (b.size() - at < 12) return fail(kCutShort);
    const uint32_t length = Be32(b, at);
    if (length > 0x7FFFFFFFu) return fail(damaged);
    if (b.size() - at - 12 < length) return fail(kCutShort);
    const auto letter = [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!std::all_of(b.begin() + static_cast<std::ptrdiff_t>(at + 4), b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                     letter)) {
      return fail(damaged);
    }
    const std::string_view type(reinterpret_cast<const char*>(b.data() + at + 4), 4);
    const size_t data = at + 8;
    if (first != (type == "IHDR")) return fail(damaged);
    if (type == "IHDR") {
      if (length != 13) return fail(damaged);
      depth = b[data + 8];
      const uint32_t colourType = b[data + 9];
      // Grey, RGB, palette, grey and alpha, RGBA, with the depths each allows.
      const bool known = (colourType == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                         (colourType == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                         ((colourType == 2 || colourType == 4 || colourType == 6) && (depth == 8 || depth == 16));
      if (!known || b[data + 10] != 0 || b[data + 11] != 0 || b[data + 12] > 1) {
        return fail("is a PNG of a kind this program does not read");
      }
      channels = colourType == 0 || colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
      interlaced = b[data + 12] == 1;
      if (std::string why = CheckClaim(Be32(b, data), Be32(b, data + 4)); !why.empty()) return fail(why);
      h.width = static_cast<int32_t>(Be32(b, data));
      h.height = static_cast<int32_t>(Be32(b, data + 4));
    } else if (type == "PLTE" && h.paletteLength == 0) {
      h.paletteAt = at;
      h.paletteLength = length;
    } else if (type == "IDAT") {
      compressed += length;
      h.data.push_back(b.subspan(data, length));
    } else if (type == "IEND") {
      break;
    }
    at = data + length + 4;  // and the chunk's check sum
  }
  if (compressed == 0) return fail(damaged);
  h.rawBytes = PngRawBytes(static_cast<uint64_t>(h.width), static_cast<uint64_t>(h.height), channels * depth,
                           interlaced);
  if (h.rawBytes > compressed * kMostInflatedPerByte) return fail(kCutShort);
  return h;
}

/// Empty when the compressed data of a checked PNG inflates to exactly the bytes its picture
/// needs. The data is inflated into a buffer of that size, which bounds the memory and the time
/// whatever the data holds: data that would go on beyond it is refused there, as is data that
/// stops short or cannot be inflated.
std::string CheckPngData(const PngHeader& h) {
  std::vector<uint8_t> compressed;
  for (const std::span<const uint8_t> chunk : h.data) compressed.insert(compressed.end(), chunk.begin(), chunk.end());
  // Within the side limit the largest picture (16-bit RGBA, 1024 x 1024) inflates to about
  // 8.4 MB, and the file was read whole: both fit the decoder's int.
  constexpr auto kMostInt = static_cast<uint64_t>(std::numeric_limits<int>::max());
  if (h.rawBytes > kMostInt || compressed.size() > kMostInt) return kDamaged;
  std::vector<uint8_t> raw(static_cast<size_t>(h.rawBytes));
  const int inflated = stbi_zlib_decode_buffer(reinterpret_cast<char*>(raw.data()), static_cast<int>(raw.size()),
                                               reinterpret_cast<const char*>(compressed.data()),
                                               static_cast<int>(compressed.size()));
  if (inflated < 0) return "is a damaged PNG: its compressed data does not inflate to exactly the pixels its header gives";
  if (static_cast<uint64_t>(inflated) < h.rawBytes) return kCutShort;
  return {};
}

/// The pixels of a checked PNG. The decoder leaves the colours of a palette beyond the file's
/// own undefined, which a pixel may name: the palette is filled up to 256 colours with black
/// first, as other readers show such pixels.
std::optional<core::Image> DecodePng(std::span<const uint8_t> b, const PngHeader& h) {
  std::vector<uint8_t> filled;
  std::span<const uint8_t> file = b;
  constexpr size_t kFullPalette = 256 * 3;
  if (h.paletteLength > 0 && h.paletteLength < kFullPalette && h.paletteLength % 3 == 0) {
    const size_t dataEnd = h.paletteAt + 8 + h.paletteLength;
    filled.reserve(b.size() + kFullPalette);
    filled.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(dataEnd));
    filled.resize(dataEnd + kFullPalette - h.paletteLength, 0);
    for (size_t i = 0; i < 4; ++i) filled[h.paletteAt + i] = static_cast<uint8_t>(kFullPalette >> (24 - 8 * i));
    // The chunk's check sum and everything after it; the decoder does not test check sums.
    filled.insert(filled.end(), b.begin() + static_cast<std::ptrdiff_t>(dataEnd), b.end());
    file = filled;
  }
  if (file.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> data(
      stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 3),
      stbi_image_free);
  if (!data || width != h.width || height != h.height) return std::nullopt;
  core::Image picture(width, height);
  const stbi_uc* p = data.get();
  for (uint32_t& c : picture.pixels) {
    c = core::Rgb(p[0], p[1], p[2]);
    p += 3;
  }
  return picture;
}

}  // namespace

std::vector<uint8_t> PngBytes(const core::Image& picture) { return EncodePng(picture); }

bool IsSupportedImageName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".bmp" || ext == ".png";
}

bool IsPngName(const std::string& path) { return LowerExtension(path) == ".png"; }

uint64_t MaxPictureFileBytes(const PictureLimits& limits) {
  const auto w = static_cast<uint64_t>(std::clamp(limits.maxWidth, 1, kMaxPictureSide));
  const auto h = static_cast<uint64_t>(std::clamp(limits.maxHeight, 1, kMaxPictureSide));
  constexpr uint64_t kOtherChunks = 4u << 20;  // colour profiles, texts, the chunks' own framing
  return h * (1 + w * 8) + kOtherChunks;
}

ImageFileResult DecodeImage(const uint8_t* bytes, size_t size, const std::string& name,
                            const PictureLimits& limits) {
  const std::span<const uint8_t> file(bytes, size);
  // The decoder's own reasons may quote the file's bytes (a chunk's name): ours never do.
  if (IsBmp(file)) {
    const BmpHeader header = CheckBmp(file);
    if (!header.problem.empty()) return Refused(name, header.problem);
    if (std::string why = CheckLimits(header.width, header.height, limits); !why.empty()) return Refused(name, why);
    std::optional<core::Image> picture = DecodeBmp(file, header);
    if (!picture) return Refused(name, "is a damaged BMP: a pixel names a colour beyond its palette");
    return {std::move(picture), {}};
  }
  if (IsPng(file)) {
    const PngHeader header = CheckPng(file);
    if (!header.problem.empty()) return Refused(name, header.problem);
    if (std::string why = CheckLimits(header.width, header.height, limits); !why.empty()) return Refused(name, why);
    if (std::string why = CheckPngData(header); !why.empty()) return Refused(name, why);
    std::optional<core::Image> picture = DecodePng(file, header);
    if (!picture) return Refused(name, kDamaged);
    return {std::move(picture), {}};
  }
  return Refused(name, "is neither a BMP nor a PNG picture");
}

ImageFileResult ReadImageFile(const std::string& path, const PictureLimits& limits) {
  const uint64_t most = MaxPictureFileBytes(limits);
  std::error_code ec;
  const uintmax_t listed = std::filesystem::file_size(text::PathFromUtf8(path), ec);
  if (!ec && listed > most) return Refused(path, kTooLargeFile);
  File file = OpenFile(path, false);
  if (!file) return {std::nullopt, "cannot open " + path};
  // Read to the limit and one byte beyond: the file may have grown since its size was listed.
  std::vector<uint8_t> bytes;
  uint8_t chunk[64 * 1024];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > most) return Refused(path, kTooLargeFile);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return {std::nullopt, "cannot read " + path};
  return DecodeImage(bytes.data(), bytes.size(), path, limits);
}

std::string WriteImageFile(const std::string& path, const core::Image& picture) {
  const std::string ext = LowerExtension(path);
  std::vector<uint8_t> bytes;
  if (ext == ".bmp") {
    bytes = EncodeBmp(picture);
  } else if (ext == ".png") {
    bytes = EncodePng(picture);
    if (bytes.empty()) return "cannot encode the PNG for " + path;
  } else {
    return path + ": the name must end in .bmp or .png";
  }
  File file = OpenFile(path, true);
  if (!file) return "cannot create " + path;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return "cannot write " + path;
  }
  if (std::fclose(file.release()) != 0) return "cannot write " + path;
  return {};
}

}  // namespace picture_files
