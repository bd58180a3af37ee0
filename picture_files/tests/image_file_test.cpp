/*
 * Drives the picture reader and writer through real files in a temporary folder and through byte
 * vectors built in memory. Valid pictures come either from WriteImageFile or from two small
 * encoders, one for BMP and one for PNG, that produce forms the writer does not. Refusal cases
 * start from valid bytes and change a field or a length, so that one known cause stands behind the
 * expected error text. Comparisons rest on a small sample picture and a table of six colours,
 * which the encoders and the expectations share.
 */
#include "picture_files/image_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "text/utf8_text.h"

namespace picture_files {
namespace {

// Gives each test a folder of its own, made before it and removed after it. The helpers take bare
// file names and resolve them in that folder, so tests can reuse names such as "junk.bmp" without
// meeting each other's files.
class ImageFile : public testing::Test {
 protected:
  // Every file lies in a folder named with a blank and characters that no single ANSI code page
  // holds, as players' folders are; paths are UTF-8 texts.
  void SetUp() override {
    // The test's name keeps tests of one run apart, and the random number keeps apart runs that
    // share the temporary folder.
    root_ = std::filesystem::temp_directory_path() /
            ("vantelo_image_file_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(std::random_device{}()));  // other checkouts run the same tests
    // The name is spelled as UTF-8 bytes, so it does not depend on the encoding the compiler
    // assumes for the source. A hex escape runs on as long as hex digits follow; here a blank,
    // another escape or the literal's end stops each one.
    dir_ = text::Utf8FromPath(root_) + "/\xE6\xB5\x8B\xE8\xAF\x95 Jos\xC3\xA9";  // "测试 José"
    std::filesystem::create_directories(text::PathFromUtf8(dir_));
  }
  // Removes root_, not dir_, so that the inner folder and its parent both go.
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string PathOf(const char* name) const { return dir_ + "/" + name; }
  // The whole file, unchanged by any newline translation. A file that cannot be opened gives an
  // empty vector, not an error.
  std::vector<uint8_t> Bytes(const char* name) const {
    std::ifstream in(text::PathFromUtf8(PathOf(name)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The stream is a temporary that is destroyed at the end of the statement, so the file is
  // flushed and closed before a test reads it back.
  void Put(const char* name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(text::PathFromUtf8(PathOf(name)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The folder to delete; dir_ is the oddly named folder inside it, kept as UTF-8 text because the
  // functions under test take their paths that way.
  std::filesystem::path root_;
  std::string dir_;
};

// An odd width makes BMP rows need padding; every pixel differs from its neighbours.
core::Image Sample() {
  core::Image picture(7, 5);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      // With x up to 6 and y up to 4 the channels reach at most 216, 240 and 94, so none wraps
      // round within its byte.
      picture.At(x, y) = core::Rgb(static_cast<uint32_t>(x * 36), static_cast<uint32_t>(y * 60),
                                   static_cast<uint32_t>((x * 7 + y * 13) & 255));
    }
  }
  return picture;
}

// The mixed-case names also show that the extension picks the format whatever its case. Equality
// of all pixels holds for PNG and BMP alike, as neither loses colour at 8 bits a channel.
TEST_F(ImageFile, RoundTripsBothFormatsExactly) {
  for (const char* name : {"a.bmp", "b.png", "C.BMP", "d.Png"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(WriteImageFile(PathOf(name), Sample()), "");
    const ImageFileResult read = ReadImageFile(PathOf(name));
    ASSERT_TRUE(read.image.has_value()) << read.error;
    EXPECT_EQ(read.image->width, 7);
    EXPECT_EQ(read.image->height, 5);
    EXPECT_EQ(read.image->pixels, Sample().pixels);
  }
}

TEST_F(ImageFile, BmpIsBottomUpTwentyFourBit) {
  ASSERT_EQ(WriteImageFile(PathOf("s.bmp"), Sample()), "");
  std::ifstream in(text::PathFromUtf8(PathOf("s.bmp")), std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads n bytes at offset `at` as a little-endian number, starting from the highest byte: 05 00
  // 00 00 gives 5.
  const auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<size_t>(i)];
    return v;
  };
  // The 54 bytes are a 14-byte file header and a 40-byte info header. This is an ASSERT because
  // the lines below index into the bytes.
  ASSERT_EQ(bytes.size(), 54u + 5u * 24u);  // rows of 21 bytes padded to 24
  EXPECT_EQ(le(22, 4), 5u);                 // positive height: bottom-up
  // Offset 28 holds the bits per pixel, offset 30 the compression, where 0 means plain rows.
  EXPECT_EQ(le(28, 2), 24u);
  EXPECT_EQ(le(30, 4), 0u);
  // The first stored row is the bottom row, blue first.
  const uint32_t bottomLeft = Sample().At(0, 4);
  // Pixel (0, 4) of the sample has red 0, green 240 and blue 52, so the file must continue with
  // 52, 240, 0.
  EXPECT_EQ(bytes[54], core::BlueOf(bottomLeft));
  EXPECT_EQ(bytes[55], core::GreenOf(bottomLeft));
  EXPECT_EQ(bytes[56], core::RedOf(bottomLeft));
}

// The reader refuses a PNG with too little compressed data for its size. This is the other side of
// that rule: a genuine picture that compresses extremely well must still pass.
TEST_F(ImageFile, APictureOfOneColourReadsBackFromItsHighlyCompressedPng) {
  const core::Image plain(1024, 559, core::Rgb(30, 110, 60));
  ASSERT_EQ(WriteImageFile(PathOf("plain.png"), plain), "");
  // Makes sure the case is really extreme: 1024 x 559 x 3 is 1,717,248 bytes, so the file must
  // stay under about 34 KB.
  ASSERT_LT(Bytes("plain.png").size() * 50, plain.pixels.size() * 3) << "compressed far below its pixels";
  const ImageFileResult read = ReadImageFile(PathOf("plain.png"));
  ASSERT_TRUE(read.image.has_value()) << read.error;
  EXPECT_EQ(read.image->pixels, plain.pixels);
}

// A 3 x 2 picture in the BMP formats that other programs write. Its colours survive every one of
// them exactly: 0x84, 0x18 and 0xE7 are their high five bits repeated (and the last two their high
// six), as the reader widens a channel of fewer than eight bits.
struct BmpFormat {
  const char* name;
  // Size of the info header that follows the 14-byte file header. 12 is the oldest form, with
  // 16-bit sides and 3-byte palette entries.
  uint32_t headerSize;
  uint32_t bitsPerPixel;
  // 0 for plain pixels, 3 for pixels laid out by the channel masks.
  uint32_t compression;
  // Rows stored from the top, which the file expresses as a negative height; the 12-byte header
  // has no such form here.
  bool topDown;
  std::vector<uint32_t> masks;  ///< red, green, blue; written after the header or in it
  bool palette;                 ///< the picture's colours as a palette, pixels as indices
};

const uint32_t kBmpColours[6] = {core::Rgb(0, 0, 0),       core::Rgb(255, 255, 255), core::Rgb(0x84, 0x18, 0x84),
                                 core::Rgb(0x84, 0, 0xFF), core::Rgb(0, 0xE7, 0),    core::Rgb(255, 0x18, 0)};

// Builds the file in its stored order: file header, info header, masks, palette, rows. Pixel i,
// counted from the top left, gets colour i % 6, whatever order the rows are stored in, so one
// expectation serves all formats.
std::vector<uint8_t> BmpBytes(const BmpFormat& f, int32_t width = 3, int32_t height = 2) {
  std::vector<uint8_t> b;
  const auto put = [&b](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // A full palette: 256, 16 or 2 entries for 8, 4 or 1 bits.
  const uint32_t colours = f.palette ? 1u << f.bitsPerPixel : 0;
  const uint32_t entry = f.headerSize == 12 ? 3 : 4;
  // Only a 40-byte header is followed by separate masks. Longer headers have them inside, already
  // counted in headerSize, so adding 12 there would shift the pixel offset.
  const uint32_t masks = f.headerSize == 40 && f.compression == 3 ? 12 : 0;
  const uint32_t offset = 14 + f.headerSize + masks + colours * entry;
  // Rows are rounded up to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, 12 bytes. At 1 bit a pixel the row still takes 4 bytes.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * f.bitsPerPixel + 31) / 32 * 4;
  b.push_back('B');
  b.push_back('M');
  put(offset + rowBytes * static_cast<uint32_t>(height), 4);
  put(0, 4);
  put(offset, 4);
  put(f.headerSize, 4);
  if (f.headerSize == 12) {
    put(static_cast<uint32_t>(width), 2);
    put(static_cast<uint32_t>(height), 2);
    put(1, 2);
    put(f.bitsPerPixel, 2);
  } else {
    put(static_cast<uint32_t>(width), 4);
    // The cast keeps the two's complement bits, so -2 is written as FE FF FF FF.
    put(static_cast<uint32_t>(f.topDown ? -height : height), 4);
    put(1, 2);
    put(f.bitsPerPixel, 2);
    put(f.compression, 4);
    // Image size, two resolutions, colours used and important colours. Zero colours used means the
    // full palette for the bit depth.
    for (int i = 0; i < 5; ++i) put(0, 4);
    // The first mask lands at offset 54 in either case: just behind a 40-byte header, or at the
    // same place within a longer one.
    for (uint32_t m : f.masks) put(m, 4);
    while (b.size() < 14 + f.headerSize + masks) b.push_back(0);
  }
  for (uint32_t i = 0; i < colours; ++i) {
    const uint32_t c = kBmpColours[i % 6];
    b.push_back(static_cast<uint8_t>(core::BlueOf(c)));
    b.push_back(static_cast<uint8_t>(core::GreenOf(c)));
    b.push_back(static_cast<uint8_t>(core::RedOf(c)));
    if (entry == 4) b.push_back(0);
  }
  for (int32_t row = 0; row < height; ++row) {
    // For a bottom-up picture of height 2, stored row 0 is y = 1.
    const int32_t y = f.topDown ? row : height - 1 - row;
    // Starting from zeros gives the padding its value and lets the palette branch below OR several
    // pixels into one byte.
    std::vector<uint8_t> bytes(rowBytes, 0);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t index = static_cast<uint32_t>(y * width + x) % 6;
      const uint32_t c = kBmpColours[index];
      const auto ux = static_cast<size_t>(x);
      if (f.palette) {
        const size_t bit = ux * f.bitsPerPixel;
        // A 1-bit picture shows the first two colours only.
        const uint32_t v = f.bitsPerPixel == 1 ? index % 2 : index;
        // The leftmost pixel takes the highest bits. At 4 bits, x = 1 starts at bit 4 and is
        // shifted by 8 - 4 - 4 = 0, into the low half; at 1 bit, x = 2 is shifted by 5.
        bytes[bit / 8] |= static_cast<uint8_t>(v << (8 - f.bitsPerPixel - bit % 8));
      } else if (f.bitsPerPixel == 24) {
        bytes[3 * ux] = static_cast<uint8_t>(core::BlueOf(c));
        bytes[3 * ux + 1] = static_cast<uint8_t>(core::GreenOf(c));
        bytes[3 * ux + 2] = static_cast<uint8_t>(core::RedOf(c));
      } else {
        // Without masks in the file: five bits of each in 16, a byte of each in 32.
        std::vector<uint32_t> m = f.masks;
        if (m.empty()) m = f.bitsPerPixel == 16 ? std::vector<uint32_t>{0x7C00, 0x3E0, 0x1F}
                                                : std::vector<uint32_t>{0xFF0000, 0xFF00, 0xFF};
        const uint32_t parts[3] = {core::RedOf(c), core::GreenOf(c), core::BlueOf(c)};
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k) {
          const auto shift = static_cast<uint32_t>(std::countr_zero(m[k]));
          const auto bits = static_cast<uint32_t>(std::popcount(m[k]));
          // Keeps the channel's high bits and moves them under its mask. For mask 0xF800, 0x84
          // becomes 0x84 >> 3 = 0x10, then 0x8000. Widening 10000 by repeating its high bits gives
          // 10000100, which is 0x84 again.
          v |= (parts[k] >> (8 - bits)) << shift;
        }
        const size_t bytesPerPixel = f.bitsPerPixel / 8;
        for (size_t k = 0; k < bytesPerPixel; ++k) bytes[bytesPerPixel * ux + k] = static_cast<uint8_t>(v >> (8 * k));
      }
    }
    b.insert(b.end(), bytes.begin(), bytes.end());
  }
  return b;
}

TEST_F(ImageFile, ReadsTheBmpFormatsOfOtherPrograms) {
  const BmpFormat formats[] = {
      {"24 bits, bottom-up", 40, 24, 0, false, {}, false},
      {"24 bits, top-down", 40, 24, 0, true, {}, false},
      {"24 bits, oldest header", 12, 24, 0, false, {}, false},
      {"32 bits", 40, 32, 0, false, {}, false},
      {"32 bits, masks after the header", 40, 32, 3, false, {0xFF, 0xFF00, 0xFF0000}, false},
      {"32 bits, masks in the newest header", 124, 32, 3, true, {0xFF000000, 0xFF0000, 0xFF00}, false},
      {"16 bits, five of each", 40, 16, 0, false, {}, false},
      {"16 bits, masks 5-6-5", 56, 16, 3, false, {0xF800, 0x7E0, 0x1F}, false},
      {"8-bit palette", 40, 8, 0, false, {}, true},
      {"8-bit palette, oldest header", 12, 8, 0, false, {}, true},
      {"4-bit palette", 108, 4, 0, true, {}, true},
      {"1-bit palette", 40, 1, 0, false, {}, true},
  };
  for (const BmpFormat& f : formats) {
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t> bytes = BmpBytes(f);
    const ImageFileResult read = DecodeImage(bytes.data(), bytes.size(), "picture");
    ASSERT_TRUE(read.image.has_value()) << read.error;
    // Both sides are asserted first, since the loop below indexes six pixels.
    ASSERT_EQ(read.image->width, 3);
    ASSERT_EQ(read.image->height, 2);
    for (int32_t i = 0; i < 6; ++i) {
      const uint32_t want = kBmpColours[f.palette && f.bitsPerPixel == 1 ? i % 2 : i];
      EXPECT_EQ(read.image->pixels[static_cast<size_t>(i)], want) << "pixel " << i;
    }
  }
  // A pixel that names a colour its palette does not have.
  std::vector<uint8_t> bytes = BmpBytes({"", 40, 8, 0, false, {}, true});
  // The first stored pixel, behind both headers and the 256 palette entries. The other pixels keep
  // indices 0 to 5, so this one alone goes beyond the shortened palette.
  bytes[14 + 40 + 256 * 4] = 200;
  bytes[46] = 6;  // six colours used
  const ImageFileResult beyond = DecodeImage(bytes.data(), bytes.size(), "picture");
  EXPECT_FALSE(beyond.image.has_value());
  EXPECT_NE(beyond.error.find("palette"), std::string::npos) << beyond.error;
}

// Overwrites a number high byte first, as PNG stores it; PutLe32 is the counterpart for BMP
// fields. Both need four existing bytes at `at`.
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
/// Where the chunk named `type` starts in a PNG (its length field).
size_t ChunkAt(const std::vector<uint8_t>& png, const char* type) {
  // A chunk is its length, its name, its data and a check sum, so the start lies 4 bytes before
  // the name. The name must occur in the file, and the first match counts.
  const auto it = std::search(png.begin(), png.end(), type, type + 4);
  return static_cast<size_t>(it - png.begin()) - 4;
}

// Files that cannot hold the picture their header promises are refused before their pixels are
// decoded, with a line of our own that names the file and quotes none of its bytes.
TEST_F(ImageFile, RefusesFilesThatCannotHoldTheirPicture) {
  const core::Image table(800, 436, core::Rgb(30, 110, 60));
  ASSERT_EQ(WriteImageFile(PathOf("table.bmp"), table), "");
  // Despite its name, table.png holds the 7 x 5 sample; the PNG cases below count on that size.
  ASSERT_EQ(WriteImageFile(PathOf("table.png"), Sample()), "");
  const std::vector<uint8_t> bmp = Bytes("table.bmp"), png = Bytes("table.png");
  using Edit = std::function<std::vector<uint8_t>()>;
  // The edit runs only when its case is reached. `errorHas` is a piece of the error that tells
  // this refusal from one for another reason.
  struct Case {
    const char* name;
    const char* file;
    Edit bytes;
    const char* errorHas;
  };
  const Case cases[] = {
      {"a BMP header claiming 800 x 436000 and no pixels", "tall.bmp",
       [&] {
         std::vector<uint8_t> b(bmp.begin(), bmp.begin() + 54);
         PutLe32(b, 22, 436000);
         return b;
       },
       "800 x 436000"},
      {"a BMP cut after half its rows", "half.bmp",
       [&] { return std::vector<uint8_t>(bmp.begin(), bmp.begin() + 54 + (bmp.size() - 54) / 2); }, "cut short"},
      {"a BMP one byte short", "short.bmp", [&] { return std::vector<uint8_t>(bmp.begin(), bmp.end() - 1); },
       "cut short"},
      {"a BMP whose rows start beyond its end", "offset.bmp",
       [&] {
         std::vector<uint8_t> b = bmp;
         // Offset 10 holds where the pixel rows start.
         PutLe32(b, 10, static_cast<uint32_t>(b.size() + 1));
         return b;
       },
       "cut short"},
      {"a BMP of a compression not read", "rle.bmp",
       [&] {
         std::vector<uint8_t> b = bmp;
         PutLe32(b, 30, 1);
         return b;
       },
       "kind"},
      {"a PNG with a damaged chunk name", "name.png",
       [&] {
         std::vector<uint8_t> b = png;
         // Position 5 is the second letter of the name, behind the 4-byte length. The new byte is
         // not ASCII, so quoting the name in the error would also fail the character check below.
         b[ChunkAt(b, "IDAT") + 5] = 0xC3;
         return b;
       },
       "damaged"},
      {"a PNG cut in its data", "cut.png", [&] { return std::vector<uint8_t>(png.begin(), png.end() - 20); },
       "cut short"},
      {"a PNG without its end chunk", "noend.png", [&] { return std::vector<uint8_t>(png.begin(), png.end() - 12); },
       "cut short"},
      {"a PNG whose compressed data stops early, its chunk made to fit", "inflate.png",
       [&] {
         const size_t idat = ChunkAt(png, "IDAT");
         const uint32_t length = (uint32_t{png[idat]} << 24) | (uint32_t{png[idat + 1]} << 16) |
                                 (uint32_t{png[idat + 2]} << 8) | png[idat + 3];
         // Halves the data and writes the new length into the chunk, then adds a check sum and the
         // 12-byte end chunk. The chunks are all whole, so the damage shows only in the compressed
         // data itself.
         const uint32_t kept = length / 2;
         std::vector<uint8_t> b(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(idat + 8 + kept));
         PutBe32(b, idat, kept);
         b.insert(b.end(), 4, 0);  // a check sum, which the reader does not test
         b.insert(b.end(), png.end() - 12, png.end());
         return b;
       },
       "damaged"},
      {"a PNG header claiming 1024 x 1024 over a few bytes of data", "big.png",
       [&] {
         std::vector<uint8_t> b = png;
         // Width and height stand at offsets 16 and 20, behind the 8-byte signature and the length
         // and name of the first chunk. 1024 is still within the limit, so the refusal has to come
         // from the amount of data.
         PutBe32(b, 16, 1024);
         PutBe32(b, 20, 1024);
         return b;
       },
       "cut short"},
      {"a PNG wider than any picture read", "wide.png",
       [&] {
         std::vector<uint8_t> b = png;
         // One more than kMaxPictureSide; the height stays 5.
         PutBe32(b, 16, 1025);
         return b;
       },
       "1025 x 5"},
      {"neither format", "junk.bmp", [] { return std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p'}; },
       "neither"},
      {"an empty file", "empty.png", [] { return std::vector<uint8_t>{}; }, "neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.file, c.bytes());
    const ImageFileResult read = ReadImageFile(PathOf(c.file));
    EXPECT_FALSE(read.image.has_value());
    const std::string path = PathOf(c.file);
    // rfind with position 0 can match only at the start, so this tests for a prefix. It must hold
    // before the path is cut off below.
    ASSERT_EQ(read.error.rfind(path + " ", 0), 0u) << read.error;
    const std::string own = read.error.substr(path.size());
    // Only the text after the path is tested, since the path itself contains characters outside
    // ASCII.
    EXPECT_TRUE(std::all_of(own.begin(), own.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; })) << own;
    EXPECT_NE(own.find(c.errorHas), std::string::npos) << own;
  }
}

// A 7 x 5 RGB PNG whose compressed data inflates to `raw`: stored blocks, with the zlib
// stream's own check sum; the chunks' check sums are left 0, which the reader does not test.
std::vector<uint8_t> PngOver(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  // A stored block has a 16-bit length, so longer data is split: 110,000 bytes become blocks of
  // 65,535 and 44,465. The test for 0 lets empty data still produce one block.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    // The lowest bit marks the last block; the zero bits above it select the stored type.
    z.push_back(at + n == raw.size() ? 1 : 0);
    // Each block carries its length and the complement of it, low byte first: 110 is written as 6E
    // 00 91 FF.
    for (const uint32_t v : {static_cast<uint32_t>(n), static_cast<uint32_t>(~n & 0xFFFF)}) {
      z.push_back(static_cast<uint8_t>(v));
      z.push_back(static_cast<uint8_t>(v >> 8));
    }
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (raw.empty()) break;
  }
  uint32_t a = 1, b = 0;
  // Adler-32 over the uncompressed bytes. Reducing at each step keeps both sums below 65,521, so
  // they fit side by side in 32 bits.
  for (const uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  for (int i = 3; i >= 0; --i) z.push_back(static_cast<uint8_t>(((b << 16) | a) >> (8 * i)));
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&png](const char* type, const std::vector<uint8_t>& data) {
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    png.insert(png.end(), 4, 0);
  };
  // Width 7, height 5, 8 bits a channel, colour type 2 (RGB), then the standard compression and
  // filter methods and no interlacing.
  chunk("IHDR", {0, 0, 0, 7, 0, 0, 0, 5, 8, 2, 0, 0, 0});
  chunk("IDAT", z);
  chunk("IEND", {});
  return png;
}

// The compressed data is inflated into a buffer of exactly the bytes that the header's picture
// needs (a filter byte and 7 x 3 bytes for each of 5 rows), so that data going on beyond it costs
// nothing: the file is refused there.
TEST(PngData, MustInflateToExactlyThePixelsOfItsHeader) {
  std::vector<uint8_t> raw;
  for (int32_t y = 0; y < 5; ++y) {
    raw.push_back(0);  // no filter
    for (int32_t x = 0; x < 7; ++x) {
      const uint32_t c = Sample().At(x, y);
      raw.insert(raw.end(), {static_cast<uint8_t>(core::RedOf(c)), static_cast<uint8_t>(core::GreenOf(c)),
                             static_cast<uint8_t>(core::BlueOf(c))});
    }
  }
  ASSERT_EQ(raw.size(), 110u);
  // The exact length comes first: it shows that PngOver builds a readable file, so the refusals
  // below are due to the length alone.
  const std::vector<uint8_t> exact = PngOver(raw);
  const ImageFileResult read = DecodeImage(exact.data(), exact.size(), "picture");
  ASSERT_TRUE(read.image.has_value()) << read.error;
  EXPECT_EQ(read.image->pixels, Sample().pixels);

  struct Case {
    const char* name;
    size_t rawBytes;
    const char* errorHas;
  };
  const Case cases[] = {
      {"one byte beyond the pixels", 111, "does not inflate to exactly the pixels"},
      {"a thousand times the pixels", 110'000, "does not inflate to exactly the pixels"},
      {"one byte short", 109, "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = raw;
    // Cuts the data or extends it with zeros. PngOver then computes fitting block lengths and a
    // fitting check sum, so the stream is well formed and just its size disagrees with the header.
    data.resize(c.rawBytes, 0);
    const std::vector<uint8_t> png = PngOver(data);
    const ImageFileResult refused = DecodeImage(png.data(), png.size(), "picture");
    EXPECT_FALSE(refused.image.has_value());
    EXPECT_EQ(refused.error.rfind("picture ", 0), 0u) << refused.error;
    EXPECT_NE(refused.error.find(c.errorHas), std::string::npos) << refused.error;
  }
}

// Limits are inclusive: the 7 x 5 sample passes at exactly 7 x 5, and one pixel less in either
// direction refuses it.
TEST_F(ImageFile, ALimitRefusesALargerPictureFromItsHeader) {
  ASSERT_EQ(WriteImageFile(PathOf("s.png"), Sample()), "");
  ASSERT_EQ(WriteImageFile(PathOf("s.bmp"), Sample()), "");
  for (const char* name : {"s.png", "s.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadImageFile(PathOf(name), PictureLimits{7, 5}).image.has_value());
    const ImageFileResult narrow = ReadImageFile(PathOf(name), PictureLimits{6, 5});
    EXPECT_FALSE(narrow.image.has_value());
    EXPECT_NE(narrow.error.find("7 x 5 pixels, larger than the 6 x 5"), std::string::npos) << narrow.error;
    EXPECT_FALSE(ReadImageFile(PathOf(name), PictureLimits{7, 4}).image.has_value());
  }
  // A file larger than any picture within the limits is not read at all.
  std::vector<uint8_t> padded = Bytes("s.png");
  // One byte over the cap for 7 x 5. The picture itself is intact and within the limits, so only
  // the file's size can cause the refusal; under the default limits the same file is read.
  padded.resize(MaxPictureFileBytes(PictureLimits{7, 5}) + 1, 0);
  Put("padded.png", padded);
  const ImageFileResult big = ReadImageFile(PathOf("padded.png"), PictureLimits{7, 5});
  EXPECT_FALSE(big.image.has_value());
  EXPECT_NE(big.error.find("larger than any picture"), std::string::npos) << big.error;
  EXPECT_TRUE(ReadImageFile(PathOf("padded.png")).image.has_value()) << "what follows the end chunk is not read";
}

TEST_F(ImageFile, FailuresComeBackWithAReason) {
  EXPECT_NE(WriteImageFile(PathOf("x.gif"), Sample()), "");
  EXPECT_NE(WriteImageFile(PathOf("noext"), Sample()), "");
  // The writer does not create missing folders; it reports the failure.
  EXPECT_NE(WriteImageFile(PathOf("missing/dir/x.png"), Sample()), "");
  EXPECT_FALSE(ReadImageFile(PathOf("absent.png")).image.has_value());
  std::ofstream(text::PathFromUtf8(PathOf("junk.bmp"))) << "not a picture";
  const ImageFileResult junk = ReadImageFile(PathOf("junk.bmp"));
  EXPECT_FALSE(junk.image.has_value());
  EXPECT_NE(junk.error.find("junk.bmp"), std::string::npos);
  EXPECT_TRUE(IsSupportedImageName("a/b.c/pic.PNG"));
  // The extension counts only in the last part of the path, so a dot in a folder's name does not
  // make a picture.
  EXPECT_FALSE(IsSupportedImageName("a/b.png/pic"));
}

}  // namespace
}  // namespace picture_files
