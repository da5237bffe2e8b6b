/*
 * Reads small PPM and PNG files into an Image and checks the size, channel count, pixels and
 * messages that result. Each file test writes its input into a directory of its own, which is
 * removed afterwards. The PPM writer and the helper that gives the expected bytes use the same
 * formula, so the two must change together. Several tests read twice into one record, because a
 * read has to replace or clear whatever the one before it left. No window is opened and no texture
 * is made.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Image.h"
#include "image_writers.h"

namespace {

class KelvaraImageRead : public testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        // The test's name in the path keeps tests of this fixture from meeting in one directory.
        dir = std::filesystem::temp_directory_path() /
              ("kelvara_image_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A P6 file whose pixel i has the bytes (i, i + 1, i + 2) + seed.
    std::string writePpm(const std::string& name, int w, int h, int seed) {
        const std::string path = (dir / name).string();
        // Binary mode matters: in text mode some platforms would expand a pixel byte of 10 into
        // two bytes.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        // The count runs over bytes, not pixels: with seed 7 the first pixel is 7, 8, 9 and the
        // second 10, 11, 12. The mask wraps values past 255, as in the 3600 bytes of a 40 x 30
        // image.
        for (int i = 0; i < w * h * 3; ++i) std::fputc((i + seed) & 0xff, f);
        std::fclose(f);
        return path;
    }
    // Fit only for a loaded image of three channels, since the length is computed with a fixed 3.
    static std::vector<unsigned char> bytes(const Image& image) {
        return {image.pixels, image.pixels + image.width * image.height * 3};
    }
    static std::vector<unsigned char> expected(int w, int h, int seed) {
        std::vector<unsigned char> v(w * h * 3);
        for (int i = 0; i < w * h * 3; ++i) v[i] = static_cast<unsigned char>((i + seed) & 0xff);
        return v;
    }
};

TEST_F(KelvaraImageRead, ReadsSizeAndPixels) {
    Image image;
    ASSERT_TRUE(image.readFile(writePpm("a.ppm", 5, 3, 7).c_str()));
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(bytes(image), expected(5, 3, 7));
}

TEST_F(KelvaraImageRead, MissingFileLeavesEmptyRecordAndSaysSo) {
    Image image;
    // A successful read comes first, so the empty record checked below must come from the failed
    // read clearing it and not from a fresh Image.
    ASSERT_TRUE(image.readFile(writePpm("a.ppm", 4, 4, 0).c_str()));
    const std::string missing = (dir / "missing.ppm").string();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.readFile(missing.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open " + missing + "!\n");
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
}

TEST_F(KelvaraImageRead, MalformedHeaderLeavesEmptyRecord) {
    const std::string path = (dir / "bad.ppm").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The magic number is valid and the size is not numeric, so the read gets past the file type
    // and fails on the dimensions.
    std::fputs("P6\nfour two\n255\n", f);
    std::fclose(f);
    Image image;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.readFile(path.c_str()));
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
}

// A record that already holds a smaller image must not have the larger one
// written into its old array.
TEST_F(KelvaraImageRead, RereadIntoRecordHoldingSmallerImage) {
    Image image;
    // This leaves a 6-byte array in the record, while the next read needs 3600 bytes.
    ASSERT_TRUE(image.readFile(writePpm("small.ppm", 2, 1, 0).c_str()));
    ASSERT_TRUE(image.readFile(writePpm("large.ppm", 40, 30, 3).c_str()));
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 30);
    EXPECT_EQ(bytes(image), expected(40, 30, 3));
}

// A PNG with alpha keeps it, premultiplied for blending; the channel count
// follows every read, a failed one included.
TEST_F(KelvaraImageRead, AlphaIsKeptPremultipliedAndTheChannelsFollowEachRead) {
    const std::string png = (dir / "alpha.png").string();
    imagetest::saveFile(png, imagetest::writePng(imagetest::RgbAlpha, 8, 2, {{200, 100, 50, 128}, {10, 20, 30}}));
    Image image;
    ASSERT_TRUE(image.readFile(png.c_str()));
    EXPECT_EQ(image.channels, 4);
    // Each colour is multiplied by alpha / 255: 200 * 128 / 255 is about 100.4, stored as 100, and
    // likewise 100 gives 50 and 50 gives 25. The second pixel was written without an alpha and
    // comes back opaque and unchanged.
    EXPECT_EQ(std::vector<unsigned char>(image.pixels, image.pixels + 8),
              (std::vector<unsigned char>{100, 50, 25, 128, 10, 20, 30, 255}));
    ASSERT_TRUE(image.readFile(writePpm("a.ppm", 2, 2, 0).c_str()));
    EXPECT_EQ(image.channels, 3);
    // The PNG is read again to bring the count back to 4. Otherwise the 3 expected after the
    // failed read could simply be left over from the PPM.
    ASSERT_TRUE(image.readFile(png.c_str()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.readFile((dir / "missing.png").string().c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(KelvaraImage, StartsEmptyWithResetTransform) {
    const Image image;
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.texture, 0u);
    EXPECT_EQ(image.translateX, 0.0f);
    EXPECT_EQ(image.translateY, 0.0f);
    // With no turn or skew and scales of 1, the transform leaves points where they are. Scales of
    // 0 would collapse the image to nothing.
    EXPECT_EQ(image.rotation, 0.0f);
    EXPECT_EQ(image.scaleX, 1.0f);
    EXPECT_EQ(image.scaleY, 1.0f);
    EXPECT_EQ(image.skew, 0.0f);
}

}  // namespace
