// corvane end to end with a model of one's own: it starts fitted to the
// viewport, a drag turns it alike on both paths, a right click or '?' reports
// what each path drew at a pixel, and 's' saves the three pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_corvane.h"
#include "image_file.h"

namespace {

using namespace corvane_e2e;
namespace fs = std::filesystem;

// A box of 2 x 1.2 x 0.6 leaning in its own frame, so that a turn shows in
// its outline and in the light on its faces; counter-clockwise faces seen
// from outside.
std::string boxObj() {
    std::ostringstream obj;
    obj << "# box made by corvane's tests\n";
    for (int i = 0; i < 8; ++i) {
        const double x = i & 1 ? 1 : -1, y = i & 2 ? 0.6 : -0.6, z = i & 4 ? 0.3 : -0.3;
        // Leaning: x shears with y, so no side is square to the view.
        obj << "v " << x + 0.3 * y << " " << y << " " << z << "\n";
    }
    obj << "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return obj.str();
}

// The smallest rectangle that holds every pixel of the viewport that is not
// the background, as x0, y0, x1, y1 (inclusive); x1 < x0 when there is none.
struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

Box drawnBox(const Picture& p, Rgb background) {
    Box b;
    for (int y = 100; y < p.height - 100; ++y)
        for (int x = 100; x < p.width - 100; ++x)
            if (p.at(x, y) != background) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    return b;
}

long drawnPixels(const Picture& p, Rgb background) {
    long n = 0;
    for (int y = 100; y < p.height - 100; ++y)
        for (int x = 100; x < p.width - 100; ++x) n += p.at(x, y) != background;
    return n;
}

// Our own sphere named on the command line fills the 312-pixel viewport but
// for the fit's margin, whole and centred, with the flat and the perspective
// camera; it starts in scene 4 (its count lines) with the depth test on.
TEST(CorvaneStudy, ModelNamedOnTheCommandLineFillsTheViewport) {
    Folder folder;
    folder.copyBuilt("sphere.obj");
    folder.copyBuilt("bricks.ppm");
    Corvane c(folder.path.string(), {"sphere.obj"});
    ASSERT_FALSE(c.id.empty()) << c.app.err();
    EXPECT_TRUE(c.app.waitOut("numRasterized = ")) << "starts in scene 4";
    for (const char* camera : {"flat", "perspective"}) {
        SCOPED_TRACE(camera);
        if (std::string(camera) == "perspective") c.keys({"p"});
        const Picture p = c.frameWithBackground(kHardwareBackground);
        const Box b = drawnBox(p, kHardwareBackground);
        // 0.95 of 312 is 296; the sphere's facets cut its outline a little.
        EXPECT_GE(b.width(), 285) << b.x0 << ".." << b.x1;
        EXPECT_GE(b.height(), 285) << b.y0 << ".." << b.y1;
        EXPECT_GT(b.x0, 100);
        EXPECT_GT(b.y0, 100);
        EXPECT_LT(b.x1, 411);
        EXPECT_LT(b.y1, 411);
        EXPECT_LE(std::abs((b.x0 + b.x1) - 511), 4) << "centred across";
        EXPECT_LE(std::abs((b.y0 + b.y1) - 511), 4) << "centred up and down";
    }
    expectNoFaults(c.app);
}

// A cube of edge 2 * half about `centre`, counter-clockwise from outside.
std::string cubeObj(double half, double cx, double cy, double cz) {
    std::ostringstream obj;
    obj.precision(17);
    for (int i = 0; i < 8; ++i)
        obj << "v " << cx + (i & 1 ? half : -half) << " " << cy + (i & 2 ? half : -half) << " "
            << cz + (i & 4 ? half : -half) << "\n";
    obj << "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return obj.str();
}

// Whatever its size and wherever it lies, a model comes out the same size in
// the view: a cube a millionth of a unit across, and one two million across
// and a billion units away, look as the unit cube does, lit and turned, on
// the hardware path and through every software stage.
TEST(CorvaneStudy, TinyHugeAndFarModelsFillTheViewportAlike) {
    Folder folder;
    auto pictures = [&](const std::string& name, const std::string& obj) {
        Corvane c(folder.path.string(), {folder.write(name, obj)});
        EXPECT_FALSE(c.id.empty()) << c.app.err();
        c.keys({"l", "braceright", "braceright", "braceright", "bracketright", "bracketright"});
        std::vector<Picture> shown{c.frameWithBackground(kHardwareBackground)};
        c.keys({"space", "1", "2", "3", "4"});
        shown.push_back(c.frameWithBackground(kSoftwareBackground));
        expectNoFaults(c.app);
        return shown;
    };
    const std::vector<Picture> unit = pictures("unit.obj", cubeObj(1, 0, 0, 0));
    ASSERT_EQ(unit.size(), 2u);
    EXPECT_GT(drawnPixels(unit[0], kHardwareBackground), 20000);
    const struct {
        const char* name;
        std::string obj;
    } cases[] = {
        {"tiny", cubeObj(1e-6, 0.25, -0.5, 3)},
        {"huge_and_far", cubeObj(1e6, 1e9, -3e8, 7e7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Picture> got = pictures(std::string(c.name) + ".obj", c.obj);
        ASSERT_EQ(got.size(), 2u);
        for (int path = 0; path < 2; ++path) {
            // The same cube but for rounding in its scale: a pixel here and
            // there along an edge.
            const e2e::Comparison cmp =
                e2e::comparePictures(got[path], unit[path], 4,
                                     std::string("corvane_study_") + c.name + (path == 0 ? "_hardware" : "_software"));
            EXPECT_LT(cmp.mismatched, 40) << cmp.message;
        }
    }
}

// Software and hardware pictures of the current frame, and their agreement.
struct BothPaths {
    Picture hardware, software;
    double share = 0;
};

BothPaths bothPaths(Corvane& c) {
    BothPaths b;
    b.hardware = c.frameWithBackground(kHardwareBackground);
    c.keys({"space"});
    b.software = c.frameWithBackground(kSoftwareBackground);
    c.keys({"space"});
    b.share = corvane_pictures::compare(b.hardware, b.software).share();
    return b;
}

// A left drag turns the box on both paths alike: the picture changes, the
// software's still agrees with the hardware's as it did, and Home brings the
// first picture back exactly. The wheel moves it nearer and farther.
TEST(CorvaneStudy, DragTurnsBothPathsAlikeAndHomeTurnsBack) {
    Folder folder;
    Corvane c(folder.path.string(), {folder.write("box.obj", boxObj())});
    ASSERT_FALSE(c.id.empty()) << c.app.err();
    // Lit, every software stage on, software rendering off to begin with.
    c.keys({"l", "1", "2", "3", "4"});
    const BothPaths start = bothPaths(c);
    EXPECT_GT(drawnPixels(start.hardware, kHardwareBackground), 20000) << "the box is drawn";
    EXPECT_GE(start.share, 0.95);

    c.app.drag(c.id, 200, 300, 290, 230, "", 1, 10);
    const BothPaths turned = bothPaths(c);
    const e2e::Comparison moved = e2e::comparePictures(turned.hardware, start.hardware, 8, "corvane_study_turned");
    EXPECT_GT(moved.mismatched, 5000) << "the drag did not turn the box";
    EXPECT_GE(turned.share, 0.95);
    EXPECT_NEAR(turned.share, start.share, 0.03) << "the paths drew different turns";
    if (turned.share < 0.95) {
        e2e::savePng(turned.hardware, e2e::artifactDir() + "/corvane_study_turned_want.png");
        e2e::savePng(turned.software, e2e::artifactDir() + "/corvane_study_turned_got.png");
    }

    c.keys({"Home"});
    const Picture home = c.frameWithBackground(kHardwareBackground);
    const e2e::Comparison back = e2e::comparePictures(home, start.hardware, 0, "corvane_study_home");
    EXPECT_TRUE(back.ok) << back.message;

    // The wheel with the perspective camera: down moves the box away, so
    // it looks smaller; up brings it back.
    c.keys({"p"});
    const long near = drawnPixels(c.frameWithBackground(kHardwareBackground), kHardwareBackground);
    c.app.click(c.id, 256, 256, 5, "", 3);
    const long far = drawnPixels(c.frameWithBackground(kHardwareBackground), kHardwareBackground);
    EXPECT_LT(far, near * 0.9) << "the wheel did not move it away";
    c.app.click(c.id, 256, 256, 4, "", 3);
    EXPECT_EQ(drawnPixels(c.frameWithBackground(kHardwareBackground), kHardwareBackground), near);
    expectNoFaults(c.app);
}

// One reading of a pixel line.
struct Reading {
    int x = -1, y = -1;
    Rgb hardware, software;
    double hardwareDepth = -1, softwareDepth = -1;
    bool softwareOff = false;
    std::string kind;  // the software's class against the hardware, or empty
    // The same frame drawn under the other rule set, where the software is on.
    std::string otherPath;  // "software under OpenGL's rules" or "software as designed"
    Rgb other;
    double otherDepth = -1;
    std::string otherKind;
};

// " [class]" at the start of text: the class, and text moved past it.
std::string takeClass(std::string& text) {
    if (text.rfind(" [", 0) != 0) return "";
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return "";
    const std::string kind = text.substr(2, close - 2);
    text = text.substr(close + 1);
    return kind;
}

// The last line about a pixel's values on standard output, read back.
bool lastReading(const std::string& out, Reading& r) {
    std::size_t at = out.size();
    for (;;) {
        at = out.rfind("Pixel (", at == 0 ? 0 : at - 1);
        if (at == std::string::npos) return false;
        if (out.find("): hardware rgb(", at) < out.find('\n', at)) break;  // not a border line
        if (at == 0) return false;
    }
    const std::string line = out.substr(at, out.find('\n', at) - at);
    r = Reading{};
    int n = 0;
    if (std::sscanf(line.c_str(), "Pixel (%d, %d): hardware rgb(%d, %d, %d) depth %lf, software%n", &r.x, &r.y,
                    &r.hardware.r, &r.hardware.g, &r.hardware.b, &r.hardwareDepth, &n) != 6 ||
        n == 0)
        return false;
    const std::string rest = line.substr(static_cast<std::size_t>(n));
    if (rest == ": off") {
        r.softwareOff = true;
        return true;
    }
    int m = 0;
    if (std::sscanf(rest.c_str(), " rgb(%d, %d, %d) depth %lf%n", &r.software.r, &r.software.g, &r.software.b,
                    &r.softwareDepth, &m) != 4)
        return false;
    std::string tail = rest.substr(static_cast<std::size_t>(m));
    r.kind = takeClass(tail);
    if (tail.empty()) return true;
    for (const char* path : {"software under OpenGL's rules", "software as designed"}) {
        const std::string head = std::string(", ") + path;
        if (tail.rfind(head, 0) != 0) continue;
        tail = tail.substr(head.size());
        if (std::sscanf(tail.c_str(), " rgb(%d, %d, %d) depth %lf%n", &r.other.r, &r.other.g, &r.other.b,
                        &r.otherDepth, &m) != 4)
            return false;
        tail = tail.substr(static_cast<std::size_t>(m));
        r.otherPath = path;
        r.otherKind = takeClass(tail);
        return tail.empty();
    }
    return false;
}

// In a mixed frame (the lit box handed to the hardware for its light, the
// background rasterized in software), the colours a right click reports are
// the pixels of the hardware's picture and of the software's; the depths are
// the box's on both and far on the background. '?' asks for the pixel under
// the pointer; the comparison view names the class; with software rendering
// off the line says so; the border gets its own line.
TEST(CorvaneStudy, PixelQueryReportsThePixelsOfBothPictures) {
    Folder folder;
    Corvane c(folder.path.string(), {folder.write("box.obj", boxObj())});
    ASSERT_FALSE(c.id.empty()) << c.app.err();
    c.keys({"l", "2", "3", "4"});
    const BothPaths pictures = bothPaths(c);
    c.keys({"space"});
    c.frameWithBackground(kSoftwareBackground);

    const struct {
        int x, y;  // window pixel, from the top left
        bool onBox;
    } places[] = {{256, 256, true}, {180, 300, true}, {330, 240, true}, {110, 400, false}, {400, 120, false}};
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const int before = e2e::occurrences(c.app.out(), "Pixel (");
        c.app.click(c.id, p.x, p.y, 3);
        ASSERT_TRUE(c.app.waitOut("Pixel (", before + 1));
        Reading r;
        ASSERT_TRUE(lastReading(c.app.out(), r)) << c.app.out().substr(c.app.out().rfind("Pixel ("));
        EXPECT_EQ(r.x, p.x);
        EXPECT_EQ(r.y, 511 - p.y) << "GL's rows count from the bottom";
        EXPECT_EQ(r.hardware, pictures.hardware.at(p.x, p.y));
        EXPECT_EQ(r.software, pictures.software.at(p.x, p.y));
        const bool onBox = pictures.hardware.at(p.x, p.y) != kHardwareBackground;
        EXPECT_EQ(onBox, p.onBox);
        if (onBox) {
            EXPECT_LT(r.hardwareDepth, 1.0);
            EXPECT_NEAR(r.softwareDepth, r.hardwareDepth, 1e-3) << "the box is the hardware's on both";
        } else {
            EXPECT_EQ(r.hardwareDepth, 1.0);
            EXPECT_EQ(r.softwareDepth, 1.0);
        }
        // Drawn again under OpenGL's rules, the frame gives the same pixel
        // (the box is the hardware's, the background the software's), and
        // each drawing says how it stands against the hardware.
        EXPECT_EQ(r.otherPath, "software under OpenGL's rules");
        EXPECT_EQ(r.other, r.software);
        EXPECT_EQ(r.otherDepth, r.softwareDepth);
        const std::string kind = onBox ? "agree" : "background in both";
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.otherKind, kind);
    }
    // Under OpenGL's rules the other drawing is the designed rules'.
    c.keys({"g"});
    {
        const int before = e2e::occurrences(c.app.out(), "Pixel (");
        c.app.click(c.id, 256, 256, 3);
        ASSERT_TRUE(c.app.waitOut("Pixel (", before + 1));
        Reading r;
        ASSERT_TRUE(lastReading(c.app.out(), r));
        EXPECT_EQ(r.otherPath, "software as designed");
        EXPECT_EQ(r.kind, "agree");
        EXPECT_EQ(r.otherKind, "agree");
    }
    c.keys({"g"});

    // With the lighting stage on too, the box is the software's own: its
    // depth is the software rasterizer's, as near as the hardware's.
    c.keys({"1"});
    c.frameWithBackground(kSoftwareBackground);
    {
        const int before = e2e::occurrences(c.app.out(), "Pixel (");
        c.app.click(c.id, 256, 256, 3);
        ASSERT_TRUE(c.app.waitOut("Pixel (", before + 1));
        Reading r;
        ASSERT_TRUE(lastReading(c.app.out(), r));
        EXPECT_LT(r.softwareDepth, 1.0);
        EXPECT_NEAR(r.softwareDepth, r.hardwareDepth, 1e-3);
    }

    // '?' with the pointer over the box, in the comparison view.
    c.keys({"c"});
    const int before = e2e::occurrences(c.app.out(), "Pixel (");
    c.app.xdotool("mousemove --window " + c.id + " 256 256 sleep 0.1 key question");
    ASSERT_TRUE(c.app.waitOut("Pixel (", before + 1));
    Reading r;
    ASSERT_TRUE(lastReading(c.app.out(), r));
    EXPECT_EQ(r.x, 256);
    EXPECT_EQ(r.y, 255);
    EXPECT_EQ(r.hardware, pictures.hardware.at(256, 256));
    EXPECT_EQ(r.kind, "agree");

    // Software rendering off, then the border.
    c.keys({"c", "space"});
    c.app.click(c.id, 256, 256, 3);
    ASSERT_TRUE(c.app.waitOut("software: off"));
    ASSERT_TRUE(lastReading(c.app.out(), r));
    EXPECT_TRUE(r.softwareOff);
    EXPECT_EQ(r.hardware, pictures.hardware.at(256, 256));
    c.app.click(c.id, 20, 30, 3);
    EXPECT_TRUE(
        c.app.waitOut("Pixel (20, 481) is in the border outside the viewport (100, 100, 312 x 312); nothing "
                      "is drawn there.\n"));
    expectNoFaults(c.app);
}

// A PNG file as a picture, top row first.
Picture readPng(const fs::path& path) {
    Picture p;
    ImageData image;
    if (readImageFile(path.c_str(), AlphaMode::Straight, image) != ImageStatus::Ok) return p;
    p.width = image.width, p.height = image.height;
    p.rgb.assign(image.pixels, image.pixels + static_cast<std::ptrdiff_t>(image.width) * image.height * 3);
    delete[] image.pixels;
    return p;
}

// 's' writes the hardware's, the software's and the difference picture, and
// each file decodes to the window's picture on that path and in the
// comparison view; a second 's' takes the next number; a 1 x 1 window saves
// 1 x 1 pictures.
TEST(CorvaneStudy, SaveWritesThreePngsOfTheWindowsPictures) {
    Folder folder;
    Corvane c(folder.path.string(), {folder.write("box.obj", boxObj())});
    ASSERT_FALSE(c.id.empty()) << c.app.err();
    c.keys({"l", "1", "2", "3", "4"});
    c.app.drag(c.id, 200, 200, 260, 230, "", 1, 6);
    const BothPaths pictures = bothPaths(c);
    c.keys({"space", "c"});
    const Picture difference = c.frameWithBackground({17, 17, 17});  // the hardware's background at a third
    c.keys({"c"});
    c.frameWithBackground(kSoftwareBackground);

    c.keys({"s"});
    ASSERT_TRUE(c.app.waitOut("Saved "));
    const std::string base = (folder.path / "corvane-001-").string();
    EXPECT_NE(c.app.out().find("Saved " + base + "hardware.png " + base + "software.png " + base + "difference.png\n"),
              std::string::npos)
        << c.app.out().substr(c.app.out().find("Saved "));
    const std::pair<const char*, const Picture*> files[] = {
        {"hardware", &pictures.hardware}, {"software", &pictures.software}, {"difference", &difference}};
    for (const auto& [role, want] : files) {
        SCOPED_TRACE(role);
        const Picture got = readPng(base + role + ".png");
        const e2e::Comparison cmp = e2e::comparePictures(got, *want, 0, std::string("corvane_study_saved_") + role);
        EXPECT_TRUE(cmp.ok) << cmp.message;
    }

    c.keys({"s"});
    ASSERT_TRUE(c.app.waitOut("Saved ", 2));
    EXPECT_TRUE(fs::exists(folder.path / "corvane-002-difference.png"));
    EXPECT_EQ(readPng(folder.path / "corvane-001-hardware.png").rgb, pictures.hardware.rgb) << "not written over";

    c.app.resize(c.id, 1, 1);
    c.keys({"s"});
    ASSERT_TRUE(c.app.waitOut("Saved ", 3));
    for (const char* role : {"hardware", "software", "difference"}) {
        const Picture one = readPng(folder.path / (std::string("corvane-003-") + role + ".png"));
        EXPECT_EQ(one.width, 1) << role;
        EXPECT_EQ(one.height, 1) << role;
    }
    EXPECT_TRUE(c.app.running());
    expectNoFaults(c.app);
}

// Where nothing can be written (here /proc, which not even root may write
// to), 's' is one line and the program carries on.
TEST(CorvaneStudy, SaveInAReadOnlyFolderIsOneLineAndTheProgramCarriesOn) {
    Folder folder;
    const std::string mesh = (folder.path / folder.write("box.obj", boxObj())).string();
    folder.copyBuilt("bricks.ppm");
    Corvane c("/proc", {mesh, (folder.path / "bricks.ppm").string()});
    ASSERT_FALSE(c.id.empty()) << c.app.err();
    c.keys({"s"});
    ASSERT_TRUE(c.app.waitOut("Cannot save the pictures: "));
    const std::string out = c.app.out();
    const std::string line =
        out.substr(out.find("Cannot save"), out.find('\n', out.find("Cannot save")) - out.find("Cannot save") + 1);
    EXPECT_EQ(line.rfind("Cannot save the pictures: /proc/corvane-001-hardware.png: ", 0), 0u) << line;
    EXPECT_EQ(e2e::occurrences(out, "Cannot save"), 1);
    // Still there and answering.
    c.app.click(c.id, 256, 256, 3);
    EXPECT_TRUE(c.app.waitOut("Pixel (256, 255): "));
    EXPECT_TRUE(c.app.running());
    expectNoFaults(c.app);
}

}  // namespace
