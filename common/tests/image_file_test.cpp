// The image loader against small files the tests write themselves: PNGs made
// with libspng's encoder, JPEGs with TurboJPEG's compressor, each checked
// pixel by pixel against the colours written.
#include "image_file.h"
#include "image_writers.h"
#include "ppm.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace imagetest;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::uint32_t crc32(const unsigned char* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void putBigEndian(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A PNG whose header claims width x height (8-bit RGBA) over a one-pixel
// body: what a decompression bomb looks like to the reader.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height) {
    Bytes png = writePng(RgbAlpha, 8, 1, {{1, 2, 3, 4}});
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., CRC.
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    putBigEndian(png, 29, crc32(&png[12], 17));
    return png;
}

// ---- Reading ---------------------------------------------------------------

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("image_file_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const Bytes& content) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return path.string();
    }

    struct Read {
        ImageStatus status = ImageStatus::Ok;
        std::string out;
        ImageData image;
        std::unique_ptr<unsigned char[]> owned;
        std::vector<Rgba> pixels() const {
            std::vector<Rgba> v;
            for (int i = 0; i < image.width * image.height; ++i) {
                const unsigned char* p = image.pixels + i * image.channels;
                v.push_back({p[0], p[1], p[2], image.channels == 4 ? p[3] : static_cast<unsigned char>(255)});
            }
            return v;
        }
    };
    static Read read(const std::string& path, AlphaMode alpha = AlphaMode::Straight) {
        Read r;
        testing::internal::CaptureStdout();
        r.status = readImageFile(path.c_str(), alpha, r.image);
        r.out = testing::internal::GetCapturedStdout();
        r.owned.reset(r.image.pixels);
        return r;
    }

    fs::path dir_;
};

std::string show(const std::vector<Rgba>& pixels) {
    std::string s;
    for (const Rgba& p : pixels)
        s += "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
             std::to_string(p.a) + ") ";
    return s;
}

struct PngCase {
    const char* name;
    PngType type;
    int depth;
    std::vector<Rgba> pixels;  // 3 x 2: rows end inside a byte at every depth below 8
    bool interlaced = false;
};

constexpr unsigned char T = 0;  // transparent
const std::vector<PngCase> kPngCases = {
    {"grey_1", Grey, 1, {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}}},
    {"grey_2", Grey, 2, {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}, {170, 170, 170}, {85, 85, 85}}},
    {"grey_4", Grey, 4, {{0, 0, 0}, {17, 17, 17}, {34, 34, 34}, {119, 119, 119}, {238, 238, 238}, {255, 255, 255}}},
    {"grey_8", Grey, 8, {{3, 3, 3}, {100, 100, 100}, {250, 250, 250}, {0, 0, 0}, {128, 128, 128}, {255, 255, 255}}},
    {"grey_16", Grey, 16, {{3, 3, 3}, {100, 100, 100}, {250, 250, 250}, {0, 0, 0}, {128, 128, 128}, {255, 255, 255}}},
    {"grey_8_colour_key",
     Grey,
     8,
     {{9, 9, 9}, {50, 50, 50, T}, {250, 250, 250}, {50, 50, 50, T}, {7, 7, 7}, {1, 1, 1}}},
    {"grey_16_colour_key", Grey, 16, {{9, 9, 9}, {50, 50, 50, T}, {250, 250, 250}, {8, 8, 8}, {7, 7, 7}, {1, 1, 1}}},
    {"grey_alpha_8",
     GreyAlpha,
     8,
     {{10, 10, 10, 0}, {20, 20, 20, 128}, {30, 30, 30, 255}, {40, 40, 40, 1}, {50, 50, 50, 254}, {60, 60, 60, 77}}},
    {"grey_alpha_16",
     GreyAlpha,
     16,
     {{10, 10, 10, 0}, {20, 20, 20, 128}, {30, 30, 30, 255}, {40, 40, 40, 1}, {50, 50, 50, 254}, {60, 60, 60, 77}}},
    {"palette_1", Palette, 1, {{200, 10, 20}, {5, 6, 7}, {200, 10, 20}, {5, 6, 7}, {5, 6, 7}, {200, 10, 20}}},
    {"palette_2", Palette, 2, {{200, 10, 20}, {5, 6, 7}, {0, 255, 0}, {1, 2, 250}, {5, 6, 7}, {200, 10, 20}}},
    {"palette_4", Palette, 4, {{200, 10, 20}, {5, 6, 7}, {0, 255, 0}, {1, 2, 250}, {9, 99, 199}, {77, 66, 55}}},
    {"palette_8_trns",
     Palette,
     8,
     {{200, 10, 20, 0}, {5, 6, 7}, {0, 255, 0, 128}, {1, 2, 250}, {9, 99, 199, 3}, {77, 66, 55}}},
    {"rgb_8", Rgb, 8, {{200, 10, 20}, {5, 6, 7}, {0, 255, 0}, {1, 2, 250}, {9, 99, 199}, {77, 66, 55}}},
    {"rgb_16", Rgb, 16, {{200, 10, 20}, {5, 6, 7}, {0, 255, 0}, {1, 2, 250}, {9, 99, 199}, {77, 66, 55}}},
    {"rgb_8_colour_key", Rgb, 8, {{200, 10, 20}, {5, 6, 7, T}, {0, 255, 0}, {1, 2, 250}, {9, 99, 199}, {5, 6, 7, T}}},
    {"rgb_16_colour_key", Rgb, 16, {{200, 10, 20}, {5, 6, 7, T}, {0, 255, 0}, {1, 2, 250}, {9, 99, 199}, {6, 6, 7}}},
    {"rgba_8",
     RgbAlpha,
     8,
     {{200, 10, 20, 0}, {5, 6, 7, 255}, {0, 255, 0, 128}, {1, 2, 250, 1}, {9, 99, 199, 254}, {77, 66, 55, 200}}},
    {"rgba_16",
     RgbAlpha,
     16,
     {{200, 10, 20, 0}, {5, 6, 7, 255}, {0, 255, 0, 128}, {1, 2, 250, 1}, {9, 99, 199, 254}, {77, 66, 55, 200}}},
    {"rgba_8_opaque", RgbAlpha, 8, {{200, 10, 20}, {5, 6, 7}, {0, 255, 0}, {1, 2, 250}, {9, 99, 199}, {77, 66, 55}}},
    {"rgb_8_interlaced",
     Rgb,
     8,
     {{200, 10, 20}, {5, 6, 7}, {0, 255, 0}, {1, 2, 250}, {9, 99, 199}, {77, 66, 55}},
     true},
    {"rgba_8_interlaced",
     RgbAlpha,
     8,
     {{200, 10, 20, 0}, {5, 6, 7, 255}, {0, 255, 0, 128}, {1, 2, 250, 1}, {9, 99, 199, 254}, {77, 66, 55, 200}},
     true},
};

class PngCases : public ImageFiles, public ::testing::WithParamInterface<PngCase> {};

// Every colour type and depth comes back as the colours written: RGB when all
// of them are opaque, RGBA (straight alpha) when any is not.
TEST_P(PngCases, GiveTheColoursWritten) {
    const PngCase& c = GetParam();
    const std::string path = write("image.png", writePng(c.type, c.depth, 3, c.pixels, c.interlaced));
    const Read r = read(path);
    ASSERT_EQ(r.status, ImageStatus::Ok) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.image.width, 3);
    EXPECT_EQ(r.image.height, 2);
    bool opaque = true;
    for (const Rgba& p : c.pixels) opaque = opaque && p.a == 255;
    EXPECT_EQ(r.image.channels, opaque ? 3 : 4);
    EXPECT_EQ(r.pixels(), c.pixels) << "got  " << show(r.pixels()) << "\nwant " << show(c.pixels);
}

// Premultiplied, each colour is scaled by its alpha, rounded; flattened, the
// same colours come without alpha: composed over black.
TEST_P(PngCases, PremultipliedAndFlattenedScaleColoursByAlpha) {
    const PngCase& c = GetParam();
    const std::string path = write("image.png", writePng(c.type, c.depth, 3, c.pixels, c.interlaced));
    bool opaque = true;
    for (const Rgba& p : c.pixels) opaque = opaque && p.a == 255;
    for (AlphaMode mode : {AlphaMode::Premultiply, AlphaMode::Flatten}) {
        SCOPED_TRACE(mode == AlphaMode::Flatten ? "flatten" : "premultiply");
        const Read r = read(path, mode);
        ASSERT_EQ(r.status, ImageStatus::Ok) << r.out;
        const bool withAlpha = mode == AlphaMode::Premultiply && !opaque;
        EXPECT_EQ(r.image.channels, withAlpha ? 4 : 3);
        std::vector<Rgba> want;
        for (const Rgba& p : c.pixels) {
            auto times = [&](unsigned char v) { return static_cast<unsigned char>((v * p.a + 127) / 255); };
            want.push_back({times(p.r), times(p.g), times(p.b), withAlpha ? p.a : static_cast<unsigned char>(255)});
        }
        EXPECT_EQ(r.pixels(), want) << "got  " << show(r.pixels()) << "\nwant " << show(want);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTypeAndDepth, PngCases, ::testing::ValuesIn(kPngCases),
                         [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

struct JpegCase {
    const char* name;
    bool grey;
    bool progressive;
};

class JpegCases : public ImageFiles, public ::testing::WithParamInterface<JpegCase> {};

TEST_P(JpegCases, GiveTheColoursWrittenWithinJpegLoss) {
    const JpegCase& c = GetParam();
    // Six blocks, 24 x 16: which way up and which way round both show.
    std::vector<Rgba> colours = {{250, 20, 20},  {20, 250, 20}, {20, 20, 250},
                                 {240, 240, 30}, {30, 30, 30},  {128, 200, 90}};
    if (c.grey)
        for (Rgba& p : colours) p.g = p.b = p.r;
    const std::vector<Rgba> written = blocks(colours, 3);
    const Read r = read(write("image.jpg", writeJpeg(written, 24, c.grey, c.progressive)));
    ASSERT_EQ(r.status, ImageStatus::Ok) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.image.width, 24);
    EXPECT_EQ(r.image.height, 16);
    EXPECT_EQ(r.image.channels, 3);
    const std::vector<Rgba> got = r.pixels();
    ASSERT_EQ(got.size(), written.size());
    // Quality 95, no chroma subsampling, flat blocks: a few steps of rounding
    // in the colour transform and the quantised DCT.
    int worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        worst = std::max({worst, std::abs(got[i].r - written[i].r), std::abs(got[i].g - written[i].g),
                          std::abs(got[i].b - written[i].b)});
    EXPECT_LE(worst, 4) << "got  " << show(got);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegCases,
                         ::testing::Values(JpegCase{"baseline", false, false}, JpegCase{"progressive", false, true},
                                           JpegCase{"greyscale", true, false},
                                           JpegCase{"greyscale_progressive", true, true}),
                         [](const ::testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

// ---- Refusals --------------------------------------------------------------

Bytes goodPng() {
    return writePng(Rgb, 8, 3, {{200, 10, 20}, {5, 6, 7}, {0, 255, 0}, {1, 2, 250}, {9, 99, 199}, {77, 66, 55}});
}
// 64 x 32 in 32 blocks of different colours: enough coded data that a cut
// near the end lands inside it.
Bytes goodJpeg() {
    std::vector<Rgba> colours;
    for (int i = 0; i < 32; ++i)
        colours.push_back({static_cast<unsigned char>(i * 8), static_cast<unsigned char>(255 - i * 5),
                           static_cast<unsigned char>(i * 37 % 256)});
    return writeJpeg(blocks(colours, 8), 64, false, false);
}
Bytes cut(Bytes b, std::size_t keep) {
    b.resize(keep);
    return b;
}
Bytes flipped(Bytes b, std::size_t at) {
    b[at] ^= 0x5A;
    return b;
}
// A JPEG whose frame header claims width x height.
Bytes jpegClaiming(int width, int height) {
    Bytes j = goodJpeg();
    for (std::size_t i = 2; i + 8 < j.size(); ++i)
        if (j[i] == 0xFF && j[i + 1] == 0xC0) {  // baseline start of frame: length, precision, height, width
            j[i + 5] = static_cast<unsigned char>(height >> 8);
            j[i + 6] = static_cast<unsigned char>(height);
            j[i + 7] = static_cast<unsigned char>(width >> 8);
            j[i + 8] = static_cast<unsigned char>(width);
            break;
        }
    return j;
}
// Where the first IDAT chunk's data start.
std::size_t idatData(const Bytes& png) {
    for (std::size_t i = 8; i + 8 < png.size(); ++i)
        if (std::memcmp(&png[i + 4], "IDAT", 4) == 0) return i + 8;
    return 0;
}

struct RefusedCase {
    const char* name;
    Bytes content;
    ImageStatus status;
    // After "<kind><path>" up to the end of the line; empty: any reason. An
    // unknown format's line is always unknownImageFormatMessage's.
    std::string message;
};

std::vector<RefusedCase> refusedCases() {
    const Bytes png = goodPng(), jpeg = goodJpeg();
    return {
        {"empty", {}, ImageStatus::UnknownFormat, ""},
        {"ascii_ppm", bytesOf("P3\n1 1\n255\n255 0 0\n"), ImageStatus::UnknownFormat, ""},
        {"greymap_pgm", bytesOf("P5\n1 1\n255\n\x7f"), ImageStatus::UnknownFormat, ""},
        {"gif", bytesOf("GIF89a\x01\x00\x01\x00\x00\x00\x00;"), ImageStatus::UnknownFormat, ""},
        {"bmp", bytesOf("BM\x3a\x00\x00\x00"), ImageStatus::UnknownFormat, ""},
        {"text", bytesOf("just some words\n"), ImageStatus::UnknownFormat, ""},
        {"png_first_three_bytes", cut(png, 3), ImageStatus::UnknownFormat, ""},
        {"png_signature_only", cut(png, 8), ImageStatus::Broken, ": end of stream.\n"},
        {"png_damaged_signature", flipped(png, 5), ImageStatus::Broken, ": invalid signature.\n"},
        {"png_cut_in_header", cut(png, 20), ImageStatus::Broken, ": end of stream.\n"},
        {"png_cut_in_image_data", cut(png, idatData(png) + 4), ImageStatus::Broken, ": end of stream.\n"},
        {"png_damaged_image_data", flipped(png, idatData(png) + 3), ImageStatus::Broken, ""},
        {"png_damaged_header_checksum", flipped(png, 30), ImageStatus::Broken, ": invalid chunk checksum.\n"},
        {"png_claims_65536_squared", pngClaiming(65536, 65536), ImageStatus::TooLarge, ": 65536 x 65536 pixels.\n"},
        {"png_claims_largest", pngClaiming(0x7FFFFFFF, 0x7FFFFFFF), ImageStatus::Broken, ""},  // libspng refuses it
        // A header that claims more than its data hold: a picture beyond the
        // pixel budget is read (reduced) and ends with its data.
        {"png_one_pixel_over_int", pngClaiming(23171, 23171), ImageStatus::Broken, ""},
        {"jpeg_start_only", cut(jpeg, 2), ImageStatus::Broken, ": Premature end of JPEG file.\n"},
        {"jpeg_cut_in_header", cut(jpeg, 40), ImageStatus::Broken, ""},
        // The scan starts at byte 623; 20 bytes do not finish its first row of blocks.
        {"jpeg_cut_in_first_rows", cut(jpeg, 643), ImageStatus::Broken, ": Premature end of JPEG file.\n"},
        {"jpeg_claims_65500_squared", jpegClaiming(65500, 65500), ImageStatus::Broken,
         ": Corrupt JPEG data: premature end of data segment.\n"},
        // libjpeg's own largest side is 65500: beyond it a JPEG is too large
        // like any other image.
        {"jpeg_side_65501", jpegClaiming(65501, 16), ImageStatus::TooLarge, ": 65501 x 16 pixels.\n"},
        {"jpeg_side_65535", jpegClaiming(64, 65535), ImageStatus::TooLarge, ": 64 x 65535 pixels.\n"},
        // Decompression bombs: a small file whose header claims a picture
        // beyond the pixel budget costs no more than its reduced copy and ends
        // with its data; beyond the largest side it is refused from the header.
        {"png_bomb_20000_squared", pngClaiming(20000, 20000), ImageStatus::Broken, ""},
        {"png_bomb_one_by_600_million", pngClaiming(1, 600000000), ImageStatus::TooLarge,
         ": 1 x 600000000 pixels.\n"},
        {"png_side_one_over", pngClaiming(65536, 1), ImageStatus::TooLarge, ": 65536 x 1 pixels.\n"},
        {"png_pixels_one_row_over", pngClaiming(8192, 8193), ImageStatus::Broken, ""},
        {"jpeg_bomb_20000_squared", jpegClaiming(20000, 20000), ImageStatus::Broken,
         ": Corrupt JPEG data: premature end of data segment.\n"},
        {"ppm_side_one_over", bytesOf("P6\n65536 1\n255\n"), ImageStatus::TooLarge, ": 65536 x 1 pixels.\n"},
        // PNG and PPM rows are averaged as they come: past 2^30 pixels that
        // alone would take half a minute.
        {"ppm_over_a_gigapixel", bytesOf("P6\n32768 32769\n255\n"), ImageStatus::TooLarge,
         ": 32768 x 32769 pixels.\n"},
        {"png_over_a_gigapixel", pngClaiming(32769, 32768), ImageStatus::TooLarge, ": 32769 x 32768 pixels.\n"},
    };
}

// Each refusal is one line naming the file, and the caller's image is left
// as it was.
TEST_F(ImageFiles, RefusalsAreOneLineAndLeaveTheImageAlone) {
    for (const RefusedCase& c : refusedCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = write(std::string(c.name) + ".img", c.content);
        unsigned char kept[3] = {1, 2, 3};
        ImageData image{1, 1, 3, kept};
        testing::internal::CaptureStdout();
        const ImageStatus status = readImageFile(path.c_str(), AlphaMode::Straight, image);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status) << out;
        EXPECT_EQ(image.pixels, kept);
        EXPECT_EQ(image.width, 1);
        EXPECT_EQ(image.channels, 3);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        if (c.status == ImageStatus::Broken) {
            // The decoder's own words after the file's name.
            const std::string kind = imageFormatOf(c.content.data(), c.content.size()) == ImageFormat::Png
                                         ? "Bad PNG file "
                                         : "Bad JPEG file ";
            EXPECT_EQ(out.rfind(kind + path + ": ", 0), 0u) << out;
            EXPECT_GT(out.size(), kind.size() + path.size() + 4) << "a reason is given";
            if (!c.message.empty()) {
                EXPECT_EQ(out, kind + path + c.message);
            }
        } else if (c.status == ImageStatus::UnknownFormat) {
            EXPECT_EQ(out, unknownImageFormatMessage(path) + "\n");
        } else {
            EXPECT_EQ(out, "Image too large in " + path + c.message);
        }
    }
}

TEST_F(ImageFiles, MissingFileSaysSoAsThePpmReaderDoes) {
    const std::string path = (dir_ / "missing.png").string();
    const Read r = read(path);
    EXPECT_EQ(r.status, ImageStatus::CannotOpen);
    EXPECT_EQ(r.out, "Unable to open " + path + "!\n");
    EXPECT_EQ(r.image.pixels, nullptr);
}

// Files far longer than any image: sparse files of a terabyte, which no
// reader could read to their end in the life of a test. A small image at the
// start is read as it is; a header that runs on, or a body longer than its
// image could need, is refused after a bounded read.
TEST_F(ImageFiles, HugeFilesAreNotReadToTheirEnd) {
    const Bytes png = goodPng(), jpeg = goodJpeg();
    struct Case {
        const char* name;
        Bytes start;
        ImageStatus status;
        std::string message;  // the whole line after the path; empty: any reason
    };
    const std::vector<Case> cases = {
        {"png_signature_then_nothing", cut(png, 8), ImageStatus::Broken, ""},
        {"jpeg_start_then_nothing", cut(jpeg, 2), ImageStatus::Broken, ": the header is longer than 16777216 bytes.\n"},
        {"ppm_first_line_then_nothing", bytesOf("P6\n"), ImageStatus::Broken, ": the width is missing.\n"},
        {"png_then_nothing", png, ImageStatus::Ok, ""},
        {"jpeg_then_nothing", jpeg, ImageStatus::Ok, ""},
        {"ppm_then_nothing", bytesOf("P6\n1 1\n255\nabc"), ImageStatus::Ok, ""},
        // The scan runs on in zero bytes: decoded, then no end marker comes.
        {"jpeg_scan_runs_on", cut(jpeg, jpeg.size() - 2), ImageStatus::Broken,
         ": the file is far longer than its image needs.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.start);
        ASSERT_EQ(::truncate(path.c_str(), 1LL << 40), 0) << "a sparse file of 1 TiB";
        const Read r = read(path);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.status == ImageStatus::Ok ? 0 : 1) << r.out;
        if (!c.message.empty()) {
            EXPECT_EQ(r.out.substr(r.out.find(path) + path.size()), c.message);
        }
    }
}

// A PNG stream that never ends (chunks after chunks through a pipe, as a
// hostile server could send) is answered once it is far longer than its
// image could need.
TEST_F(ImageFiles, EndlessPngChunkStreamsAreRefusedAfterABoundedRead) {
    // The writer learns that the reader has gone from a failed write.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    const Bytes header = cut(writePng(Rgb, 8, 4, std::vector<Rgba>(16, Rgba{1, 2, 3})), 33);  // signature, IHDR
    auto chunk = [](const char* type) {
        Bytes c = {0, 0, 0, 0};
        c.insert(c.end(), type, type + 4);
        const std::uint32_t crc = crc32(&c[4], 4);
        for (int i = 0; i < 4; ++i) c.push_back(static_cast<unsigned char>(crc >> (24 - 8 * i)));
        return c;
    };
    for (const char* type : {"IDAT", "laTe"}) {  // empty IDATs; an unknown ancillary chunk
        SCOPED_TRACE(type);
        const Bytes repeated = chunk(type);
        Bytes block;
        for (int i = 0; i < 4096; ++i) block.insert(block.end(), repeated.begin(), repeated.end());
        const std::string fifo = (dir_ / type).string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            bool open = ::write(fd, header.data(), header.size()) > 0;
            while (open) open = ::write(fd, block.data(), block.size()) > 0;  // until the reader closes
            ::close(fd);
        });
        const Read r = read(fifo);
        writer.join();
        EXPECT_EQ(r.status, ImageStatus::Broken);
        EXPECT_EQ(r.out, "Bad PNG file " + fifo + ": the file is far longer than its image needs.\n");
    }
    ::signal(SIGPIPE, previous);
}

// A progressive JPEG whose first DC scan, made full precision, is repeated
// `repeats` more times before the end: each repeat is a valid scan that
// decodes nothing new, the cheapest way to make a decoder pass over every
// coefficient again.
Bytes jpegWithRepeatedScan(int repeats, int& scans) {
    const Bytes j = writeJpeg(blocks({{200, 10, 20}, {5, 6, 7}}, 2), 16, false, true);
    std::vector<std::size_t> starts;  // of every start-of-scan marker
    std::size_t firstEnd = 0;         // the end of the first scan's data
    for (std::size_t i = 2; i + 1 < j.size(); ++i) {
        if (j[i] != 0xFF) continue;
        const unsigned char m = j[i + 1];
        if (m == 0xDA) starts.push_back(i);
        if (starts.size() == 1 && firstEnd == 0 && m != 0x00 && m != 0xDA && !(m >= 0xD0 && m <= 0xD7)) firstEnd = i;
    }
    scans = static_cast<int>(starts.size()) + repeats;
    Bytes scan(j.begin() + static_cast<std::ptrdiff_t>(starts.at(0)), j.begin() + static_cast<std::ptrdiff_t>(firstEnd));
    const std::size_t ahAl = 2 + 2 + 1 + 2 * scan.at(4) + 2;  // marker, length, count, components, Ss, Se
    scan.at(ahAl) = 0;
    Bytes out(j.begin(), j.end() - 2);  // all but the end marker
    for (int i = 0; i < repeats; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST(ImageDecode, JpegScansAreLimitedSoAFewKilobytesCannotBuyMinutes) {
    for (const auto& [repeats, accepted] : {std::pair{30, true}, std::pair{60, false}}) {
        int scans = 0;
        const Bytes j = jpegWithRepeatedScan(repeats, scans);
        SCOPED_TRACE(std::to_string(scans) + " scans");
        ImageData image;
        testing::internal::CaptureStdout();
        const ImageStatus status = decodeImage(j.data(), j.size(), "scans.jpg", AlphaMode::Straight, INT_MAX, image);
        const std::string out = testing::internal::GetCapturedStdout();
        delete[] image.pixels;
        if (accepted) {
            EXPECT_EQ(status, ImageStatus::Ok) << out;
            EXPECT_LE(scans, 64);
        } else {
            EXPECT_GT(scans, 64);
            EXPECT_EQ(status, ImageStatus::Broken);
            EXPECT_EQ(out, "Bad JPEG file scans.jpg: the image has more than 64 scans.\n");
        }
    }
}

// A folder opens as a file on this system; it says it cannot be opened
// rather than that its format is unknown.
TEST_F(ImageFiles, FolderCannotBeOpened) {
    const Read r = read(dir_.string());
    EXPECT_EQ(r.status, ImageStatus::CannotOpen);
    EXPECT_EQ(r.out, "Unable to open " + dir_.string() + "!\n");
}

// An endless device is not read to its end: its first bytes already say it
// is no image.
TEST_F(ImageFiles, EndlessZerosAreRefusedAtOnce) {
    const Read r = read("/dev/zero");
    EXPECT_EQ(r.status, ImageStatus::UnknownFormat);
    EXPECT_EQ(r.out, unknownImageFormatMessage("/dev/zero") + "\n");
}

// A pipe cannot be read again from its start: what was read to tell the
// format is not lost.
TEST_F(ImageFiles, PipesAreReadInEveryFormat) {
    const std::vector<Rgba> pixels = {{200, 10, 20}, {5, 6, 7}, {0, 255, 0}, {1, 2, 250}};
    const std::pair<const char*, Bytes> files[] = {
        {"ppm", writePpm(pixels, 2)},
        {"png", writePng(Rgb, 8, 2, pixels)},
        {"jpeg", writeJpeg(blocks({{200, 10, 20}}, 1), 8, false, false)},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        const std::string fifo = (dir_ / name).string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] { saveFile(fifo, content); });
        const Read r = read(fifo);
        writer.join();
        ASSERT_EQ(r.status, ImageStatus::Ok) << r.out;
        if (std::string(name) == "jpeg") {
            EXPECT_EQ(r.image.width, 8);
            EXPECT_NEAR(r.pixels()[0].r, 200, 4);
        } else {
            EXPECT_EQ(r.pixels(), pixels);
        }
    }
}

// A binary PPM goes through the PPM reader: the same pixels, the same
// messages, whatever the file holds.
TEST_F(ImageFiles, BinaryPpmReadsAsThePpmReaderReadsIt) {
    const std::vector<std::pair<const char*, std::string>> files = {
        {"good", std::string("P6\n# c\n2 1\n255\n") + "\x01\x02\x03\x04\x05\x06"},
        {"short_raster", std::string("P6\n2 2\n255\n") + "\x01\x02\x03"},
        {"bad_header", "P6\nfour two\n255\n"},
        {"max_value_65535", "P6\n1 1\n65535\n\x01\x02\x03\x04\x05\x06"},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        const std::string path = write(std::string(name) + ".ppm", bytesOf(content));
        const Read r = read(path);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        testing::internal::CaptureStdout();
        const bool ok = readPPM(path.c_str(), pixels, width, height);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::unique_ptr<unsigned char[]> owned(pixels);
        EXPECT_EQ(r.out, out);
        ASSERT_EQ(r.status == ImageStatus::Ok, ok);
        if (!ok) continue;
        EXPECT_EQ(r.image.channels, 3);
        EXPECT_EQ(r.image.width, width);
        EXPECT_EQ(r.image.height, height);
        EXPECT_EQ(Bytes(r.image.pixels, r.image.pixels + width * height * 3),
                  Bytes(pixels, pixels + width * height * 3));
    }
}

// A file read into an image that already holds one replaces it.
TEST_F(ImageFiles, ReadingReplacesTheImageHeld) {
    ImageData image;
    testing::internal::CaptureStdout();
    ASSERT_EQ(readImageFile(write("a.png", goodPng()).c_str(), AlphaMode::Straight, image), ImageStatus::Ok);
    ASSERT_EQ(readImageFile(write("b.jpg", goodJpeg()).c_str(), AlphaMode::Straight, image), ImageStatus::Ok);
    testing::internal::GetCapturedStdout();
    const std::unique_ptr<unsigned char[]> owned(image.pixels);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
}

// The limit a caller sets (the fuzzer's) is judged before decoding, for every
// format, against the size while decoding (RGBA for a PNG with alpha); a
// picture over it is kept as a reduced copy within it.
TEST(ImageDecode, ReducesImagesOverTheCallersLimit) {
    const std::vector<Rgba> pixels = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const std::vector<std::pair<Bytes, int>> cases = {
        {writePng(RgbAlpha, 8, 2, pixels), 8},
        {writePng(Rgb, 8, 2, pixels), 6},
        {writeJpeg(blocks({{1, 2, 3}}, 1), 8, false, false), 8 * 8 * 3},
        {bytesOf("P6\n2 1\n255\nabcdef"), 6},
    };
    for (const auto& [file, size] : cases) {
        for (int limit : {size - 1, size}) {
            ImageData image;
            testing::internal::CaptureStdout();
            const ImageStatus status = decodeImage(file.data(), file.size(), "mem", AlphaMode::Straight, limit, image);
            const std::string out = testing::internal::GetCapturedStdout();
            const std::unique_ptr<unsigned char[]> owned(image.pixels);
            ASSERT_EQ(status, ImageStatus::Ok) << size << " " << out;
            EXPECT_LE(image.width * image.height * image.channels, limit);
            if (limit < size) {
                EXPECT_LT(image.width * image.height, size / image.channels);
                EXPECT_EQ(out.rfind("mem is ", 0), 0u) << out;
                EXPECT_NE(out.find("; shown from a " + std::to_string(image.width) + " x " +
                                   std::to_string(image.height) + " copy.\n"),
                          std::string::npos)
                    << out;
            } else {
                EXPECT_EQ(out, "");
            }
        }
    }
}

ImageFormat formatOf(std::string_view bytes) {
    return imageFormatOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(ImageFormat, IsTakenFromTheFirstBytes) {
    struct Case {
        std::string bytes;
        ImageFormat format;
    };
    const Case cases[] = {
        {"", ImageFormat::Unknown},
        {"P", ImageFormat::Unknown},
        {"P6", ImageFormat::Ppm},
        {"P3\n", ImageFormat::Unknown},
        {"\x89PN", ImageFormat::Unknown},
        {"\x89PNG", ImageFormat::Png},
        {"\x89PNG\r\n\x1a\n", ImageFormat::Png},
        {"\xff", ImageFormat::Unknown},
        {"\xff\xd8", ImageFormat::Jpeg},
        {"\xff\xd8\xff\xe0", ImageFormat::Jpeg},
        {"GIF89a", ImageFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(formatOf(c.bytes), c.format) << c.bytes;
}

// A row added to the table is told apart by its own signature alone, whatever
// its place: no signature begins another, and each gives its own format.
TEST(ImageFormat, EachRowOfTheTableIsToldApartByItsSignature) {
    for (const ImageFormatRow& row : imageFormats()) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(row.format, ImageFormat::Unknown);
        EXPECT_NE(row.read, nullptr);
        ASSERT_FALSE(row.signature.empty());
        EXPECT_EQ(formatOf(row.signature), row.format);
        EXPECT_EQ(formatOf(row.signature.substr(0, row.signature.size() - 1)), ImageFormat::Unknown);
        for (const ImageFormatRow& other : imageFormats())
            if (&other != &row) {
                EXPECT_NE(other.format, row.format) << other.name;
                EXPECT_FALSE(other.signature.starts_with(row.signature)) << other.name;
            }
    }
}

// The refusal's exact words, which users see: every other test takes them
// from the same function.
TEST(ImageFormat, UnknownFormatIsRefusedNamingTheFormatsRead) {
    EXPECT_EQ(unknownImageFormatMessage("photos/notes.txt"),
              "Unknown image format in photos/notes.txt: only binary PPM (P6), PNG and JPEG are read.");
}

}  // namespace
