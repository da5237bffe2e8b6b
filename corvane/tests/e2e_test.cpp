// corvane end to end: the real program in its own Xvfb, driven by keys, its
// output and its window read back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::Picture;
using e2e::Rgb;

const std::string kStatusOffAll = "Software rendering:off - L(1):off C(2):off T(3):off R(4):off\n";
const Rgb kHardwareBackground{51, 51, 51};
const Rgb kSoftwareBackground{51, 51, 102};
// Inside the viewport's top-right corner, where no scene draws at the start
// position; shows which background (hardware or software) is on screen.
const int kProbeX = 405, kProbeY = 106;

// A folder of its own holding copies of the chosen data files.
struct DataDir {
    fs::path path;
    explicit DataDir(std::initializer_list<const char*> files) {
        char name[] = "/tmp/corvane-e2e-XXXXXX";
        path = mkdtemp(name);
        for (const char* f : files) fs::copy_file(e2e::builtPath(std::string("corvane/") + f), path / f);
    }
    ~DataDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

class Corvane {
public:
    explicit Corvane(const std::string& dir = e2e::builtPath("corvane"))
        : app(e2e::builtPath("corvane/corvane"), {}, dir) {
        id = app.window("Sorvex", 0, 0);
    }

    void keys(std::initializer_list<const char*> keysyms) {
        for (const char* k : keysyms) app.key(id, k);
    }
    // The window after the redisplays that earlier keys asked for.
    Picture frame() {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return app.captureStable(id);
    }
    Picture frameWithBackground(Rgb background) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        app.captureUntil(id, [&](const Picture& p) { return p.at(kProbeX, kProbeY) == background; });
        return app.captureStable(id);
    }

    int countLines(const std::string& prefix) const {
        std::istringstream lines(app.out());
        int n = 0;
        for (std::string line; std::getline(lines, line);) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    // Presses a key in scene 4 and returns the count printed by the frame it caused.
    int keyAndCount(const char* keysym) {
        const int before = countLines("numRasterized = ");
        app.key(id, keysym);
        EXPECT_TRUE(app.waitOut("numRasterized = ", before + 1)) << "no frame after key " << keysym;
        // Let any further frame land, then read the last one printed.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return lastCount();
    }
    int lastCount() const {
        const std::string out = app.out();
        const std::string tag = "numRasterized = ";
        size_t at = out.rfind(tag);
        return at == std::string::npos ? -1 : std::stoi(out.substr(at + tag.size()));
    }

    e2e::App app;
    std::string id;
};

void expectNoGLErrors(const Corvane& c) { EXPECT_EQ(c.app.err().find("OpenGL ERROR"), std::string::npos) << c.app.err(); }

// Triangles the generated sphere is cut into: a face of n corners gives n - 2.
int sphereTriangles() {
    std::ifstream in(e2e::builtPath("corvane/sphere.obj"));
    int triangles = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("f ", 0) != 0) continue;
        std::istringstream tokens(line.substr(2));
        int corners = 0;
        for (std::string t; tokens >> t;) ++corners;
        triangles += corners - 2;
    }
    return triangles;
}

TEST(CorvaneE2E, StatusLinesOnlyAfterTheFiveSwitchKeys) {
    Corvane c;
    ASSERT_FALSE(c.id.empty()) << "no window titled Sorvex";
    c.frame();
    EXPECT_EQ(c.app.out(), "") << "nothing is printed at start";

    const char* lines[] = {
        "Software rendering:on  - L(1):off C(2):off T(3):off R(4):off\n",
        "Software rendering:on  - L(1):on  C(2):off T(3):off R(4):off\n",
        "Software rendering:on  - L(1):on  C(2):on  T(3):off R(4):off\n",
        "Software rendering:on  - L(1):on  C(2):on  T(3):on  R(4):off\n",
        "Software rendering:on  - L(1):on  C(2):on  T(3):on  R(4):on \n",
        "Software rendering:off - L(1):on  C(2):on  T(3):on  R(4):on \n",
        "Software rendering:off - L(1):off C(2):on  T(3):on  R(4):on \n",
    };
    const char* keys[] = {"space", "1", "2", "3", "4", "space", "1"};
    std::string expected;
    for (int i = 0; i < 7; ++i) {
        c.keys({keys[i]});
        expected += lines[i];
        ASSERT_TRUE(c.app.waitOut(lines[i])) << "after key " << keys[i] << " got:\n" << c.app.out();
        EXPECT_EQ(c.app.out(), expected);
    }
    // Every other key and every special key prints nothing (scene 4 would print
    // its count, so it is left out here).
    c.keys({"B", "b", "d", "i", "l", "m", "n", "p", "t", "w", "bracketleft", "bracketright", "braceleft",
            "braceright", "x", "F2", "F3", "F1", "Left", "Right", "Up", "Down", "Page_Up", "Page_Down"});
    c.frame();
    EXPECT_EQ(c.app.out(), expected);
    expectNoGLErrors(c);
}

TEST(CorvaneE2E, SceneFourPrintsTheRasterizedCountEveryFrame) {
    Corvane c;
    ASSERT_FALSE(c.id.empty());
    EXPECT_EQ(c.keyAndCount("F4"), 0) << "hardware path";
    EXPECT_EQ(c.keyAndCount("space"), 0) << "software, every stage off";
    EXPECT_EQ(c.keyAndCount("2"), 0);
    EXPECT_EQ(c.keyAndCount("3"), 0) << "clipping and triangulation on, rasterization off";
    const int all = sphereTriangles();
    EXPECT_EQ(c.keyAndCount("4"), all) << "every triangle of the sphere is rasterized";
    EXPECT_EQ(c.keyAndCount("x"), all) << "an unbound key still redraws";
    const int culled = c.keyAndCount("B");
    EXPECT_GT(culled, 0);
    EXPECT_LT(culled, all) << "back faces are culled";
    EXPECT_EQ(c.keyAndCount("space"), 0) << "software rendering off";
    EXPECT_EQ(c.keyAndCount("space"), culled);
    EXPECT_EQ(c.keyAndCount("4"), 0) << "rasterization stage off";

    // Each frame prints exactly one count: no other line appears.
    std::istringstream out(c.app.out());
    for (std::string line; std::getline(out, line);)
        EXPECT_TRUE(line.rfind("numRasterized = ", 0) == 0 || line.rfind("Software rendering:", 0) == 0) << line;
    // Leaving scene 4 stops the counts.
    c.keys({"F1"});
    c.frame();
    const int counts = c.countLines("numRasterized = ");
    c.keys({"l", "t"});
    c.frame();
    EXPECT_EQ(c.countLines("numRasterized = "), counts);
    expectNoGLErrors(c);
}

TEST(CorvaneE2E, MissingMeshEndsTheProgramWithStatusMinusOne) {
    DataDir dir({"bricks.ppm"});
    e2e::App app(e2e::builtPath("corvane/corvane"), {}, dir.path.string());
    EXPECT_EQ(app.wait(), 255);
    EXPECT_EQ(app.err(), "Cannot open file: sphere.obj exiting.\n");
}

TEST(CorvaneE2E, MissingTextureIsReportedAndTheProgramCarriesOn) {
    DataDir dir({"sphere.obj"});
    Corvane c(dir.path.string());
    ASSERT_FALSE(c.id.empty());
    EXPECT_TRUE(c.app.waitOut("Unable to open bricks.ppm!\n"));
    // Texturing with no texture image draws the quad with its vertex colours,
    // in hardware and in software.
    c.keys({"t"});
    Picture hardware = c.frameWithBackground(kHardwareBackground);
    c.keys({"space", "2", "3", "4"});
    Picture software = c.frameWithBackground(kSoftwareBackground);
    EXPECT_TRUE(c.app.running());
    // Both interpolate the vertex colours; they may round differently.
    const Rgb hw = hardware.at(200, 300), sw = software.at(200, 300);
    EXPECT_NEAR(sw.r, hw.r, 3) << "quad interior";
    EXPECT_NEAR(sw.g, hw.g, 3);
    EXPECT_NEAR(sw.b, hw.b, 3);
    EXPECT_NE(hw, kHardwareBackground);
    expectNoGLErrors(c);
}

// A texture file that never ends (here /dev/zero) is refused at once by its
// first bytes, which are no image format's, and the program goes on as
// without a texture.
TEST(CorvaneE2E, EndlessTextureFileIsRefusedAndTheProgramCarriesOn) {
    DataDir dir({"sphere.obj"});
    fs::create_symlink("/dev/zero", dir.path / "bricks.ppm");
    Corvane c(dir.path.string());
    ASSERT_FALSE(c.id.empty()) << "no window: the texture is still being read";
    EXPECT_TRUE(c.app.waitOut(
        "Unknown image format in bricks.ppm: only binary PPM (P6), PNG and JPEG are read.\n"));
    // Scene 1: the quad over the background.
    const Picture scene = c.frameWithBackground(kHardwareBackground);
    EXPECT_NE(scene.at(200, 300), kHardwareBackground) << "quad interior";
    EXPECT_TRUE(c.app.running());
    expectNoGLErrors(c);
}

// What a person compares: the software path with every stage off must give
// the hardware picture, but for the tint of the background.
struct MatchCase {
    const char* name;
    std::vector<const char*> keys;  // set-up, pressed on the hardware path
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class CorvaneSoftwareMatchesHardware : public testing::TestWithParam<MatchCase> {};

TEST_P(CorvaneSoftwareMatchesHardware, WithEveryStageOff) {
    Corvane c;
    ASSERT_FALSE(c.id.empty());
    for (const char* k : GetParam().keys) c.keys({k});
    const std::string scenes[] = {"F1", "F2", "F3", "F4"};
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        c.keys({scene.c_str()});
        Picture hardware = c.frameWithBackground(kHardwareBackground);
        c.keys({"space"});
        Picture software = c.frameWithBackground(kSoftwareBackground);
        c.keys({"space"});
        ASSERT_EQ(software.width, hardware.width);
        ASSERT_EQ(software.at(kProbeX, kProbeY), kSoftwareBackground) << "software rendering did not come on";
        ASSERT_EQ(hardware.at(kProbeX, kProbeY), kHardwareBackground);
        // The software background is bluish; everything else must agree.
        for (int y = 0; y < software.height; ++y)
            for (int x = 0; x < software.width; ++x)
                if (software.at(x, y) == kSoftwareBackground) software.set(x, y, kHardwareBackground);
        // The hand-off gives the hardware the same vertices it would have
        // transformed itself; allow only a rounding step per channel.
        e2e::Comparison cmp = e2e::comparePictures(
            software, hardware, 2, std::string("corvane_match_") + GetParam().name + "_" + scene.substr(1));
        EXPECT_EQ(cmp.mismatched, 0) << cmp.message;
    }
    expectNoGLErrors(c);
}

const MatchCase kMatchCases[] = {
    {"plain", {}},
    {"lit", {"l"}},
    {"textured", {"t"}},
    {"lit_textured_filtered", {"l", "t", "b", "m"}},
    {"perspective_turned", {"p", "braceright", "braceright", "bracketleft", "d"}},
    {"wireframe_culled", {"w", "B"}},
};

INSTANTIATE_TEST_SUITE_P(Settings, CorvaneSoftwareMatchesHardware, testing::ValuesIn(kMatchCases),
                         [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A window under 200 pixels leaves no room inside the 100-pixel border. The
// viewport must shrink to nothing rather than go negative: no frame may report
// a GL error, on the hardware path, through the hand-off or in the rasterizer,
// and the normal picture comes back with the normal size.
TEST(CorvaneE2E, WindowsUnder200PixelsDrawWithoutGLErrors) {
    Corvane c;
    ASSERT_FALSE(c.id.empty());
    const Picture normal = c.frameWithBackground(kHardwareBackground);
    // Scene 4 prints a count every frame, so each key's frame can be waited for.
    c.keys({"F4", "l"});
    const struct { int width, height; } sizes[] = {{150, 120}, {1, 1}, {512, 150}, {199, 512}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        c.app.resize(c.id, size.width, size.height);
        // Hardware; software with every stage off (the hand-off); with stage R;
        // with L, C, T and R; hardware again; then every stage off as before.
        for (const char* k : {"x", "space", "4", "1", "2", "3", "space", "1", "2", "3", "4"}) c.keyAndCount(k);
        ASSERT_TRUE(c.app.running()) << c.app.err();
        EXPECT_EQ(e2e::faultLines(c.app.err()), "");
    }
    c.app.resize(c.id, 512, 512);
    c.keys({"l", "F1"});
    const Picture after = c.frameWithBackground(kHardwareBackground);
    const e2e::Comparison cmp = e2e::comparePictures(after, normal, 0, "corvane_after_small_windows");
    EXPECT_TRUE(cmp.ok) << cmp.message;
    expectNoGLErrors(c);
}

}  // namespace
