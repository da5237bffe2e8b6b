// kelvara end to end: the real program in its own X display, driven by keys,
// mouse drags and its panel, judged by the pixels of its two windows.
//
// The viewer is moved to (0, 0) and the panel to (600, 0). At the start view
// one world unit is one pixel and world (0, 0) is the window's bottom-left
// corner, so world point (x, y) is window pixel (x, 511 - y).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "image_file.h"
#include "viewer_fixture.h"

namespace {

using e2e::Picture;
using e2e::Rgb;

const Rgb black{0, 0, 0};
const Rgb red{255, 0, 0};
const Rgb green{0, 200, 0};    // first image
const Rgb blue{0, 0, 200};     // second image
const Rgb yellow{200, 200, 0}; // third image

// The panel's layout: rows 23 pixels apart, the text field, then "-", "+" and
// the drag grip "<>".
enum Row { TranslateX, TranslateY, Rotation, ScaleX, ScaleY, Skew };
int rowY(Row row) { return 17 + 23 * row; }
constexpr int fieldX = 150;
constexpr int minusX = 243;
constexpr int plusX = 266;
constexpr int gripX = 295;

using kelvara_e2e::at;
using kelvara_e2e::near;
using kelvara_e2e::Probe;

class KelvaraE2E : public kelvara_e2e::ViewerTest {
protected:
    KelvaraE2E() : ViewerTest("kelvara_e2e") {}

    // Writes a P6 image whose pixel (x, y), y from the top, has colour(x, y).
    std::string image(const std::string& name, int w, int h, const std::function<Rgb(int, int)>& colour) {
        const std::string path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fprintf(f, "P6\n# made by kelvara's tests\n%d %d\n255\n", w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb c = colour(x, y);
                std::fputc(c.r, f);
                std::fputc(c.g, f);
                std::fputc(c.b, f);
            }
        std::fclose(f);
        return path;
    }
    std::string solid(const std::string& name, Rgb c, int w = 64, int h = 64) {
        return image(name, w, h, [c](int, int) { return c; });
    }
    std::vector<std::string> threeImages() {
        return {solid("green.ppm", green), solid("blue.ppm", blue), solid("yellow.ppm", yellow)};
    }

    using ViewerTest::expectViewer;
    void expectViewer(const std::vector<Probe>& probes, const std::string& step) { expectViewer(probes, 8, step); }

    // Replaces a spinner's value by typing, as a user would: click into the
    // field, select all, type, Return.
    void typeInto(Row row, const std::string& text) {
        app->xdotool("mousemove --window " + panel + " " + std::to_string(fieldX) + " " + std::to_string(rowY(row)) +
                     " click 1 sleep 0.1 key ctrl+a type -- " + text);  // "--": "-5" is text, not an option
        app->xdotool("key Return");
    }
    void clickQuickly(int x, Row row, int times) {
        app->xdotool("mousemove --window " + panel + " " + std::to_string(x) + " " + std::to_string(rowY(row)) +
                     " click --repeat " + std::to_string(times) + " --delay 1 1");
    }
    // Moves the pointer into the viewer, so no panel control stays hovered.
    void leavePanel() { app->xdotool("mousemove --window " + viewer + " 500 10"); }

    Picture stablePanel() { return app->captureStable(panel); }
    // The six spinners without the file name below them, which changes with
    // the selection.
    static Picture spinnerRows(const Picture& p) {
        Picture rows(p.width, std::min(p.height, 150));
        for (int y = 0; y < rows.height; ++y)
            for (int x = 0; x < rows.width; ++x) rows.set(x, y, p.at(x, y));
        return rows;
    }
};

// Any pixel of the column x between rows y0 and y1 is the colour.
bool anyInColumn(const Picture& p, int x, int y0, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
        if (near(p.at(x, y), c, 0)) return true;
    return false;
}
bool anyInRow(const Picture& p, int y, int x0, int x1, Rgb c) {
    for (int x = x0; x <= x1; ++x)
        if (near(p.at(x, y), c, 0)) return true;
    return false;
}

// Sets a property of the root window, which a watcher of the root sees as an
// event.
void markRoot(const std::string& property) {
    e2e::run("xprop -root -f " + property + " 8s -set " + property + " 1 2>&1");
}

// xev on the root window reports every window made on the screen, however
// briefly it lives. Two marks bracket kelvara's run; the X server delivers
// events in order, so any window kelvara made is reported before the second.
TEST(KelvaraE2EStart, NoArgumentsPrintsUsageAndOpensNoWindow) {
    e2e::App watcher("/usr/bin/env", {"xev", "-root", "-event", "substructure", "-event", "property"});
    bool watching = false;
    for (int i = 0; i < 50 && !watching; ++i) {
        markRoot("_KELVARA_TEST_BEFORE");
        watching = watcher.waitOut("(_KELVARA_TEST_BEFORE)", 1, 0.1);
    }
    ASSERT_TRUE(watching) << "xev did not start: " << watcher.err();

    e2e::App app(e2e::builtPath("kelvara/kelvara"));
    EXPECT_EQ(app.wait(), 0);
    EXPECT_EQ(app.out(), "usage: kelvara <image1> <image2> <image3> ...\n");
    EXPECT_EQ(app.err(), "");

    markRoot("_KELVARA_TEST_AFTER");
    ASSERT_TRUE(watcher.waitOut("(_KELVARA_TEST_AFTER)")) << watcher.out();
    EXPECT_EQ(watcher.out().find("CreateNotify"), std::string::npos) << "kelvara made a window:\n" << watcher.out();
}

TEST_F(KelvaraE2E, ThreeImagesStartStaggeredWithOutlineOnFirst) {
    start(threeImages());
    expectViewer({at(10, 10, green), at(10, 60, green), at(30, 30, blue), at(80, 25, blue), at(50, 50, yellow),
                  at(100, 100, yellow), at(90, 30, black), at(110, 110, black), at(30, 90, black)},
                 "start");
    // The outline frames the first image: red along its top and right edges,
    // drawn over the images, and nowhere along the others' edges.
    const Picture p = app->captureStable(viewer);
    for (int x : {5, 30, 60}) EXPECT_TRUE(anyInColumn(p, x, 511 - 65, 511 - 63, red)) << "top edge at x " << x;
    for (int y : {5, 30, 60}) EXPECT_TRUE(anyInRow(p, 511 - y, 63, 65, red)) << "right edge at y " << y;
    EXPECT_FALSE(anyInColumn(p, 50, 511 - 85, 511 - 83, red)) << "second image framed";
    EXPECT_FALSE(anyInRow(p, 511 - 90, 103, 105, red)) << "third image framed";
}

TEST_F(KelvaraE2E, DigitsSelectAndLowerRResetsTheSelectedImage) {
    start(threeImages());
    expectViewer({at(10, 10, green)}, "start");
    // "5" is beyond the third image: the second stays selected.
    for (const char* key : {"2", "5", "9", "0", "r"}) app->key(viewer, key);
    expectViewer({at(10, 10, blue), at(30, 30, blue), at(50, 50, yellow), at(70, 30, black)}, "second_reset");
    app->key(viewer, "3");
    app->key(viewer, "r");
    expectViewer({at(10, 10, yellow), at(60, 60, yellow), at(70, 70, black), at(100, 100, black)}, "third_reset");
}

TEST_F(KelvaraE2E, ShiftDragPansTheView) {
    start(threeImages());
    expectViewer({at(10, 10, green)}, "start");
    app->drag(viewer, 300, 300, 400, 250, "shift");
    // left = -100, bottom = -50: the scene follows the pointer.
    expectViewer({{110, 511 - 60, green}, {95, 511 - 60, black}, {100 + 50, 511 - 100, yellow}}, "panned");
}

TEST_F(KelvaraE2E, CtrlDragZoomsAboutCentreAndUpperRKeepsTheZoom) {
    start(threeImages());
    expectViewer({at(10, 10, green)}, "start");
    // One motion 256 pixels up: the view grows by 1.5 about (256, 256), so
    // world (x, y) is at pixel ((x + 128) / 1.5, 511 - (y + 128) / 1.5).
    app->drag(viewer, 300, 400, 300, 144, "ctrl", 1, 1);
    expectViewer({{92, 511 - 92, green}, {125, 511 - 88, green}, {152, 511 - 152, yellow}, {129, 511 - 88, black},
                  {78, 511 - 78, black}},
                 "zoomed_out");
    // The view's corner goes to the world origin, its size stays.
    app->key(viewer, "R");
    expectViewer({{6, 511 - 6, green}, {20, 511 - 20, blue}, {66, 511 - 66, yellow}, {45, 511 - 5, black},
                  {100, 511 - 100, black}},
                 "origin");
}

// Ctrl+drags down zoom in about world (256, 256), the middle of a green
// block in a blue image, until single precision cannot draw a smaller view.
// The deepest view accepted must still show the block filling the window; a
// view that collapsed against its edge would leave GL's unit square (world
// [0, 1] x [0, 1], the image's blue corner, in the window's top-right
// quarter) in its place. Further steps are refused, one line a drag, and
// leave the picture as it was.
TEST_F(KelvaraE2E, DeepestZoomInKeepsTheZoomedPicture) {
    const std::string limit = "Zoom limit: a smaller view cannot be drawn in single precision.\n";
    start({image("block.ppm", 512, 512,
                 [](int x, int y) { return x >= 224 && x < 288 && y >= 224 && y < 288 ? green : blue; })});
    expectViewer({at(256, 256, green), at(10, 10, blue), at(500, 500, blue)}, "start");
    // One motion of 490 pixels down: the view shrinks by 1 + 490 / 512 a drag,
    // so the block fills the window from the 4th drag on, and about the 16th
    // would make a pixel of the view smaller than a float step at 256.
    auto zoomIn = [&] { app->drag(viewer, 256, 10, 256, 500, "ctrl", 1, 1); };
    int drags = 0;
    while (drags < 40 && !app->waitOut(limit, 1, 0.3)) {
        zoomIn();
        ++drags;
    }
    EXPECT_TRUE(app->waitOut(limit)) << drags << " drags and no zoom limit";
    // A drag may have been refused before the line was seen.
    const int refused = e2e::occurrences(app->out(), limit);
    const Picture deepest = app->captureStable(viewer);
    ASSERT_FALSE(deepest.empty());
    const auto filled =
        e2e::comparePictures(deepest, Picture(deepest.width, deepest.height, green), 8, "kelvara_deepest_zoom");
    EXPECT_TRUE(filled.ok) << "after " << drags << " drags the window is not filled with the block: " << filled.message;

    for (int i = 0; i < 3; ++i) zoomIn();
    EXPECT_TRUE(app->waitOut(limit, refused + 3)) << app->out();
    const auto same = e2e::comparePictures(app->captureStable(viewer), deepest, 0, "kelvara_deepest_zoom_refused");
    EXPECT_TRUE(same.ok) << "refused steps changed the picture: " << same.message;
}

TEST_F(KelvaraE2E, UnreadablePathIsReportedAndTheOthersShow) {
    const std::string missing = (dir / "missing.ppm").string();
    start({solid("green.ppm", green), missing, solid("yellow.ppm", yellow)});
    EXPECT_TRUE(app->waitOut("Unable to open " + missing + "!\n"));
    expectViewer({at(10, 10, green), at(30, 30, green), at(50, 50, yellow), at(100, 100, yellow), at(80, 20, black)},
                 "shown");
    EXPECT_TRUE(app->running());
}

// A path that never ends (here /dev/zero) is refused at once by its first
// bytes, which are no image format's, like a missing one.
TEST_F(KelvaraE2E, EndlessImageFileIsReportedAndTheOthersShow) {
    start({solid("green.ppm", green), "/dev/zero", solid("yellow.ppm", yellow)});
    EXPECT_TRUE(
        app->waitOut(unknownImageFormatMessage("/dev/zero") + "\n"));
    expectViewer({at(10, 10, green), at(30, 30, green), at(50, 50, yellow), at(100, 100, yellow), at(80, 20, black)},
                 "shown");
    EXPECT_TRUE(app->running());
}

// Wider than GL's largest texture (16384 in Mesa's software GL): drawn from a
// halved copy over its full world width, bands of 100 pixels where they
// belong, and one line says which copy.
TEST_F(KelvaraE2E, ImageWiderThanLargestTextureShowsItsPicture) {
    const std::string path = image("wide.ppm", 40000, 32, [](int x, int) { return (x / 100) % 2 == 0 ? green : blue; });
    start({path});
    expectViewer({at(50, 16, green), at(150, 16, blue), at(250, 16, green), at(350, 16, blue), at(450, 16, green),
                  at(50, 40, black)},
                 "wide");
    ASSERT_TRUE(app->waitOut(" copy.\n"));
    // The largest texture is the GL's own; the rest of the line follows from it.
    const std::string out = app->out();
    const std::string head = "Image " + path + " is 40000 x 32, larger than this GL's largest texture (";
    ASSERT_EQ(out.rfind(head, 0), 0u) << out;
    const int maxSide = std::atoi(out.c_str() + head.size());
    ASSERT_TRUE(maxSide > 0 && maxSide < 40000) << out;
    int width = 40000;
    while (width > maxSide) width = (width + 1) / 2;
    EXPECT_EQ(out, head + std::to_string(maxSide) + "); drawn from a " + std::to_string(width) + " x 32 copy.\n");
}

// Rows of 15 bytes are not word aligned; each of the 15 pixels must land in
// its own place. The 5 x 3 image is the second, at (20, 20).
TEST_F(KelvaraE2E, OddSizedImageShowsUndistorted) {
    auto colour = [](int x, int y) { return Rgb{40 + 50 * x, 40 + 90 * y, 230 - 40 * x}; };
    start({solid("dot.ppm", green, 2, 2), image("odd.ppm", 5, 3, colour)});
    std::vector<Probe> probes;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) probes.push_back({20 + x, 511 - 22 + y, colour(x, y)});
    probes.push_back({25, 511 - 21, black});
    probes.push_back({22, 511 - 23, black});
    expectViewer(probes, "odd");
}

// The panel shows the selected image: after "2" it shows the second image's
// values, which typing the same values for the first image reproduces; after
// "r" it shows the reset values it started with.
TEST_F(KelvaraE2E, PanelFollowsSelectionAndReset) {
    start(threeImages());
    expectViewer({at(10, 10, green)}, "start");
    const Picture first = spinnerRows(stablePanel());

    app->key(viewer, "2");
    const Picture second = spinnerRows(
        app->captureUntil(panel, [&](const Picture& p) { return spinnerRows(p).rgb != first.rgb; }, 10));
    ASSERT_NE(second.rgb, first.rgb) << "the panel did not change after selecting the second image";

    app->key(viewer, "1");
    typeInto(TranslateX, "20");
    typeInto(TranslateY, "20");
    leavePanel();
    app->captureUntil(panel, [&](const Picture& p) { return spinnerRows(p).rgb == second.rgb; }, 10);
    const auto shows20 = e2e::comparePictures(spinnerRows(stablePanel()), second, 0, "kelvara_panel_second");
    EXPECT_TRUE(shows20.ok) << shows20.message;

    // Edits go to the selected image only.
    app->key(viewer, "2");
    typeInto(TranslateX, "200");
    leavePanel();
    expectViewer({at(210, 30, blue), at(30, 30, green), at(50, 50, yellow)}, "second_moved");

    app->key(viewer, "r");
    app->captureUntil(panel, [&](const Picture& p) { return spinnerRows(p).rgb == first.rgb; }, 10);
    const auto resetShown = e2e::comparePictures(spinnerRows(stablePanel()), first, 0, "kelvara_panel_reset");
    EXPECT_TRUE(resetShown.ok) << resetShown.message;
    expectViewer({at(10, 10, blue), at(210, 30, black)}, "second_reset");
}

// A value half typed when the selection changes stays with the image it was
// typed for; the field shows the newly selected image.
TEST_F(KelvaraE2E, SelectionDuringTypingShowsTheNewImage) {
    start(threeImages());
    expectViewer({at(10, 10, green)}, "start");
    app->key(viewer, "2");
    const Picture second = stablePanel();
    app->key(viewer, "1");
    app->xdotool("mousemove --window " + panel + " " + std::to_string(fieldX) + " " +
                 std::to_string(rowY(TranslateX)) + " click 1 sleep 0.1 key ctrl+a type 7");
    expectViewer({at(3, 10, black), at(10, 10, green)}, "first_moved_while_typing");
    app->key(viewer, "2");
    app->captureUntil(panel, [&](const Picture& p) { return p.rgb == second.rgb; }, 10);
    const auto shown = e2e::comparePictures(stablePanel(), second, 0, "kelvara_panel_after_typing");
    EXPECT_TRUE(shown.ok) << shown.message;
    // A step now changes the second image only.
    clickQuickly(plusX, TranslateY, 10);
    leavePanel();
    expectViewer({at(30, 35, blue), at(30, 27, green), at(50, 50, yellow), at(3, 10, black)}, "second_stepped");
}

// The panel may cover the viewer: the viewer keeps its callbacks and is whole
// again once the panel moves off it.
TEST_F(KelvaraE2E, PanelOverlappingTheViewerLeavesItWhole) {
    start({solid("green.ppm", green)});
    ASSERT_FALSE(app->window("Transform parameters", 20, 300).empty());
    clickQuickly(plusX, TranslateX, 3);
    app->key(viewer, "R");
    ASSERT_FALSE(app->window("Transform parameters", 600, 0).empty());
    expectViewer({at(1, 10, black), at(5, 10, green), at(30, 60, green), at(65, 60, green), at(68, 60, black)},
                 "uncovered");
    app->drag(viewer, 300, 300, 310, 300, "shift");
    expectViewer({at(11, 10, black), at(15, 10, green)}, "panned");
}

// xdotool's clicks press and release together; each must still count.
TEST_F(KelvaraE2E, QuickStepClicksAreAllCounted) {
    start({solid("green.ppm", green)});
    expectViewer({at(10, 10, green)}, "start");
    clickQuickly(plusX, TranslateX, 5);
    expectViewer({at(2, 10, black), at(6, 10, green), at(68, 10, green), at(70, 10, black)}, "stepped_5");
    clickQuickly(minusX, TranslateX, 2);
    expectViewer({at(2, 10, black), at(4, 10, green), at(66, 10, green), at(68, 10, black)}, "stepped_back_2");
}

// Keys typed faster than the panel draws all reach the field, in order: these
// 50 leave "50" only when every one counts. As in fast typing, each key goes
// down before the one before it comes up. One quick click on "+" then steps
// once. Each image edge is checked to the pixel.
TEST_F(KelvaraE2E, FiftyFastKeysAllReachTheFieldAndOneClickStepsOnce) {
    start({solid("green.ppm", green)});
    expectViewer({at(0, 10, green)}, "start");
    std::vector<std::string> keys = {"5"};
    for (int i = 0; i < 24; ++i) {
        keys.push_back("9");
        keys.push_back("BackSpace");
    }
    keys.push_back("0");
    std::string typing = "keydown --delay 0 " + keys[0];
    for (std::size_t i = 1; i < keys.size(); ++i)
        typing += " keydown --delay 0 " + keys[i] + " keyup --delay 0 " + keys[i - 1];
    typing += " keyup --delay 0 " + keys.back();
    app->xdotool("mousemove --window " + panel + " " + std::to_string(fieldX) + " " + std::to_string(rowY(TranslateX)) +
                 " click 1 sleep 0.1 key ctrl+a");
    app->xdotool(typing);
    expectViewer({at(49, 10, black), at(50, 10, green), at(113, 10, green), at(114, 10, black)}, "typed_50");
    clickQuickly(plusX, TranslateX, 1);
    expectViewer({at(50, 10, black), at(51, 10, green), at(114, 10, green), at(115, 10, black)}, "stepped_to_51");
}

// Each field driven to each of its limits. A value typed beyond the limit
// leaves the limit, in the image and in the field (the panel then looks as
// when the limit itself is typed); steps past the limit leave it there, which
// the steps back show: they land the image where the limit minus those steps
// puts it, not where a value beyond the limit would.
struct LimitCase {
    const char* name;
    Row row;
    int width, height;   // of the one green image
    const char* beyond;  // typed
    const char* limit;   // typed, for the field's look
    int pastX;           // the step button towards the limit, clicked three times
    int backX;           // the other, clicked backClicks times
    int backClicks;
    int left, bottom;                // the view's corner, reached in 500-pixel drags
    std::vector<Probe> atLimit;      // world points, as at()
    std::vector<Probe> steppedBack;  // after the steps past and back
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const Rgb G = green;
const Rgb K = black;

// One case a row.
// clang-format off
const LimitCase limitCases[] = {
    // x from 2000 to 2100, then 1999 to 2099.
    {"TranslateXHigh", TranslateX, 100, 20, "5000", "2000", plusX, minusX, 1, 2000, 0,
     {{2000, 10, G}, {2099, 10, G}, {2100, 10, K}},
     {{2000, 10, G}, {2098, 10, G}, {2099, 10, K}}},
    {"TranslateXLow", TranslateX, 100, 20, "-5000", "-2000", minusX, plusX, 1, -2000, 0,
     {{-2000, 10, G}, {-1901, 10, G}, {-1900, 10, K}},
     {{-2000, 10, K}, {-1999, 10, G}, {-1900, 10, G}, {-1899, 10, K}}},
    {"TranslateYHigh", TranslateY, 100, 20, "5000", "2000", plusX, minusX, 1, 0, 2000,
     {{50, 2000, G}, {50, 2019, G}, {50, 2020, K}},
     {{50, 2000, G}, {50, 2018, G}, {50, 2019, K}}},
    {"TranslateYLow", TranslateY, 100, 20, "-5000", "-2000", minusX, plusX, 1, 0, -2000,
     {{50, -2000, G}, {50, -1981, G}, {50, -1980, K}},
     {{50, -2000, K}, {50, -1999, G}, {50, -1980, G}, {50, -1979, K}}},
    // 360 looks like 0 (1000 unclamped would be 280, turned 80 degrees
    // clockwise); fifteen steps back are 345, 15 degrees clockwise about the
    // origin: the top edge crosses x = 50.5 at y = 7.2 (at 348 it would at 9.7).
    {"RotationHigh", Rotation, 100, 20, "1000", "360", plusX, minusX, 15, 0, 0,
     {{98, 5, G}, {100, 5, K}, {90, 15, G}, {50, 18, G}, {50, 20, K}},
     {{50, 5, G}, {50, 8, K}, {90, 15, K}}},
    // -345 is 15 degrees counter-clockwise: the bottom edge crosses x = 50.5
    // at y = 13.5 (at -348 it would at 10.7), the top edge at y = 34.2.
    {"RotationLow", Rotation, 100, 20, "-1000", "-360", minusX, plusX, 15, 0, 0,
     {{98, 5, G}, {100, 5, K}, {90, 15, G}, {50, 18, G}, {50, 20, K}},
     {{50, 12, K}, {50, 15, G}, {50, 33, G}, {50, 35, K}, {90, 15, K}}},
    // 40 pixels wide: 400 at scale 10, 396 at 9.9.
    {"ScaleXHigh", ScaleX, 40, 20, "100", "10", plusX, minusX, 1, 0, 0,
     {{399, 10, G}, {400, 10, K}},
     {{395, 10, G}, {396, 10, K}}},
    // 4 at scale 0.1 (a negative scale would mirror it out of view), 8 at 0.2.
    {"ScaleXLow", ScaleX, 40, 20, "-5", "0.1", minusX, plusX, 1, 0, 0,
     {{1, 10, G}, {3, 10, G}, {4, 10, K}},
     {{7, 10, G}, {8, 10, K}}},
    {"ScaleYHigh", ScaleY, 20, 40, "100", "10", plusX, minusX, 1, 0, 0,
     {{10, 399, G}, {10, 400, K}},
     {{10, 395, G}, {10, 396, K}}},
    {"ScaleYLow", ScaleY, 20, 40, "-5", "0.1", minusX, plusX, 1, 0, 0,
     {{10, 1, G}, {10, 3, G}, {10, 4, K}},
     {{10, 7, G}, {10, 8, K}}},
    // Row y = 14.5 of the sheared image spans 72.5 to 172.5 at skew 5, 71.05
    // to 171.05 at 4.9.
    {"SkewHigh", Skew, 100, 20, "50", "5", plusX, minusX, 1, 0, 0,
     {{71, 14, K}, {73, 14, G}, {171, 14, G}, {173, 14, K}},
     {{70, 14, K}, {71, 14, G}, {170, 14, G}, {171, 14, K}}},
    // And to 27.5 at skew -5, to 28.95 at -4.9.
    {"SkewLow", Skew, 100, 20, "-50", "-5", minusX, plusX, 1, 0, 0,
     {{1, 14, G}, {26, 14, G}, {28, 14, K}},
     {{28, 14, G}, {29, 14, K}}},
};
// clang-format on

class KelvaraLimits : public KelvaraE2E, public testing::WithParamInterface<LimitCase> {
protected:
    // Pans in drags of 500 pixels until the view's lower-left corner is at
    // (left, bottom); the scene follows the pointer.
    void panTo(int left, int bottom) {
        for (int x = 0; x != left; x += left > 0 ? 500 : -500)
            app->drag(viewer, left > 0 ? 505 : 5, 300, left > 0 ? 5 : 505, 300, "shift");
        for (int y = 0; y != bottom; y += bottom > 0 ? 500 : -500)
            app->drag(viewer, 300, bottom > 0 ? 5 : 505, 300, bottom > 0 ? 505 : 5, "shift");
    }
    std::vector<Probe> inView(const std::vector<Probe>& world, int left, int bottom) {
        std::vector<Probe> probes;
        for (const Probe& p : world) probes.push_back(at(p.x - left, p.y - bottom, p.want));
        return probes;
    }
};

TEST_P(KelvaraLimits, TypedBeyondClampsAndStepsStayAtTheLimit) {
    const LimitCase& c = GetParam();
    start({solid("green.ppm", green, c.width, c.height)});
    expectViewer({at(0, 0, green)}, "start");

    typeInto(c.row, c.beyond);
    leavePanel();
    panTo(c.left, c.bottom);
    expectViewer(inView(c.atLimit, c.left, c.bottom), "typed_beyond");
    const Picture clamped = stablePanel();
    typeInto(c.row, c.limit);
    leavePanel();
    const auto same = e2e::comparePictures(stablePanel(), clamped, 0, std::string("kelvara_limit_") + c.name);
    EXPECT_TRUE(same.ok) << "the field after typing " << c.beyond << " differs from " << c.limit << ": "
                         << same.message;

    clickQuickly(c.pastX, c.row, 3);
    clickQuickly(c.backX, c.row, c.backClicks);
    leavePanel();
    expectViewer(inView(c.steppedBack, c.left, c.bottom), "stepped_back");
}

INSTANTIATE_TEST_SUITE_P(EachField, KelvaraLimits, testing::ValuesIn(limitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST_F(KelvaraE2E, DraggingTheGripChangesTheValue) {
    start({solid("green.ppm", green)});
    expectViewer({at(10, 10, green)}, "start");
    app->drag(panel, gripX, rowY(TranslateY), gripX + 30, rowY(TranslateY), "");
    // One world unit per pixel dragged.
    expectViewer({at(10, 28, black), at(10, 32, green), at(10, 92, green), at(10, 96, black)}, "dragged");
}

}  // namespace
