// kelvara end to end with people's own photos: a turned camera JPEG shown
// upright, a picture larger than the window fitted whole, the wheel zooming
// about the pointer, pictures beyond the eighth selected by name, and q / Esc
// ending the program.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "image_writers.h"
#include "viewer_fixture.h"

namespace {

using e2e::Picture;
using e2e::Rgb;
using imagetest::Rgba;

class KelvaraPhotos : public kelvara_e2e::ViewerTest {
protected:
    KelvaraPhotos() : ViewerTest("kelvara_photos") {}
};

// A portrait photo 24 wide and 40 tall, as it should be seen: 8-pixel blocks
// of five colours down and three across.
Rgba uprightAt(int x, int y) {
    static const Rgba rows[5] = {{220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {220, 220, 30}, {30, 200, 200}};
    const Rgba c = rows[y / 8];
    const int shade = 60 * (x / 8);  // columns tell left from right
    return {static_cast<unsigned char>(c.r > 100 ? c.r - shade : c.r + shade), c.g,
            static_cast<unsigned char>(c.b > 100 ? c.b - shade : c.b + shade)};
}

// A camera held upright writes the sensor's rows turned: stored 40 wide and
// 24 tall, orientation 6 (turn a quarter clockwise to view). Stored pixel
// (sx, sy) is seen at (23 - sy, sx).
TEST_F(KelvaraPhotos, TurnedCameraJpegShowsUpright) {
    std::vector<Rgba> stored;
    for (int sy = 0; sy < 24; ++sy)
        for (int sx = 0; sx < 40; ++sx) stored.push_back(uprightAt(23 - sy, sx));
    start({write("portrait.jpg", imagetest::withJpegExif(imagetest::writeJpeg(stored, 40, false, false),
                                                         imagetest::exifTiff(6)))});
    // The image covers world (0, 0)-(24, 40): window columns 0-23, rows 472-511.
    Picture want(24, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 24; ++x) {
            const Rgba c = uprightAt(x, y);
            want.set(x, y, {c.r, c.g, c.b});
        }
    auto crop = [](const Picture& p) {
        Picture c(24, 40);
        if (p.width < 24 || p.height < 512) return c;
        // One pixel in from the edges, where the red outline lies.
        for (int y = 1; y < 39; ++y)
            for (int x = 1; x < 23; ++x) c.set(x, y, p.at(x, 472 + y));
        return c;
    };
    auto inner = [](Picture p) {
        for (int i = 0; i < 40; ++i) {
            p.set(0, i, {});
            p.set(23, i, {});
        }
        for (int i = 0; i < 24; ++i) {
            p.set(i, 0, {});
            p.set(i, 39, {});
        }
        return p;
    };
    const Picture wantInner = inner(want);
    const Picture got = crop(app->captureUntil(viewer, [&](const Picture& p) {
        return e2e::comparePictures(crop(p), wantInner, 12, "").ok;
    }));
    const e2e::Comparison cmp = e2e::comparePictures(got, wantInner, 12, "kelvara_photos_upright");
    EXPECT_TRUE(cmp.ok) << cmp.message;
    EXPECT_EQ(app->out(), "");
}

// 1000 x 300, larger than the window: its four quarters in four colours.
TEST_F(KelvaraPhotos, LowerFShowsTheWholePicture) {
    const Rgba cyan{0, 200, 200}, green{0, 200, 0}, blue{0, 0, 200}, yellow{200, 200, 0};
    std::vector<Rgba> pixels;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 1000; ++x) pixels.push_back(y < 150 ? (x < 500 ? cyan : green) : (x < 500 ? blue : yellow));
    start({write("wide.ppm", imagetest::writePpm(pixels, 1000))});
    const Rgb black{0, 0, 0};
    // At the start view only the lower-left 512 x 300 shows.
    expectViewer({{100, 300, {0, 200, 200}, "cyan, top left"}, {100, 500, {0, 0, 200}, "blue, bottom left"}}, 8,
                 "start");
    app->key(viewer, "f");
    // Fitted: 1000 world units over 512 pixels, centred on (500, 150); the
    // picture spans rows 179 to 332.
    expectViewer({{10, 186, {0, 200, 200}, "cyan, top left"},
                  {501, 186, {0, 200, 0}, "green, top right"},
                  {10, 326, {0, 0, 200}, "blue, bottom left"},
                  {501, 326, {200, 200, 0}, "yellow, bottom right"},
                  {256, 170, black, "above the picture"},
                  {256, 342, black, "below the picture"}},
                 8, "fitted");
    EXPECT_EQ(app->out(), "");
}

// A 64 x 64 picture at the origin; the wheel at its centre zooms about it.
TEST_F(KelvaraPhotos, WheelZoomsAboutThePointer) {
    std::vector<Rgba> pixels(64 * 64, Rgba{0, 200, 0});
    start({write("green.ppm", imagetest::writePpm(pixels, 64))});
    const Rgb green{0, 200, 0}, black{0, 0, 0};
    expectViewer({{60, 479, green, "inside"}, {70, 479, black, "beyond the right edge"}}, 8, "start");
    app->click(viewer, 32, 479, 4);  // away from the user: in by 1.25, the centre staying put
    // The picture now spans 80 pixels about pixel column 32: -8 to 72.
    expectViewer({{70, 479, green, "beyond the old right edge"}, {76, 479, black, "beyond the new right edge"}}, 8,
                 "in");
    app->click(viewer, 32, 479, 5, "", 2);  // out twice: 64 / 1.25, 51.2 pixels about column 32
    expectViewer({{55, 479, green, "inside"}, {60, 479, black, "beyond the right edge"}}, 8, "out");
    EXPECT_EQ(app->out(), "");
}

// (Under X, Shift+Tab is ISO_Left_Tab, which freeglut never delivers; p
// stands in for it.)
TEST_F(KelvaraPhotos, TabAndPSelectBeyondTheEighthAndNameThePicture) {
    std::vector<std::string> files;
    for (int i = 1; i <= 9; ++i)
        files.push_back(write("p" + std::to_string(i) + ".ppm",
                              imagetest::writePpm(std::vector<Rgba>(i * 2 * 3, Rgba{9, 9, 9}), i * 2)));
    start(files);
    app->key(viewer, "p");
    EXPECT_TRUE(app->waitOut("Picture 9: p9.ppm (18 x 3)\n")) << app->out();
    app->key(viewer, "Tab");
    app->key(viewer, "Tab");
    EXPECT_TRUE(app->waitOut("Picture 2: p2.ppm (4 x 3)\n")) << app->out();
    EXPECT_EQ(app->out(), "Picture 9: p9.ppm (18 x 3)\nPicture 1: p1.ppm (2 x 3)\nPicture 2: p2.ppm (4 x 3)\n");
}

struct QuitCase {
    const char* name;
    bool inPanel;         // the key goes to the panel's window
    bool whileTyping;     // a value is half typed into the panel's first field
    const char* keysym;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class KelvaraQuit : public KelvaraPhotos, public testing::WithParamInterface<QuitCase> {};

TEST_P(KelvaraQuit, EndsWithStatusZero) {
    const QuitCase& c = GetParam();
    start({write("one.ppm", imagetest::writePpm(std::vector<Rgba>(16, Rgba{1, 2, 3}), 4))});
    if (c.whileTyping) {
        app->click(panel, 150, 17);
        app->type("12");
    }
    app->key(c.inPanel ? panel : viewer, c.keysym);
    EXPECT_EQ(app->wait(10), 0) << app->out() << app->err();
    EXPECT_EQ(e2e::faultLines(app->err()), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, KelvaraQuit,
                         testing::Values(QuitCase{"q_in_the_viewer", false, false, "q"},
                                         QuitCase{"escape_in_the_viewer", false, false, "Escape"},
                                         QuitCase{"q_in_the_viewer_while_typing", false, true, "q"},
                                         QuitCase{"escape_in_the_panel_while_typing", true, true, "Escape"},
                                         QuitCase{"q_in_the_panel_while_typing", true, true, "q"}),
                         [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
