// Photos are turned upright by their EXIF orientation as they are read.
//
// Each case writes a 21 x 13 picture of 8-pixel blocks (the last column and
// row of blocks cut short, so no side divides evenly) with an orientation, and
// checks where the stored corners end up, as the orientation's definition
// states them, independently of how the reader turns the rows.
#include "exif_orientation.h"
#include "image_file.h"
#include "decoded_image.h"
#include "image_writers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace imagetest;

constexpr int kWidth = 21, kHeight = 13;

// Blocks 3 across, 2 down; every block its own colour. The top-right block is
// half transparent, so a PNG with alpha keeps its fourth channel.
const Rgba kBlocks[2][3] = {
    {{250, 0, 0}, {0, 250, 0}, {0, 0, 250, 128}},
    {{250, 250, 0}, {0, 250, 250}, {250, 0, 250}},
};

std::vector<Rgba> storedPicture(bool withAlpha) {
    std::vector<Rgba> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba c = kBlocks[y / 8][x / 8];
            if (!withAlpha) c.a = 255;
            pixels.push_back(c);
        }
    return pixels;
}

enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };

struct OrientationCase {
    int orientation;
    // Where the stored picture's top-left, top-right and bottom-left corners
    // are seen once it is upright.
    Corner storedTopLeft, storedTopRight, storedBottomLeft;
};

// From the meaning of each value: which side the first stored row and the
// first stored column are seen on.
const OrientationCase kOrientations[] = {
    {1, TopLeft, TopRight, BottomLeft},     {2, TopRight, TopLeft, BottomRight},
    {3, BottomRight, BottomLeft, TopRight}, {4, BottomLeft, BottomRight, TopLeft},
    {5, TopLeft, BottomLeft, TopRight},     {6, TopRight, BottomRight, TopLeft},
    {7, BottomRight, TopRight, BottomLeft}, {8, BottomLeft, TopLeft, BottomRight},
};

// The corner c of a decoded picture.
Rgba corner(const Decoded& d, Corner c) {
    const int x = c == TopRight || c == BottomRight ? d.image.width - 1 : 0;
    const int y = c == BottomLeft || c == BottomRight ? d.image.height - 1 : 0;
    return d.at(x, y);
}

Decoded decode(const Bytes& file) { return imagetest::decode(file, INT_MAX, "photo"); }

bool near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           a.a == b.a;
}

std::string show(Rgba c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

enum class Kind { Jpeg, JpegBigEndian, PngWithAlpha };

struct FileCase {
    Kind kind;
    const char* name;
    int tolerance;  // JPEG keeps flat blocks nearly exactly
};

const FileCase kFiles[] = {
    {Kind::Jpeg, "jpeg", 8},
    {Kind::JpegBigEndian, "jpeg_big_endian", 8},
    {Kind::PngWithAlpha, "png_alpha", 0},
};

Bytes photo(Kind kind, const Bytes& tiff) {
    if (kind == Kind::PngWithAlpha) return withPngExif(writePng(RgbAlpha, 8, kWidth, storedPicture(true)), tiff);
    return withJpegExif(writeJpeg(storedPicture(false), kWidth, false, false), tiff);
}

Rgba storedCorner(Corner c, bool withAlpha) {
    const std::vector<Rgba> stored = storedPicture(withAlpha);
    const int x = c == TopRight || c == BottomRight ? kWidth - 1 : 0;
    const int y = c == BottomLeft || c == BottomRight ? kHeight - 1 : 0;
    return stored[static_cast<std::size_t>(y) * kWidth + x];
}

class Orientations : public testing::TestWithParam<std::tuple<FileCase, OrientationCase>> {};

TEST_P(Orientations, ShowThePictureUpright) {
    const auto& [file, o] = GetParam();
    const bool alpha = file.kind == Kind::PngWithAlpha;
    const Decoded d = decode(photo(file.kind, exifTiff(o.orientation, file.kind == Kind::JpegBigEndian)));
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(d.image.channels, alpha ? 4 : 3);
    const bool turned = o.orientation >= 5;
    EXPECT_EQ(d.image.width, turned ? kHeight : kWidth);
    EXPECT_EQ(d.image.height, turned ? kWidth : kHeight);
    const std::pair<Corner, Corner> moves[] = {
        {TopLeft, o.storedTopLeft}, {TopRight, o.storedTopRight}, {BottomLeft, o.storedBottomLeft}};
    for (const auto& [from, to] : moves) {
        const Rgba want = storedCorner(from, alpha), got = corner(d, to);
        EXPECT_TRUE(near(got, want, file.tolerance))
            << "stored corner " << from << " seen at corner " << to << ": got " << show(got) << ", want " << show(want);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryValue, Orientations,
                         testing::Combine(testing::ValuesIn(kFiles), testing::ValuesIn(kOrientations)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param).orientation);
                         });

// Blocks no reader should trust. Each leaves the picture as stored, without a
// word and without failing.
struct DamagedCase {
    const char* name;
    Bytes tiff;
};

Bytes patched(Bytes b, std::size_t at, std::initializer_list<unsigned char> bytes) {
    for (unsigned char v : bytes) b.at(at++) = v;
    return b;
}

Bytes cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

// The little-endian block of exifTiff: header 0-7, entry count 8-9, the entry
// 10-21 (tag, type, count, value), the next directory 22-25.
const Bytes kSix = exifTiff(6);
const DamagedCase kDamaged[] = {
    {"header_only", cut(kSix, 8)},
    {"directory_cut_off", cut(kSix, 16)},
    {"directory_beyond_the_end", patched(kSix, 4, {0xF0, 0xFF, 0xFF, 0x7F})},
    {"directory_inside_the_header", patched(kSix, 4, {4, 0, 0, 0})},
    {"entry_count_beyond_the_end", patched(kSix, 8, {0xFF, 0xFF})},
    {"not_tiff", patched(kSix, 0, {'X', 'X'})},
    {"wrong_magic", patched(kSix, 2, {43, 0})},
    {"value_zero", patched(kSix, 18, {0, 0})},
    {"value_nine", patched(kSix, 18, {9, 0})},
    {"value_in_the_high_half", patched(kSix, 18, {0, 6})},
    {"long_instead_of_short", patched(kSix, 12, {4, 0})},
    {"two_values", patched(kSix, 14, {2, 0})},
};

class DamagedExif : public testing::TestWithParam<std::tuple<FileCase, DamagedCase>> {};

TEST_P(DamagedExif, LeavesThePictureAsStored) {
    const auto& [file, damaged] = GetParam();
    const bool alpha = file.kind == Kind::PngWithAlpha;
    const Decoded d = decode(photo(file.kind, damaged.tiff));
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(d.image.width, kWidth);
    EXPECT_EQ(d.image.height, kHeight);
    for (Corner c : {TopLeft, TopRight, BottomLeft, BottomRight})
        EXPECT_TRUE(near(corner(d, c), storedCorner(c, alpha), file.tolerance)) << "corner " << c;
}

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedExif,
                         testing::Combine(testing::Values(kFiles[0], kFiles[2]), testing::ValuesIn(kDamaged)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(JpegExif, AnEmptyExifSegmentLeavesThePictureAsStored) {
    // (libspng itself refuses a PNG whose eXIf chunk is empty.)
    const Decoded d = decode(withJpegExif(writeJpeg(storedPicture(false), kWidth, false, false), {}));
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    EXPECT_EQ(d.image.width, kWidth);
    EXPECT_TRUE(near(corner(d, TopLeft), storedCorner(TopLeft, false), 8));
}

TEST(JpegExif, TheFirstExifSegmentCountsAndOtherApp1SegmentsAreSkipped) {
    const Bytes picture = writeJpeg(storedPicture(false), kWidth, false, false);
    // An XMP packet, as cameras write, before the EXIF segment; a second EXIF
    // segment after it is not read.
    Bytes xmp = {0xFF, 0xE1, 0, 12, 'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.'};
    Bytes file = withJpegExif(withJpegExif(picture, exifTiff(3)), exifTiff(8));
    file.insert(file.begin() + 2, xmp.begin(), xmp.end());
    const Decoded d = decode(file);
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    EXPECT_EQ(d.image.width, kHeight);  // 8: turned a quarter
    EXPECT_TRUE(near(corner(d, BottomLeft), storedCorner(TopLeft, false), 8));
}

TEST(ExifOrientation, ReadsOnlyTheFirstDirectorySoALoopingChainEndsAtOnce) {
    const Bytes loop = patched(kSix, 22, {8, 0, 0, 0});  // the next directory is the first again
    EXPECT_EQ(exifOrientation(loop.data(), loop.size()), 6);
    Bytes missing = patched(kSix, 10, {0x10, 0x01});  // tag 0x0110, the camera model, and nothing else
    EXPECT_EQ(exifOrientation(missing.data(), missing.size()), 1);
}

TEST(OrientPixels, KeepsEveryPixelOfAOneRowPicture) {
    // 1 x N and N x 1 are where an off-by-one in a step shows first.
    const unsigned char row[] = {1, 2, 3, 4, 5};
    const std::map<int, std::vector<unsigned char>> want = {
        {1, {1, 2, 3, 4, 5}}, {2, {5, 4, 3, 2, 1}}, {3, {5, 4, 3, 2, 1}}, {4, {1, 2, 3, 4, 5}},
        {5, {1, 2, 3, 4, 5}}, {6, {1, 2, 3, 4, 5}}, {7, {5, 4, 3, 2, 1}}, {8, {5, 4, 3, 2, 1}},
    };
    for (const auto& [orientation, expected] : want) {
        std::vector<unsigned char> got(5);
        orientPixels(row, 5, 1, 1, orientation, got.data());
        EXPECT_EQ(got, expected) << "orientation " << orientation;
    }
}

}  // namespace
