// Pictures over the pixel budget are kept as a reduced copy, averaged in
// boxes as they are read; damaged pictures show what their decoder still
// delivers. The budget here is the caller's own limit of decodeImage, which
// takes the same road as kMaxImagePixels without writing gigapixel files.
#include "box_reduce.h"
#include "image_file.h"
#include "decoded_image.h"
#include "image_writers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace imagetest;

Decoded decode(const Bytes& file, int maxBytes = INT_MAX, const char* name = "big") {
    return imagetest::decode(file, maxBytes, name);
}

// 7 x 5, every pixel different: the sides divide by no box size tried.
constexpr int kWidth = 7, kHeight = 5;
Rgba original(int x, int y) {
    return {static_cast<unsigned char>(30 * x + 7), static_cast<unsigned char>(40 * y + 3),
            static_cast<unsigned char>(255 - 9 * x - 11 * y)};
}
std::vector<Rgba> originalPixels() {
    std::vector<Rgba> v;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) v.push_back(original(x, y));
    return v;
}

// The rounded mean of the box of side k whose top-left pixel is (bx * k, by * k),
// cut short at the picture's edges.
Rgba boxMean(int k, int bx, int by) {
    int sum[3] = {0, 0, 0}, n = 0;
    for (int y = by * k; y < std::min(kHeight, by * k + k); ++y)
        for (int x = bx * k; x < std::min(kWidth, bx * k + k); ++x) {
            const Rgba c = original(x, y);
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
            ++n;
        }
    auto mean = [n](int s) { return static_cast<unsigned char>((s + n / 2) / n); };
    return {mean(sum[0]), mean(sum[1]), mean(sum[2])};
}

struct ReducedCase {
    const char* name;
    Bytes file;
    int maxBytes;
    int factor;  // the box side that brings the picture within maxBytes
};

void PrintTo(const ReducedCase& c, std::ostream* os) { *os << c.name; }

class Reduced : public testing::TestWithParam<ReducedCase> {};

TEST_P(Reduced, AveragesEachBoxAndSaysSo) {
    const ReducedCase& c = GetParam();
    const Decoded d = decode(c.file, c.maxBytes);
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    const int w = (kWidth + c.factor - 1) / c.factor, h = (kHeight + c.factor - 1) / c.factor;
    ASSERT_EQ(d.image.width, w);
    ASSERT_EQ(d.image.height, h);
    EXPECT_EQ(d.out, "big is 7 x 5; shown from a " + std::to_string(w) + " x " + std::to_string(h) + " copy.\n");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(d.at(x, y), boxMean(c.factor, x, y)) << "kept pixel " << x << ", " << y;
}

// RGB at 3 bytes a pixel: 35 pixels need 105 bytes.
INSTANTIATE_TEST_SUITE_P(
    Formats, Reduced,
    testing::Values(ReducedCase{"ppm_by_2", writePpm(originalPixels(), kWidth), 104, 2},  // 4 x 3 = 36 bytes
                    ReducedCase{"ppm_by_3", writePpm(originalPixels(), kWidth), 35, 3},   // 3 x 2 = 18; 4 x 3 is 36
                    ReducedCase{"png_by_2", writePng(Rgb, 8, kWidth, originalPixels()), 36, 2},
                    ReducedCase{"png_16_bit_by_4", writePng(Rgb, 16, kWidth, originalPixels()), 12, 4},
                    ReducedCase{"png_by_7", writePng(Rgb, 8, kWidth, originalPixels()), 3, 7}),
    [](const testing::TestParamInfo<ReducedCase>& info) { return std::string(info.param.name); });

TEST(ReducedPng, AlphaWeightsTheColoursOfABox) {
    // 2 x 1 boxes: a transparent red beside a half-transparent blue gives
    // blue; two opaque pixels give their mean.
    const std::vector<Rgba> pixels = {{250, 0, 0, 0}, {0, 0, 200, 128}, {100, 100, 100, 255}, {50, 150, 0, 255}};
    const Decoded d = decode(writePng(RgbAlpha, 8, 4, pixels), 8);  // two RGBA pixels
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    ASSERT_EQ(d.image.width, 2);
    ASSERT_EQ(d.image.channels, 4);
    EXPECT_EQ(d.at(0, 0), (Rgba{0, 0, 200, 64}));
    EXPECT_EQ(d.at(1, 0), (Rgba{75, 125, 50, 255}));
}

TEST(ReducedPng, InterlacedOverTheBudgetIsRefusedInOneLine) {
    const Decoded d = decode(writePng(Rgb, 8, kWidth, originalPixels(), true), 36);
    EXPECT_EQ(d.status, ImageStatus::TooLarge);
    EXPECT_EQ(d.out,
              "Interlaced PNG big is 7 x 5: too large to keep, and only a PNG that is not interlaced is reduced as it "
              "is read.\n");
}

// 64 x 32 in flat 8 x 8 blocks: libjpeg's own scaling keeps a flat block flat.
std::vector<Rgba> blockColours() {
    std::vector<Rgba> colours;
    for (int i = 0; i < 32; ++i)
        colours.push_back({static_cast<unsigned char>(i * 8), static_cast<unsigned char>(255 - i * 5),
                           static_cast<unsigned char>(i * 37 % 256)});
    return colours;
}

bool near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(ReducedJpeg, LibjpegScalesByEighthsAndTurnsTheCopyUpright) {
    const Bytes jpeg = writeJpeg(blocks(blockColours(), 8), 64, false, false);
    const std::vector<Rgba> colours = blockColours();
    struct Case {
        int maxBytes, width, height;
    };
    // 7/8 is 56 x 28, 6/8 48 x 24, 5/8 40 x 20, 4/8 32 x 16; 1/8 8 x 4, and
    // what it cannot bring within the limit is averaged further.
    for (const Case& c : {Case{56 * 28 * 3, 56, 28}, Case{56 * 28 * 3 - 1, 48, 24}, Case{32 * 16 * 3, 32, 16},
                          Case{8 * 4 * 3, 8, 4}, Case{4 * 2 * 3, 4, 2}}) {
        const Decoded d = decode(jpeg, c.maxBytes);
        SCOPED_TRACE(c.maxBytes);
        ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
        EXPECT_EQ(d.image.width, c.width);
        EXPECT_EQ(d.image.height, c.height);
        EXPECT_EQ(d.out, "big is 64 x 32; shown from a " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                             " copy.\n");
        if (c.width == 32) {  // every block 4 x 4: its centre keeps its colour
            for (int by = 0; by < 4; ++by)
                for (int bx = 0; bx < 8; ++bx)
                    EXPECT_TRUE(near(d.at(bx * 4 + 2, by * 4 + 2), colours[by * 8 + bx], 10)) << bx << ", " << by;
        }
    }
    // Turned a quarter clockwise: the copy and the message are upright.
    const Decoded turned = decode(withJpegExif(jpeg, exifTiff(6)), 32 * 16 * 3);
    ASSERT_EQ(turned.status, ImageStatus::Ok) << turned.out;
    EXPECT_EQ(turned.image.width, 16);
    EXPECT_EQ(turned.image.height, 32);
    EXPECT_EQ(turned.out, "big is 32 x 64; shown from a 16 x 32 copy.\n");
    // The stored top-left block is now at the top right.
    EXPECT_TRUE(near(turned.at(13, 2), colours[0], 10));
}

TEST(ReducedImages, AGigapixelPpmCutAfterItsHeaderIsShownBlackInOneCopy) {
    // 32768 x 32768 is the most PNG and PPM keep as a reduced copy.
    const Decoded d = decode({'P', '6', '\n', '3', '2', '7', '6', '8', ' ', '3', '2', '7', '6', '8', '\n', '2', '5', '5', '\n'});
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    EXPECT_EQ(d.image.width, 8192);
    EXPECT_EQ(d.out, "Short PPM raster in big: 0 of 3221225472 bytes, the rest is black.\n"
                     "big is 32768 x 32768; shown from a 8192 x 8192 copy.\n");
    EXPECT_EQ(d.at(8191, 8191), (Rgba{0, 0, 0}));
}

TEST(ReducedImages, OneColumnOfTheLargestSideFitsAsItIs) {
    std::vector<Rgba> column(65535, Rgba{10, 20, 30});
    column.back() = {200, 100, 50};
    const Decoded d = decode(writePng(Rgb, 8, 1, column));
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(d.image.height, 65535);
    EXPECT_EQ(d.at(0, 65534), (Rgba{200, 100, 50}));
}

TEST(BoxReducer, RowsBeyondThePictureAreIgnoredAndEdgeBoxesAverageWhatTheyHold) {
    // 3 x 3 grey by 2: boxes of 4, 2, 2 and 1 pixels.
    const unsigned char rows[3][3] = {{0, 10, 20}, {30, 40, 50}, {60, 70, 80}};
    unsigned char out[4] = {};
    BoxReducer reducer(3, 3, 1, 2, out);
    for (const auto& row : rows) reducer.addRow(row);
    reducer.addRow(rows[0]);  // one too many
    EXPECT_EQ(reducer.rowsAdded(), 3);
    EXPECT_EQ(out[0], 20);  // (0 + 10 + 30 + 40) / 4
    EXPECT_EQ(out[1], 35);  // (20 + 50) / 2
    EXPECT_EQ(out[2], 65);  // (60 + 70) / 2
    EXPECT_EQ(out[3], 80);
}

TEST(BoxReducer, BlankRowsGiveTheSameCopyAsRowsOfZeros) {
    // 5 x 11 RGBA by 3: a begun band, whole bands, and a last band cut short.
    for (int real : {0, 1, 2, 3, 4, 10}) {
        std::vector<unsigned char> row(5 * 4), zeros(5 * 4, 0);
        std::vector<unsigned char> a(2 * 4 * 4, 0xAA), b(2 * 4 * 4, 0x55);
        BoxReducer one(5, 11, 4, 3, a.data()), other(5, 11, 4, 3, b.data());
        for (int y = 0; y < real; ++y) {
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(y * 31 + i * 7);
            one.addRow(row.data());
            other.addRow(row.data());
        }
        for (int y = real; y < 11; ++y) one.addRow(zeros.data());
        other.addBlankRows(11 - real + 5);  // more than are left: the rest are ignored
        EXPECT_EQ(a, b) << real << " rows before the blank ones";
        EXPECT_EQ(other.rowsAdded(), 11);
    }
}

// ---- Damage -----------------------------------------------------------------

TEST(DamagedFiles, JpegCutInItsLastRowsShowsTheRestWithOneWarning) {
    const Bytes jpeg = writeJpeg(blocks(blockColours(), 8), 64, false, false);
    const Bytes cut(jpeg.begin(), jpeg.end() - 40);
    const Decoded d = decode(cut, INT_MAX, "camera.jpg");
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    EXPECT_EQ(d.out, "Damaged JPEG file camera.jpg: Premature end of JPEG file; shown as far as it could be decoded.\n");
    EXPECT_EQ(d.image.width, 64);
    EXPECT_TRUE(near(d.at(4, 4), blockColours()[0], 10));  // the first rows as written
}

TEST(DamagedFiles, JpegWithDamagedScanDataShowsWithOneWarning) {
    Bytes jpeg = writeJpeg(blocks(blockColours(), 8), 64, false, false);
    jpeg[jpeg.size() - 20] ^= 0xFF;
    jpeg[jpeg.size() - 30] ^= 0xFF;
    const Decoded d = decode(jpeg, INT_MAX, "camera.jpg");
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    EXPECT_EQ(d.out.rfind("Damaged JPEG file camera.jpg: ", 0), 0u) << d.out;
    EXPECT_EQ(std::count(d.out.begin(), d.out.end(), '\n'), 1) << d.out;
}

TEST(DamagedFiles, PngCutInItsRowsShowsTheFirstRowsAndBlackBelow) {
    // 128 x 128 of noise, which deflate cannot shrink: the cut at two thirds
    // of the file lands in the rows' data, well after the first rows.
    std::vector<Rgba> pixels;
    unsigned state = 12345;
    for (int i = 0; i < 128 * 128; ++i) {
        state = state * 1103515245u + 12345u;
        pixels.push_back({static_cast<unsigned char>(state >> 24), static_cast<unsigned char>(state >> 16),
                          static_cast<unsigned char>(state >> 8)});
    }
    const Bytes png = writePng(Rgb, 8, 128, pixels);
    const Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() * 2 / 3));
    const Decoded d = decode(cut, INT_MAX, "scan.png");
    ASSERT_EQ(d.status, ImageStatus::Ok) << d.out;
    EXPECT_EQ(d.out.rfind("Damaged PNG file scan.png: ", 0), 0u) << d.out;
    EXPECT_NE(d.out.find("; shown as far as it could be decoded.\n"), std::string::npos) << d.out;
    EXPECT_EQ(std::count(d.out.begin(), d.out.end(), '\n'), 1) << d.out;
    EXPECT_EQ(d.at(3, 0), pixels[3]);
    EXPECT_EQ(d.at(5, 40), pixels[40 * 128 + 5]);
    EXPECT_EQ(d.at(3, 127), (Rgba{0, 0, 0}));
}

}  // namespace
