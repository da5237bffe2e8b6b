// The PPM reader against small fixture files written by the tests themselves.
#include "ppm.h"
#include "image_limits.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
// Takes the left side by value, so chains such as header + raster + trailing leave their parts
// unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// n raster bytes that are all different from their neighbours and from zero.
Bytes raster(int n, int first = 1) {
    Bytes r;
    // Steps of 7 make a shifted or dropped byte visible. The sequence starts 2, 9, 16 and stays
    // within 1 to 251, so real raster bytes cannot be mistaken for the zero fill of a short file.
    // Another first value gives a different sequence: 50 starts at 51.
    for (int i = 0; i < n; ++i) r.push_back(static_cast<unsigned char>((first + i * 7) % 251 + 1));
    return r;
}

// Gives each test a directory of its own, a way to put fixture files there, and a way to run the
// reader with its outputs and printed text collected in one value.
class PpmFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run in parallel processes out of each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("ppm_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // GoogleTest also runs this after a failed ASSERT, so an aborted test leaves no directory
    // behind.
    void TearDown() override { fs::remove_all(dir_); }

    // Returns the path as a string because the expected messages are built from the very text the
    // reader was given. The stream is a temporary, closed before the return, so the reader sees
    // the complete file.
    std::string write(const std::string& name, const Bytes& content) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                    static_cast<std::streamsize>(content.size()));
        return path.string();
    }

    // The free form on `path` with its outputs preset, capturing what it prints.
    struct Read {
        bool ok = false;
        std::string out;
        // Either the pointer the test passed in or one the reader allocated; in the second case
        // owned holds it too, and it is valid only as long as this Read lives.
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        std::unique_ptr<unsigned char[]> owned;  // set when the reader allocated
    };
    // The defaults ask the reader to allocate. Tests of failures pass a sentinel pointer and odd
    // sizes instead, to see whether the reader touched them.
    static Read read(const std::string& path, unsigned char* pixels = nullptr, int width = 0, int height = 0) {
        Read r;
        r.pixels = pixels;
        r.width = width;
        r.height = height;
        // GoogleTest allows one stdout capture at a time, so it is closed right after the call,
        // before any check can return early.
        testing::internal::CaptureStdout();
        r.ok = readPPM(path.c_str(), r.pixels, r.width, r.height);
        r.out = testing::internal::GetCapturedStdout();
        // A changed pointer means the reader allocated the array, so it is released with delete[].
        // An unchanged one belongs to the test, often on its stack, and must not be freed.
        if (r.pixels != pixels) r.owned.reset(r.pixels);
        return r;
    }

    fs::path dir_;
};

// Header and raster are kept apart so that the test knows which bytes must come back. The raster
// needs width * height * 3 bytes: 24 for 4 x 2.
struct GoodCase {
    const char* name;
    Bytes header;
    int width, height;
    Bytes raster;
    Bytes trailing = {};  // bytes after the raster, which the reader must not take
};

// The rasters that begin with a blank, tab, line feed or carriage return show that exactly one
// whitespace byte is taken after the maximum value. A reader that skipped all whitespace there
// would lose the first sample.
TEST_F(PpmFiles, WellFormedHeadersReadTheWholeRaster) {
    // The limit on a line counts its leading characters: "P6" and 4094 more make 4096, as do '#'
    // and 4095 more. BadCase entries below have one byte more.
    const std::vector<GoodCase> cases = {
        {"standard_with_comment", bytesOf("P6\n# made by the test\n4 2\n255\n"), 4, 2, raster(24)},
        {"several_comments", bytesOf("P6\n# one\n#two\n#\n4 2\n255\n"), 4, 2, raster(24)},
        {"one_header_line", bytesOf("P6\n4 2 255\n"), 4, 2, raster(24)},
        {"three_header_lines", bytesOf("P6\n4\n2\n255\n"), 4, 2, raster(24)},
        {"mixed_whitespace", bytesOf("P6\n \t4\r\n\n2 \t 255\r"), 4, 2, raster(24)},
        {"raster_starts_with_blank", bytesOf("P6\n2 1\n255\n"), 2, 1, Bytes{0x20} + raster(5)},
        {"raster_starts_with_line_feed", bytesOf("P6\n2 1\n255\n"), 2, 1, Bytes{0x0A} + raster(5)},
        {"raster_starts_with_tab", bytesOf("P6\n2 1\n255\n"), 2, 1, Bytes{0x09} + raster(5)},
        {"raster_starts_with_carriage_return", bytesOf("P6\n2 1\n255\n"), 2, 1, Bytes{0x0D} + raster(5)},
        {"first_line_not_examined", bytesOf("P3 whatever it says\n2 1\n255\n"), 2, 1, raster(6)},
        {"one_by_one", bytesOf("P6\n1 1\n255\n"), 1, 1, raster(3)},
        {"trailing_bytes_ignored", bytesOf("P6\n1 1\n255\n"), 1, 1, raster(3), raster(10, 99)},
        // The longest lines the reader takes: 4096 bytes before the line feed.
        {"longest_first_line", bytesOf("P6" + std::string(4094, 'x') + "\n1 1\n255\n"), 1, 1, raster(3)},
        {"longest_comment_line", bytesOf("P6\n#" + std::string(4095, 'c') + "\n1 1\n255\n"), 1, 1, raster(3)},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(write(c.name, c.header + c.raster + c.trailing));

        // Fatal, because the checks below read through the returned pointer.
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        ASSERT_NE(r.pixels, nullptr);
        // Compares the raster alone. In the case with trailing bytes this is 3 bytes, the array's
        // whole size, so nothing past it may be looked at.
        EXPECT_EQ(Bytes(r.pixels, r.pixels + c.raster.size()), c.raster);
    }
}

// One refused header, with the words that must follow the path in the message.
struct BadCase {
    const char* name;
    std::string content;
    const char* reason;
    bool endsHere = false;  // no raster bytes after the content: the file must end where the case says
};

// Each case pins the exact reason, so the order of the reader's checks is part of what is tested:
// a file with several faults must name the one expected here.
TEST_F(PpmFiles, MalformedHeadersFailWithOneLineAndLeaveTheOutputs) {
    // The bounds are crossed narrowly or by far on purpose. "P6" and 4095 more characters make
    // 4097, one too many for a line, while 600000 lines of "#" are short one by one but add up to
    // 1200000 bytes, over the 1048576 allowed for the header. A comment is accepted before the
    // width, but after the sizes it counts as a missing maximum value.
    const std::vector<BadCase> cases = {
        {"empty_file", "", "the file ends inside the first line", true},
        {"no_line_feed", "P6 4 2 255", "the file ends inside the first line", true},
        {"open_comment", "P6\n# never ends", "the file ends inside a comment line", true},
        {"nothing_after_first_line", "P6\n", "the width is missing"},
        {"width_not_a_number", "P6\nabc 2 255\n", "the width is missing"},
        {"width_runs_into_letters", "P6\n4x2 255\n", "the width is missing"},
        {"height_missing", "P6\n4\n", "the height is missing"},
        {"zero_width", "P6\n0 2 255\n", "the width is not positive"},
        {"negative_height", "P6\n4 -2 255\n", "the height is not positive"},
        {"width_beyond_int", "P6\n99999999999 2 255\n", "the width is too large"},
        {"sides_beyond_int_square_beyond_64_bits", "P6\n3037000500 3037000500 255\n", "the width is too large"},
        // A line that never ends (a device, a file that is no image) is refused
        // after a bounded read instead of being read to its end.
        {"endless_first_line", "P6" + std::string(100000, 'x'), "the first line is longer than 4096 bytes", true},
        {"first_line_one_byte_too_long", "P6" + std::string(4095, 'x') + "\n1 1 255\n",
         "the first line is longer than 4096 bytes"},
        {"endless_comment_line", "P6\n#" + std::string(100000, 'c'), "a comment line is longer than 4096 bytes", true},
        {"comment_line_one_byte_too_long", "P6\n#" + std::string(4096, 'c') + "\n1 1 255\n",
         "a comment line is longer than 4096 bytes"},
        // Short lines without end, or whitespace without end, are bounded as a whole.
        {"endless_comment_lines", "P6\n" + repeat("#\n", 600000), "the header is longer than 1048576 bytes", true},
        {"endless_whitespace", "P6\n" + std::string(1100000, '\n'), "the header is longer than 1048576 bytes", true},
        {"endless_digits", "P6\n" + std::string(1100000, '7'), "the header is longer than 1048576 bytes", true},
        {"max_value_missing", "P6\n4 2\n", "the maximum value is missing"},
        {"max_value_65535", "P6\n4 2\n65535\n", "the maximum value is not 255"},
        {"max_value_15", "P6\n4 2\n15\n", "the maximum value is not 255"},
        {"max_value_2550", "P6\n4 2\n2550\n", "the maximum value is not 255"},
        {"max_value_then_letter", "P6\n4 2\n255x", "the maximum value is not 255"},
        {"comment_inside_header", "P6\n4 2 # size\n255\n", "the maximum value is missing"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Raster bytes follow unless the case is about the file's end, so a refusal cannot be put
        // down to a missing raster.
        const std::string path = write(c.name, bytesOf(c.content) + (c.endsHere ? Bytes{} : raster(24)));
        // The address serves as the marker: any allocation or reset would change the pointer. The
        // sizes -7 and -9 differ and are no valid sizes, so an overwrite or a swap shows.
        unsigned char sentinel[1] = {0};
        const Read r = read(path, sentinel, -7, -9);

        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.pixels, sentinel);
        EXPECT_EQ(r.width, -7);
        EXPECT_EQ(r.height, -9);
        // Comparing the whole output also proves that nothing else was printed.
        EXPECT_EQ(r.out, "Bad PPM header in " + path + ": " + c.reason + ".\n");
    }
}

// A well-formed header beyond the image limits is refused from the header
// alone: nothing is allocated and the raster (here mostly missing) is not read.
TEST_F(PpmFiles, HeadersBeyondTheLimitsAreRefusedAsTooLarge) {
    // These sizes all fit an int, so they pass the header checks and reach the image limits,
    // unlike 3037000500 above, which is refused as a bad header. 8192 x 8193 is one row over
    // 67108864 pixels. 2000000000 squared, times 3 bytes, is 1.2e19, beyond a signed 64-bit
    // number.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"bomb_20000_squared", "20000 20000"},
        {"side_one_over", "65536 1"},
        {"tall_side_one_over", "1 65536"},
        {"pixels_one_row_over", "8192 8193"},
        {"raster_beyond_int", "40000 40000"},
        // Products beyond 64 bits must not wrap round to a small size.
        {"raster_beyond_64_bits", "2000000000 2000000000"},
        {"int_max_by_int_max", "2147483647 2147483647"},
    };
    for (const auto& [name, size] : cases) {
        SCOPED_TRACE(name);
        const std::string path = write(name, bytesOf("P6\n" + size + "\n255\n") + raster(24));
        unsigned char sentinel[1] = {0};
        const Read r = read(path, sentinel, -7, -9);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.pixels, sentinel);
        EXPECT_EQ(r.width, -7);
        std::string words = size;
        // The message puts " x " between the sides: "65536 1" in the file is reported as "65536 x
        // 1".
        words.replace(words.find(' '), 1, " x ");
        EXPECT_EQ(r.out, "Image too large in " + path + ": " + words + " pixels.\n");
    }
}

// The limits themselves, at and just beyond each edge.
TEST(ImageLimits, SidesAndPixelCountAreBothHeld) {
    struct Case {
        unsigned long long width, height;
        int channels;
        // LLONG_MAX leaves the byte limit without effect, so that the limits on sides and pixels
        // are tested alone.
        long long maxBytes;
        bool refused;
    };
    // 16384 x 4096 and 8192 x 8192 are both exactly 67108864 pixels and pass; one more row or
    // column is refused. 2 x 2 with 3 channels is 12 bytes and just fits a limit of 12, but 4
    // channels need 16. For 2^40 squared, a plain 64-bit product would wrap to 0 and look small. A
    // side of 0 is refused as well.
    const Case cases[] = {
        {16384, 4096, 3, LLONG_MAX, false}, {16384, 4097, 3, LLONG_MAX, true}, {65535, 1, 4, LLONG_MAX, false},
        {65536, 1, 3, LLONG_MAX, true},     {1, 65536, 3, LLONG_MAX, true},    {8192, 8192, 4, LLONG_MAX, false},
        {8193, 8192, 3, LLONG_MAX, true},   {0, 5, 3, LLONG_MAX, true},        {2, 2, 3, 12, false},
        {2, 2, 4, 12, true},                {1ULL << 40, 1ULL << 40, 3, LLONG_MAX, true},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const bool refused = refuseImageSize("f", c.width, c.height, c.channels, c.maxBytes);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(refused, c.refused) << c.width << " x " << c.height;
        // An accepted size must print nothing, a refused one exactly this line.
        EXPECT_EQ(out, refused ? "Image too large in f: " + std::to_string(c.width) + " x " +
                                     std::to_string(c.height) + " pixels.\n"
                               : "");
    }
}

// A folder opens as a file on this system; it is no image and says so.
TEST_F(PpmFiles, FolderCannotBeOpened) {
    unsigned char sentinel[1] = {0};
    const Read r = read(dir_.string(), sentinel, -7, -9);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "Unable to open " + dir_.string() + "!\n");
    EXPECT_EQ(r.pixels, sentinel);
}

TEST_F(PpmFiles, MissingFileLeavesTheOutputs) {
    // The directory exists, so the file itself is the one thing missing.
    const std::string path = (dir_ / "no_such.ppm").string();
    unsigned char sentinel[1] = {0};
    const Read r = read(path, sentinel, -7, -9);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "Unable to open " + path + "!\n");
    EXPECT_EQ(r.pixels, sentinel);
    EXPECT_EQ(r.width, -7);
    EXPECT_EQ(r.height, -9);
}

// A device that never ends a line, given as an image or linked as one.
TEST_F(PpmFiles, EndlessDeviceEndsWithOneLine) {
    unsigned char* pixels = nullptr;
    int width = -7, height = -9;
    testing::internal::CaptureStdout();
    // Calls the shared routine directly because its status tells a bad header from a file that
    // cannot be opened, which the bool of readPPM does not.
    EXPECT_EQ(readPPMFile("/dev/zero", pixels, width, height), PpmStatus::BadHeader);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Bad PPM header in /dev/zero: the first line is longer than 4096 bytes.\n");
    // Still null: the refusal came before any array was allocated.
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -9);
}

// Missing raster bytes are not a failure: the read succeeds, and the one printed line says how
// many bytes were there.
TEST_F(PpmFiles, ShortRasterIsZeroFilledReportedAndStillRead) {
    struct Case {
        const char* name;
        Bytes content;
        std::size_t present;
    };
    // Each picture is 2 x 2, so 12 bytes are due. In the last case the file ends right after the
    // maximum value, without the separating whitespace, and still counts as a valid header with 0
    // bytes present.
    const std::vector<Case> cases = {
        {"five_of_twelve", bytesOf("P6\n2 2\n255\n") + raster(5), 5},
        {"no_raster", bytesOf("P6\n2 2\n255\n"), 0},
        {"no_separator", bytesOf("P6\n2 2\n255"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.content);
        const Read r = read(path);

        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.width, 2);
        EXPECT_EQ(r.height, 2);
        // For five bytes present this is 2, 9, 16, 23, 30 and then seven zeros.
        Bytes want = raster(static_cast<int>(c.present));
        want.resize(12, 0);
        EXPECT_EQ(Bytes(r.pixels, r.pixels + 12), want);
        EXPECT_EQ(r.out, "Short PPM raster in " + path + ": " + std::to_string(c.present) +
                           " of 12 bytes, the rest is black.\n");
    }
}

// The member form of the image viewer reads into an array it already holds.
TEST_F(PpmFiles, SharedRoutineFillsAGivenArrayWithoutAllocating) {
    const std::string path = write("given.ppm", bytesOf("P6\n2 1\n255\n") + raster(6));
    // Exactly 2 * 1 * 3 bytes. The call passes no array size, so the caller must provide enough
    // room for the picture in the file.
    unsigned char given[6] = {};
    unsigned char* pixels = given;
    int width = 0, height = 0;
    ASSERT_EQ(readPPMFile(path.c_str(), pixels, width, height), PpmStatus::Ok);
    // The pointer must be unchanged, which shows that the array was filled in place.
    EXPECT_EQ(pixels, given);
    EXPECT_EQ(Bytes(given, given + 6), raster(6));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);

    // The maximum value 256 makes the header bad. This raster starts at 51 instead of 2, so if the
    // refused read had copied any of it, the comparison with the earlier contents would fail.
    const std::string bad = write("bad.ppm", bytesOf("P6\n2 1\n256\n") + raster(6, 50));
    testing::internal::CaptureStdout();
    EXPECT_EQ(readPPMFile(bad.c_str(), pixels, width, height), PpmStatus::BadHeader);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Bytes(given, given + 6), raster(6));

    // Captured and dropped to keep the expected message out of the test log; its wording is
    // checked in the tests above.
    testing::internal::CaptureStdout();
    EXPECT_EQ(readPPMFile((dir_ / "absent.ppm").c_str(), pixels, width, height), PpmStatus::CannotOpen);
    testing::internal::GetCapturedStdout();
}

}  // namespace
