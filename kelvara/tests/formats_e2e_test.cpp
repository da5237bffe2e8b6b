// kelvara end to end with PNG and JPEG files among PPM files: each read by
// its content, a PNG's transparent parts showing what was drawn before it,
// unreadable files reported in one line each while the others show.
// Image i starts at world (20 i, 20 i).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_file.h"
#include "image_writers.h"
#include "viewer_fixture.h"

namespace {

using e2e::Rgb;
using imagetest::Rgba;
using kelvara_e2e::at;

class KelvaraFormats : public kelvara_e2e::ViewerTest {
protected:
    KelvaraFormats() : ViewerTest("kelvara_formats") {}

    static std::vector<Rgba> solid(int size, Rgba c) { return std::vector<Rgba>(size * size, c); }
};

const Rgba green{0, 200, 0}, blue{0, 0, 200}, yellow{200, 200, 0}, cyan{0, 200, 200};

// 64 x 64, rows top first: the left half opaque blue; the right half
// transparent in its top half and half-transparent white in its bottom half.
std::vector<Rgba> pngPixels() {
    std::vector<Rgba> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.push_back(x < 32 ? blue : y < 32 ? Rgba{255, 0, 255, 0} : Rgba{255, 255, 255, 128});
    return pixels;
}

// Half-transparent white over c: 128 + c (255 - 128) / 255.
Rgb halfWhiteOver(Rgb c) {
    auto over = [](int v) { return 128 + (v * 127 + 127) / 255; };
    return {over(c.r), over(c.g), over(c.b)};
}

// The four in drawing order: a 64 x 64 PPM at (0, 0), the PNG at (20, 20),
// a 16 x 16 JPEG at (40, 40), a 16 x 16 PPM at (60, 60).
TEST_F(KelvaraFormats, PngAndJpegAmongPpmFiles) {
    start({write("green.ppm", imagetest::writePpm(solid(64, green), 64)),
           write("overlay.png", imagetest::writePng(imagetest::RgbAlpha, 8, 64, pngPixels())),
           write("yellow.jpg", imagetest::writeJpeg(solid(16, yellow), 16, false, false)),
           write("cyan.ppm", imagetest::writePpm(solid(16, cyan), 16))});
    const Rgb g{0, 200, 0}, black{0, 0, 0};
    expectViewer({at(10, 10, g, "the first PPM alone"),
                  at(30, 30, {0, 0, 200}, "the PNG's opaque half over the first PPM"),
                  at(30, 70, {0, 0, 200}, "the PNG's opaque half over the background"),
                  at(58, 58, g, "the PNG's transparent quarter over the first PPM"),
                  at(80, 70, black, "the PNG's transparent quarter over the background"),
                  at(58, 30, halfWhiteOver(g), "the PNG's half-transparent quarter over the first PPM"),
                  at(80, 30, halfWhiteOver(black), "the PNG's half-transparent quarter over the background"),
                  at(48, 48, {200, 200, 0}, "the JPEG over the PNG"),
                  at(68, 68, {0, 200, 200}, "the last PPM over the PNG's transparent quarter"),
                  at(100, 100, black, "the background")},
                 8, "drawn");
    EXPECT_EQ(app->out(), "") << "every file read";
    EXPECT_EQ(app->err(), "");
}

// Files that are not images, or broken ones, are one line each; the others
// show in their places and the program carries on.
TEST_F(KelvaraFormats, UnreadableFilesAreOneLineEachAndTheOthersShow) {
    imagetest::Bytes cut = imagetest::writeJpeg(solid(64, yellow), 64, false, true);
    cut.resize(cut.size() / 2);
    start({write("green.ppm", imagetest::writePpm(solid(64, green), 64)), write("notes.txt", {'h', 'i', '\n'}),
           write("cut.jpg", cut), write("ascii.ppm", {'P', '3', '\n', '1', ' ', '1', '\n'}),
           write("cyan.png", imagetest::writePng(imagetest::Rgb, 8, 16, solid(16, cyan)))});
    ASSERT_TRUE(app->waitOut("ascii.ppm")) << app->out();
    const std::string out = app->out();
    EXPECT_EQ(out.substr(0, out.find("Bad JPEG")), unknownImageFormatMessage("notes.txt") + "\n");
    EXPECT_EQ(out.substr(out.find("Bad JPEG")), "Bad JPEG file cut.jpg: Premature end of JPEG file.\n" +
                                                    unknownImageFormatMessage("ascii.ppm") + "\n");
    const Rgb black{0, 0, 0};
    expectViewer({at(10, 10, {0, 200, 0}, "the first PPM"),
                  at(70, 70, black, "where the broken files would be"),
                  at(66, 66, black, "where the broken files would be"),
                  at(85, 85, {0, 200, 200}, "the PNG, fifth")},
                 2, "drawn");
    EXPECT_TRUE(app->running());
}

}  // namespace
