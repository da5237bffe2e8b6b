// corvane end to end: the real program in its own Xvfb, driven by keys, its
// output and its window read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_corvane.h"
#include "harness.h"
#include "image_file.h"

namespace {

using namespace corvane_e2e;
namespace fs = std::filesystem;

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
    expectNoFaults(c.app);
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
    expectNoFaults(c.app);
}

// A mesh that cannot be opened, the default one or one named on the command
// line with or without a texture, ends the program with one line.
TEST(CorvaneE2E, MissingMeshEndsTheProgramWithStatusMinusOne) {
    Folder folder;
    folder.copyBuilt("bricks.ppm");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "Cannot open file: sphere.obj exiting.\n"},
        {{"no/such/mesh.obj"}, "Cannot open file: no/such/mesh.obj exiting.\n"},
        {{"no/such/mesh.obj", "bricks.ppm"}, "Cannot open file: no/such/mesh.obj exiting.\n"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.args.empty() ? "no arguments" : t.args.back());
        e2e::App app(e2e::builtPath("corvane/corvane"), t.args, folder.path.string());
        EXPECT_EQ(app.wait(), 255);
        EXPECT_EQ(app.err(), t.err);
    }
}

TEST(CorvaneE2E, MissingTextureIsReportedAndTheProgramCarriesOn) {
    Folder folder;
    folder.copyBuilt("sphere.obj");
    Corvane c(folder.path.string());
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
    expectNoFaults(c.app);
}

// A texture file that never ends (here /dev/zero) is refused at once by its
// first bytes, which are no image format's, and the program goes on as
// without a texture.
TEST(CorvaneE2E, EndlessTextureFileIsRefusedAndTheProgramCarriesOn) {
    Folder folder;
    folder.copyBuilt("sphere.obj");
    fs::create_symlink("/dev/zero", folder.path / "bricks.ppm");
    Corvane c(folder.path.string());
    ASSERT_FALSE(c.id.empty()) << "no window: the texture is still being read";
    EXPECT_TRUE(c.app.waitOut(unknownImageFormatMessage("bricks.ppm") + "\n"));
    // Scene 1: the quad over the background.
    const Picture scene = c.frameWithBackground(kHardwareBackground);
    EXPECT_NE(scene.at(200, 300), kHardwareBackground) << "quad interior";
    EXPECT_TRUE(c.app.running());
    expectNoFaults(c.app);
}

class CorvaneSoftwareMatchesHardware : public testing::TestWithParam<MatchCase> {};

TEST_P(CorvaneSoftwareMatchesHardware, WithEveryStageOff) {
    Corvane c;
    ASSERT_FALSE(c.id.empty());
    expectSoftwareMatchesHardware(c, GetParam(), {"F1", "F2", "F3", "F4"}, "corvane_match_");
}

const MatchCase kMatchCases[] = {
    {"plain", {}},
    {"lit", {"l"}},
    {"textured", {"t"}},
    {"lit_textured_filtered", {"l", "t", "b", "m"}},
    {"perspective_turned", {"p", "braceright", "braceright", "bracketleft", "d"}},
    {"wireframe_culled", {"w", "B"}},
};

INSTANTIATE_TEST_SUITE_P(Settings, CorvaneSoftwareMatchesHardware, testing::ValuesIn(kMatchCases), matchCaseName);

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
    expectNoFaults(c.app);
}

}  // namespace
