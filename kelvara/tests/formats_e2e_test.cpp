// kelvara end to end with PNG and JPEG files among PPM files: each read by
// its content, a PNG's transparent parts showing what was drawn before it,
// unreadable files reported in one line each while the others show.
//
// The viewer is moved to (0, 0) and the panel to (600, 0). At the start view
// world point (x, y) is window pixel (x, 511 - y); image i starts at (20 i, 20 i).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "image_writers.h"

namespace {

namespace fs = std::filesystem;
using e2e::Picture;
using e2e::Rgb;
using imagetest::Rgba;

struct Probe {
    int worldX, worldY;
    Rgb want;
    const char* what;
};

std::string mismatches(const Picture& p, const std::vector<Probe>& probes, int tolerance) {
    std::string report;
    for (const Probe& probe : probes) {
        const int x = probe.worldX, y = 511 - probe.worldY;
        if (p.empty() || x >= p.width || y < 0 || y >= p.height) {
            report += std::string(probe.what) + ": not captured\n";
            continue;
        }
        const Rgb got = p.at(x, y), want = probe.want;
        if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
            std::abs(got.b - want.b) > tolerance)
            report += std::string(probe.what) + " at world (" + std::to_string(probe.worldX) + ", " +
                      std::to_string(probe.worldY) + "): got (" + std::to_string(got.r) + ", " + std::to_string(got.g) +
                      ", " + std::to_string(got.b) + "), want (" + std::to_string(want.r) + ", " +
                      std::to_string(want.g) + ", " + std::to_string(want.b) + ")\n";
    }
    return report;
}

class KelvaraFormats : public testing::Test {
protected:
    fs::path dir;
    std::unique_ptr<e2e::App> app;
    std::string viewer;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("kelvara_formats_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        app.reset();
        fs::remove_all(dir);
    }

    std::string write(const std::string& name, const imagetest::Bytes& bytes) {
        imagetest::saveFile((dir / name).string(), bytes);
        return name;
    }
    static std::vector<Rgba> solid(int size, Rgba c) { return std::vector<Rgba>(size * size, c); }

    void start(const std::vector<std::string>& files) {
        app = std::make_unique<e2e::App>(e2e::builtPath("kelvara/kelvara"), files, dir.string());
        viewer = app->window("Kelvara", 0, 0);
        ASSERT_FALSE(viewer.empty()) << "no viewer window; output: " << app->out() << app->err();
        ASSERT_FALSE(app->window("Transform parameters", 600, 0).empty()) << "no panel window";
    }

    // Waits until every probe matches; a failure names the pixels that did not
    // and keeps the picture.
    void expectViewer(const std::vector<Probe>& probes, int tolerance) {
        const Picture got = app->captureUntil(
            viewer, [&](const Picture& p) { return mismatches(p, probes, tolerance).empty(); }, 10);
        const std::string report = mismatches(got, probes, tolerance);
        if (!report.empty()) {
            const std::string path = e2e::artifactDir() + "/kelvara_formats_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name() + "_got.png";
            e2e::savePng(got, path);
            ADD_FAILURE() << report << "picture: " << path;
        }
    }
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
    expectViewer({{10, 10, g, "the first PPM alone"},
                  {30, 30, {0, 0, 200}, "the PNG's opaque half over the first PPM"},
                  {30, 70, {0, 0, 200}, "the PNG's opaque half over the background"},
                  {58, 58, g, "the PNG's transparent quarter over the first PPM"},
                  {80, 70, black, "the PNG's transparent quarter over the background"},
                  {58, 30, halfWhiteOver(g), "the PNG's half-transparent quarter over the first PPM"},
                  {80, 30, halfWhiteOver(black), "the PNG's half-transparent quarter over the background"},
                  {48, 48, {200, 200, 0}, "the JPEG over the PNG"},
                  {68, 68, {0, 200, 200}, "the last PPM over the PNG's transparent quarter"},
                  {100, 100, black, "the background"}},
                 8);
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
    const std::string formats = ": only binary PPM (P6), PNG and JPEG are read.\n";
    ASSERT_TRUE(app->waitOut("ascii.ppm")) << app->out();
    const std::string out = app->out();
    EXPECT_EQ(out.substr(0, out.find("Bad JPEG")), "Unknown image format in notes.txt" + formats);
    EXPECT_EQ(out.substr(out.find("Bad JPEG")),
              "Bad JPEG file cut.jpg: Premature end of JPEG file.\n"
              "Unknown image format in ascii.ppm" +
                  formats);
    const Rgb black{0, 0, 0};
    expectViewer({{10, 10, {0, 200, 0}, "the first PPM"},
                  {70, 70, black, "where the broken files would be"},
                  {66, 66, black, "where the broken files would be"},
                  {85, 85, {0, 200, 200}, "the PNG, fifth"}},
                 2);
    EXPECT_TRUE(app->running());
}

}  // namespace
