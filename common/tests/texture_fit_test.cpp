// Halving an image to fit within a largest side, without GL.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <tuple>
#include <vector>

#include "TextureFit.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct HalveCase {
    std::string name;
    int width, height, channels;
    bool alongX, alongY;
    Bytes in;
    int outWidth, outHeight;
    Bytes out;
};

void PrintTo(const HalveCase& c, std::ostream* os) { *os << c.name; }

class KelvaraHalve : public testing::TestWithParam<HalveCase> {};

TEST_P(KelvaraHalve, AveragesTheSourcePixelsEachCovers) {
    const HalveCase& c = GetParam();
    ASSERT_EQ(c.in.size(), static_cast<std::size_t>(c.width * c.height * c.channels)) << "case data";
    const PixelCopy got = halve(c.in.data(), c.width, c.height, c.channels, c.alongX, c.alongY);
    EXPECT_EQ(got.width, c.outWidth);
    EXPECT_EQ(got.height, c.outHeight);
    EXPECT_EQ(got.pixels, c.out);
}

// Each case: the image (width, height, channels), the sides halved, its
// bytes; the copy's size and bytes. Laid out a pixel row to a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, KelvaraHalve,
    testing::Values(
        // 101 / 4 = 25.25 and 102 / 4 = 25.5: round to nearest, half up.
        HalveCase{"two_by_two_rgb", 2, 2, 3, true, true,
                  {10, 0, 255,  20, 1, 255,
                   30, 0, 255,  41, 1, 255},
                  1, 1, {25, 1, 255}},
        HalveCase{"two_by_two_rounds_half_up", 2, 2, 3, true, true,
                  {10, 0, 0,  20, 0, 0,
                   30, 0, 0,  42, 0, 0},
                  1, 1, {26, 0, 0}},
        // Pairs along the row; 1.5 rounds to 2, 127.5 to 128.
        HalveCase{"along_x_only_keeps_rows", 4, 2, 3, true, false,
                  {0, 1, 2,  255, 2, 3,  1, 1, 1,  2, 2, 2,
                   9, 9, 9,  9, 9, 9,    0, 0, 0,  0, 0, 1},
                  2, 2,
                  {128, 2, 3,  2, 2, 2,
                   9, 9, 9,    0, 0, 1}},
        HalveCase{"along_y_only_keeps_columns", 2, 2, 3, false, true,
                  {0, 0, 0,  100, 100, 100,
                   3, 4, 5,  200, 200, 201},
                  2, 1, {2, 2, 3,  150, 150, 151}},
        // An odd side keeps its last pixel as it is.
        HalveCase{"odd_width_keeps_last_column", 5, 1, 3, true, false,
                  {0, 0, 0,  2, 2, 2,  4, 4, 4,  6, 6, 6,  77, 88, 99},
                  3, 1, {1, 1, 1,  5, 5, 5,  77, 88, 99}},
        // 3 x 3: a 2 x 2 corner, a 1 x 2 column, a 2 x 1 row and the last pixel.
        HalveCase{"odd_both_sides", 3, 3, 3, true, true,
                  {0, 0, 0,     4, 4, 4,     10, 10, 10,
                   8, 8, 8,     12, 12, 12,  20, 20, 20,
                   30, 30, 30,  40, 40, 40,  50, 50, 50},
                  2, 2,
                  {6, 6, 6,     15, 15, 15,
                   35, 35, 35,  50, 50, 50}},
        HalveCase{"one_pixel_row_along_y_stays", 3, 1, 3, false, true,
                  {1, 2, 3,  4, 5, 6,  7, 8, 9},
                  3, 1, {1, 2, 3,  4, 5, 6,  7, 8, 9}},
        HalveCase{"one_pixel_stays", 1, 1, 3, true, true, {7, 8, 9}, 1, 1, {7, 8, 9}},
        HalveCase{"one_pixel_column_along_y", 1, 3, 3, false, true,
                  {0, 0, 0,
                   255, 255, 255,
                   9, 9, 9},
                  1, 2,
                  {128, 128, 128,
                   9, 9, 9}},
        HalveCase{"rgba_averages_alpha_too", 2, 1, 4, true, false,
                  {10, 20, 30, 0,  20, 30, 40, 255},
                  1, 1, {15, 25, 35, 128}}),
    [](const testing::TestParamInfo<HalveCase>& info) { return info.param.name; });
// clang-format on

struct FitCase {
    int width, height, maxSide;
    int outWidth, outHeight;
};

// Each side is halved, rounding up, only while it is longer than the limit.
TEST(TextureFit, HalvesOnlyTheSidesThatExceed) {
    for (const FitCase& c : std::vector<FitCase>{{16385, 1, 16384, 8193, 1},
                                                 {20000, 2, 16384, 10000, 2},
                                                 {40000, 32, 16384, 10000, 32},
                                                 {3, 40000, 16384, 3, 10000},
                                                 {5, 9, 2, 2, 2},
                                                 {16384, 5, 16384, 16384, 5},  // at the limit: not halved
                                                 {7, 3, 0, 1, 1},              // no usable limit: down to 1 pixel
                                                 {7, 3, -5, 1, 1}}) {
        const Bytes in(static_cast<std::size_t>(c.width) * c.height * 3, 100);
        const PixelCopy got = fitWithin(in.data(), c.width, c.height, 3, c.maxSide);
        EXPECT_EQ(got.width, c.outWidth) << c.width << " x " << c.height << " within " << c.maxSide;
        EXPECT_EQ(got.height, c.outHeight) << c.width << " x " << c.height << " within " << c.maxSide;
        EXPECT_EQ(got.pixels, Bytes(static_cast<std::size_t>(c.outWidth) * c.outHeight * 3, 100))
            << "a plain colour stays that colour";
        EXPECT_EQ(fitsWithin(c.width, c.height, c.maxSide), c.width == c.outWidth && c.height == c.outHeight);
    }
}

// Two halvings of 0..7 along x: (0.5, 2.5, 4.5, 6.5) round to (1, 3, 5, 7),
// then (2, 6).
TEST(TextureFit, RepeatedHalvingsRoundAtEachStep) {
    const Bytes in = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7};
    const PixelCopy got = fitWithin(in.data(), 8, 1, 3, 2);
    EXPECT_EQ(got.width, 2);
    EXPECT_EQ(got.height, 1);
    EXPECT_EQ(got.pixels, (Bytes{2, 2, 2, 6, 6, 6}));
}

TEST(TextureFit, NothingToCopyGivesAnEmptyCopy) {
    const Bytes in(12, 1);
    for (const auto& [pixels, w, h] : std::vector<std::tuple<const unsigned char*, int, int>>{
             {nullptr, 20000, 2}, {in.data(), 0, 4}, {in.data(), 4, 0}, {in.data(), -4, 1}}) {
        const PixelCopy got = fitWithin(pixels, w, h, 3, 16);
        EXPECT_EQ(got.width, 0);
        EXPECT_EQ(got.height, 0);
        EXPECT_TRUE(got.pixels.empty());
    }
}

}  // namespace
