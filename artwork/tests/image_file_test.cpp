#include "artwork/image_file.h"

#include <gtest/gtest.h>

#include <random>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/utf8_text.h"

namespace artwork {
namespace {

class ImageFile : public testing::Test {
 protected:
  // Every file lies in a folder named with a blank and characters that no single ANSI code page
  // holds, as players' folders are; paths are UTF-8 texts.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("vantelo_image_file_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(std::random_device{}()));  // other checkouts run the same tests
    dir_ = core::Utf8FromPath(root_) + "/\xE6\xB5\x8B\xE8\xAF\x95 Jos\xC3\xA9";  // "测试 José"
    std::filesystem::create_directories(core::PathFromUtf8(dir_));
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string PathOf(const char* name) const { return dir_ + "/" + name; }

  std::filesystem::path root_;
  std::string dir_;
};

// An odd width makes BMP rows need padding; every pixel differs from its neighbours.
core::Image Sample() {
  core::Image picture(7, 5);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      // The channels reach at most 216, 240 and 94 in this size, so none wraps. A larger sample
      // would overflow the first two.
      picture.At(x, y) = core::Rgb(static_cast<uint32_t>(x * 36), static_cast<uint32_t>(y * 60),
                                   static_cast<uint32_t>((x * 7 + y * 13) & 255));
    }
  }
  return picture;
}

TEST_F(ImageFile, RoundTripsBothFormatsExactly) {
  // The upper-case and mixed-case names make the test cover that the extension is matched without
  // regard to case.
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
  std::ifstream in(core::PathFromUtf8(PathOf("s.bmp")), std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<size_t>(i)];
    return v;
  };
  ASSERT_EQ(bytes.size(), 54u + 5u * 24u);  // rows of 21 bytes padded to 24
  EXPECT_EQ(le(22, 4), 5u);                 // positive height: bottom-up
  EXPECT_EQ(le(28, 2), 24u);
  EXPECT_EQ(le(30, 4), 0u);
  // The first stored row is the bottom row, blue first.
  const uint32_t bottomLeft = Sample().At(0, 4);
  EXPECT_EQ(bytes[54], core::BlueOf(bottomLeft));
  EXPECT_EQ(bytes[55], core::GreenOf(bottomLeft));
  EXPECT_EQ(bytes[56], core::RedOf(bottomLeft));
}

TEST_F(ImageFile, FailuresComeBackWithAReason) {
  EXPECT_NE(WriteImageFile(PathOf("x.gif"), Sample()), "");
  EXPECT_NE(WriteImageFile(PathOf("noext"), Sample()), "");
  EXPECT_NE(WriteImageFile(PathOf("missing/dir/x.png"), Sample()), "");
  EXPECT_FALSE(ReadImageFile(PathOf("absent.png")).image.has_value());
  std::ofstream(core::PathFromUtf8(PathOf("junk.bmp"))) << "not a picture";
  const ImageFileResult junk = ReadImageFile(PathOf("junk.bmp"));
  EXPECT_FALSE(junk.image.has_value());
  EXPECT_NE(junk.error.find("junk.bmp"), std::string::npos);
  EXPECT_TRUE(IsSupportedImageName("a/b.c/pic.PNG"));
  EXPECT_FALSE(IsSupportedImageName("a/b.png/pic"));
}

}  // namespace
}  // namespace artwork
