/*
 * Checks which empty-table picture LoadReferencePicture hands back for a folder, using real files
 * in a temporary directory. The fixture gives the test its own folder, and each case empties it,
 * writes a picture, a damaged picture, plain text or nothing, then loads. The result must be
 * either the file's own pixels with its path as source, or the drawn table with an empty source.
 * Refused files must also leave a problem text. The size check is tested separately on its exact
 * wording.
 */
#include "recognition/reference_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "artwork/table_artwork.h"
#include "picture_files/image_file.h"
#include "text/utf8_text.h"

namespace recognition {
namespace {

class ReferencePictureFolder : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("vantelo_reference_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(std::random_device{}()));  // other checkouts run the same tests
    // The program's folder as players name it: a blank and characters of no single ANSI code page.
    dir_ = root_ / text::PathFromUtf8("\xE6\xB5\x8B\xE8\xAF\x95 Jos\xC3\xA9");  // "测试 José"
    // Clears a leftover of the same name; remove_all does not mind a missing path.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(dir_);
  }
  // dir_ lies below root_, so this removes it too.
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
  std::filesystem::path dir_;
};

TEST_F(ReferencePictureFolder, FileBesideTheProgramReplacesTheBuiltInTable) {
  struct Case {
    const char* name;
    core::TableLayout layout;
    const char* file;       // written into the folder, nullptr for none
    // A file name with width 0 makes the loop write plain text instead of a picture.
    int32_t width, height;  // of the file's picture
    bool used;
    const char* problemHas;  // part of the problem text; nullptr when none is expected
    /// Makes the written file's bytes unfit (none: the file as written).
    void (*spoil)(std::vector<uint8_t>& bytes) = nullptr;
  };
  // A header that claims 800 x 436000 pixels and holds none, and a file cut after half its rows.
  const auto claimsTall = [](std::vector<uint8_t>& b) {
    // 54 bytes are the BMP file header (14) and info header (40), so no pixel data remains.
    b.resize(54);
    // The height sits at offset 22, low byte first: 436000 is 0x6A720, stored as 20 A7 06 00.
    for (int i = 0; i < 4; ++i) b[22 + static_cast<size_t>(i)] = static_cast<uint8_t>(436000u >> (8 * i));
  };
  // The header stays whole and still claims every row; only the bytes after it are halved.
  const auto cutInHalf = [](std::vector<uint8_t>& b) { b.resize(54 + (b.size() - 54) / 2); };
  const Case cases[] = {
      {"no file", core::Layout800(22), nullptr, 0, 0, false, nullptr},
      {"800 bmp of the right size", core::Layout800(22), "table800.bmp", 800, 436, true, nullptr},
      {"1024 png of the right size", core::Layout1024(28), "table1024.png", 1024, 559, true, nullptr},
      {"file of the other layout is not looked at", core::Layout1024(28), "table800.bmp", 800, 436, false, nullptr},
      {"wrong size is refused", core::Layout800(22), "table800.bmp", 800, 435, false, "800 x 435"},
      {"unreadable file is refused", core::Layout1024(28), "table1024.bmp", 0, 0, false, "table1024.bmp"},
      {"larger than the layout is refused", core::Layout800(22), "table800.png", 800, 437, false, "800 x 437"},
      {"a header that claims more than the file holds", core::Layout800(22), "table800.bmp", 800, 436, false,
       "800 x 436000", claimsTall},
      {"a file cut short", core::Layout800(22), "table800.bmp", 800, 436, false, "cut short", cutInHalf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a table800.bmp from an earlier case would still lie there when a later case
    // writes table800.png.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // One flat colour, so the file's pixels cannot be confused with the drawn table's.
    const core::Image own(c.width, c.height, core::Rgb(1, 2, 3));
    if (c.file != nullptr && c.width > 0) {
      ASSERT_EQ(picture_files::WriteImageFile(text::Utf8FromPath(dir_ / c.file), own), "");
      if (c.spoil != nullptr) {
        std::vector<uint8_t> bytes;
        {
          // The inner scope closes the reader before the same file is truncated and rewritten.
          std::ifstream in(dir_ / c.file, std::ios::binary);
          bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        c.spoil(bytes);
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the load.
        std::ofstream(dir_ / c.file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
    } else if (c.file != nullptr) {
      std::ofstream(dir_ / c.file) << "not a picture";
    }
    const ReferencePicture got = LoadReferencePicture(dir_, c.layout);
    // Holds for refused files too: the caller gets a picture of the layout's size in every case.
    ASSERT_EQ(got.image.width, c.layout.LayoutWidth);
    ASSERT_EQ(got.image.height, c.layout.LayoutHeight);
    if (c.used) {
      EXPECT_EQ(got.image.pixels, own.pixels);
      EXPECT_EQ(got.source, text::Utf8FromPath(dir_ / c.file));
    } else {
      EXPECT_EQ(got.image.pixels, artwork::DrawTable(c.layout).pixels);
      EXPECT_EQ(got.source, "");
    }
    if (c.problemHas == nullptr) {
      EXPECT_EQ(got.problem, "");
    } else {
      EXPECT_NE(got.problem.find(c.problemHas), std::string::npos) << got.problem;
      // A problem text must also say that the built-in table is used instead.
      EXPECT_NE(got.problem.find("built-in"), std::string::npos) << got.problem;
    }
  }
}

TEST(CheckReferenceSize, NamesBothSizes) {
  EXPECT_EQ(CheckReferenceSize(core::Image(800, 436), core::Layout800(22)), "");
  // One row too many is enough to be refused.
  EXPECT_EQ(CheckReferenceSize(core::Image(1024, 560), core::Layout1024(28)),
            "the picture is 1024 x 560 pixels, but the 1024 layout needs exactly 1024 x 559");
}

}  // namespace
}  // namespace recognition
