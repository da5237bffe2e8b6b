// corvane end to end with content of the user's own: a mesh and a texture
// named on the command line, in a folder that holds neither sphere.obj nor
// bricks.ppm, so nothing can come from the defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_corvane.h"
#include "harness.h"
#include "image_file.h"
#include "image_writers.h"

namespace {

using namespace corvane_e2e;
using imagetest::Rgba;

// A torus of n x m quads about the z axis: a shape of our own, unlike the
// sphere in every count. Its quads become 2 n m triangles.
constexpr int kRing = 24, kTube = 12;
std::string torusObj() {
    std::ostringstream obj;
    obj << "# torus made by corvane's tests\n";
    for (int i = 0; i < kRing; ++i)
        for (int j = 0; j < kTube; ++j) {
            const double u = 2 * M_PI * i / kRing, v = 2 * M_PI * j / kTube;
            obj << "v " << (1 + 0.4 * std::cos(v)) * std::cos(u) << " " << (1 + 0.4 * std::cos(v)) * std::sin(u) << " "
                << 0.4 * std::sin(v) << "\n";
        }
    for (int i = 0; i < kRing; ++i)
        for (int j = 0; j < kTube; ++j) {
            const int a = i * kTube + j + 1, b = (i + 1) % kRing * kTube + j + 1;
            const int c = (i + 1) % kRing * kTube + (j + 1) % kTube + 1, d = i * kTube + (j + 1) % kTube + 1;
            obj << "f " << a << " " << b << " " << c << " " << d << "\n";
        }
    return obj.str();
}

// The four quarters of the texture, top row first: the quad shows the
// texture's first row along its top edge.
struct Quarter {
    const char* where;
    int x, y;  // window pixel at the quarter's centre on the quad at its start position
};
const Quarter kQuarters[] = {
    {"top left", 170, 263}, {"top right", 248, 263}, {"bottom left", 170, 341}, {"bottom right", 248, 341}};

std::vector<Rgba> quarters(int width, int height, const Rgba (&colours)[4]) {
    std::vector<Rgba> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    return pixels;
}

struct TextureCase {
    const char* name;
    std::string file;
    imagetest::Bytes bytes;
    Rgb shown[4];   // what each quarter must show: alpha composed over black
    int tolerance;  // JPEG loss; exact otherwise, but for GL's rounding
};

void PrintTo(const TextureCase& c, std::ostream* os) { *os << c.name; }

std::vector<TextureCase> textureCases() {
    const Rgba png[4] = {{250, 0, 0}, {0, 255, 0, 128}, {0, 0, 255}, {255, 255, 0, 51}};
    const Rgba plain[4] = {{250, 10, 10}, {10, 240, 10}, {10, 10, 240}, {240, 240, 10}};
    return {
        {"png_with_alpha_60x40",
         "texture.png",
         imagetest::writePng(imagetest::RgbAlpha, 8, 60, quarters(60, 40, png)),
         {{250, 0, 0}, {0, 128, 0}, {0, 0, 255}, {51, 51, 0}},
         2},
        {"progressive_jpeg_37x23",
         "texture.jpg",
         imagetest::writeJpeg(quarters(37, 23, plain), 37, false, true, 98),
         {{250, 10, 10}, {10, 240, 10}, {10, 10, 240}, {240, 240, 10}},
         12},
        {"ppm_45x27",
         "texture.ppm",
         imagetest::writePpm(quarters(45, 27, plain), 45),
         {{250, 10, 10}, {10, 240, 10}, {10, 10, 240}, {240, 240, 10}},
         2},
        // Beyond 4096 on a side: drawn from a halved copy, the same picture.
        {"ppm_4098x4_reduced",
         "texture.ppm",
         imagetest::writePpm(quarters(4098, 4, plain), 4098),
         {{250, 10, 10}, {10, 240, 10}, {10, 10, 240}, {240, 240, 10}},
         2},
    };
}

std::string mismatches(const Picture& p, const Rgb (&shown)[4], int tolerance) {
    std::string report;
    for (int q = 0; q < 4; ++q) {
        const Rgb got = p.at(kQuarters[q].x, kQuarters[q].y), want = shown[q];
        if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
            std::abs(got.b - want.b) > tolerance)
            report += std::string(kQuarters[q].where) + ": got (" + std::to_string(got.r) + ", " +
                      std::to_string(got.g) + ", " + std::to_string(got.b) + "), want (" + std::to_string(want.r) +
                      ", " + std::to_string(want.g) + ", " + std::to_string(want.b) + ")\n";
    }
    return report;
}

class CorvaneOwnTexture : public testing::TestWithParam<TextureCase> {};

// The mesh and texture named on the command line are the ones drawn: the
// texture's quarters on the quad in hardware and in the software rasterizer,
// every triangle of the mesh through the software pipeline.
TEST_P(CorvaneOwnTexture, AndMeshAreDrawnByBothPaths) {
    const TextureCase& t = GetParam();
    Folder folder;
    Corvane c(folder.path.string(), {folder.write("torus.obj", torusObj()), folder.write(t.file, t.bytes)});
    ASSERT_FALSE(c.id.empty()) << c.app.out() << c.app.err();

    // A mesh named on the command line starts in scene 4 with the objects at
    // the centre: the quad is scene 1, moved to where the demonstration starts
    // it, where the quarters are.
    c.keys({"F1", "t", "Left", "Left", "Left", "Down", "Down", "Down"});
    const Picture hardware = c.frameWithBackground(kHardwareBackground);
    c.keys({"space", "2", "3", "4"});
    const Picture software = c.frameWithBackground(kSoftwareBackground);
    for (const auto& [name, picture] : {std::pair{"hardware", &hardware}, std::pair{"software", &software}}) {
        const std::string report = mismatches(*picture, t.shown, t.tolerance);
        EXPECT_EQ(report, "") << name;
        if (!report.empty())
            e2e::savePng(*picture, e2e::artifactDir() + "/corvane_content_" + t.name + "_" + name + "_got.png");
    }

    // Back at the centre (Home) and fitted to the view, so that no triangle is cut.
    c.keys({"Home", "F4"});
    ASSERT_TRUE(c.app.waitOut("numRasterized = " + std::to_string(2 * kRing * kTube)))
        << "every triangle of the torus is rasterized; last count " << c.lastCount();
    EXPECT_EQ(c.app.out().find("Unable to open"), std::string::npos) << c.app.out();
    expectNoFaults(c.app);
}

INSTANTIATE_TEST_SUITE_P(Formats, CorvaneOwnTexture, testing::ValuesIn(textureCases()),
                         [](const testing::TestParamInfo<TextureCase>& info) { return std::string(info.param.name); });

// A texture longer than 4096 on a side is halved until it fits, which one
// line says, so that the software's float copy of it stays bounded.
TEST(CorvaneOwnContent, LargeTextureIsReducedWithOneLine) {
    Folder folder;
    const Rgba plain[4] = {{250, 10, 10}, {10, 240, 10}, {10, 10, 240}, {240, 240, 10}};
    const struct {
        int width, height;
        std::string line;  // empty: nothing is said
    } cases[] = {
        {4096, 2, ""},
        {4097, 2, "Texture texture.ppm is 4097 x 2, more than 4096 on a side; drawn from a 2049 x 2 copy.\n"},
        {2, 9000, "Texture texture.ppm is 2 x 9000, more than 4096 on a side; drawn from a 2 x 2250 copy.\n"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.width);
        const std::string texture =
            folder.write("texture.ppm", imagetest::writePpm(quarters(t.width, t.height, plain), t.width));
        Corvane c(folder.path.string(), {folder.write("torus.obj", torusObj()), texture});
        ASSERT_FALSE(c.id.empty()) << c.app.err();
        c.keys({"F4"});
        ASSERT_TRUE(c.app.waitOut("numRasterized = "));
        const std::string out = c.app.out();
        EXPECT_EQ(out.substr(0, out.find("numRasterized = ")), t.line);
        expectNoFaults(c.app);
    }
}

// As for our own sphere and bricks: with every stage off, the software path
// gives the hardware picture but for the tint of the background.
class CorvaneOwnContentMatchesHardware : public testing::TestWithParam<MatchCase> {};

TEST_P(CorvaneOwnContentMatchesHardware, WithEveryStageOff) {
    Folder folder;
    const Rgba colours[4] = {{250, 0, 0}, {0, 255, 0, 128}, {0, 0, 255}, {255, 255, 0, 51}};
    Corvane c(folder.path.string(),
              {folder.write("torus.obj", torusObj()),
               folder.write("texture.png", imagetest::writePng(imagetest::RgbAlpha, 8, 60, quarters(60, 40, colours)))});
    ASSERT_FALSE(c.id.empty());
    expectSoftwareMatchesHardware(c, GetParam(), {"F1", "F4"}, "corvane_content_match_");
}

INSTANTIATE_TEST_SUITE_P(Settings, CorvaneOwnContentMatchesHardware,
                         testing::Values(MatchCase{"plain", {}}, MatchCase{"lit", {"l"}}, MatchCase{"textured", {"t"}},
                                         MatchCase{"lit_textured_filtered", {"l", "t", "b", "m"}}),
                         matchCaseName);

// A texture that cannot be read is one line on standard output; the program
// goes on and draws the quad with its vertex colours.
TEST(CorvaneOwnContent, UnreadableTextureIsOneLineAndTheProgramCarriesOn) {
    Folder folder;
    const std::string mesh = folder.write("torus.obj", torusObj());
    imagetest::Bytes cut = imagetest::writePng(imagetest::Rgb, 8, 2, {{1, 2, 3}, {4, 5, 6}});
    cut.resize(cut.size() - 20);
    const struct {
        std::string file;
        std::string line;
    } cases[] = {
        {"missing.png", "Unable to open missing.png!\n"},
        {folder.write("notes.txt", std::string("just words\n")),
         unknownImageFormatMessage("notes.txt") + "\n"},
        {folder.write("ascii.ppm", std::string("P3\n1 1\n255\n1 2 3\n")),
         unknownImageFormatMessage("ascii.ppm") + "\n"},
        {folder.write("cut.png", cut), "Bad PNG file cut.png: end of stream.\n"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.file);
        Corvane c(folder.path.string(), {mesh, t.file});
        ASSERT_FALSE(c.id.empty()) << c.app.err();
        EXPECT_TRUE(c.app.waitOut(t.line)) << c.app.out();
        c.keys({"F1", "t"});  // the quad, after the mesh's own start in scene 4
        const Picture hardware = c.frameWithBackground(kHardwareBackground);
        const Rgb quad = hardware.at(200, 300);
        EXPECT_NE(quad, kHardwareBackground);
        EXPECT_NE(quad, (Rgb{0, 0, 0})) << "no texture: the vertex colours show";
        // One line, once, beside scene 4's count lines of the first frames.
        std::istringstream lines(c.app.out());
        std::string others;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("numRasterized = ", 0) != 0) others += line + "\n";
        EXPECT_EQ(others, t.line) << "one line, once";
        EXPECT_TRUE(c.app.running());
        expectNoFaults(c.app);
    }
}

// GLUT takes its own options out of the command line before corvane reads
// its paths.
TEST(CorvaneOwnContent, GlutOptionsStillWork) {
    Folder folder;
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    Corvane c(folder.path.string(), {"-display", display, folder.write("torus.obj", torusObj()), "-sync",
                       folder.write("texture.ppm", imagetest::writePpm({{1, 2, 3}}, 1))});
    ASSERT_FALSE(c.id.empty()) << c.app.err();
    c.keys({"F4"});
    EXPECT_TRUE(c.app.waitOut("numRasterized = 0"));
    EXPECT_EQ(c.app.err(), "");
}

// What is neither GLUT's nor a path is refused before a window opens.
TEST(CorvaneOwnContent, UnknownOptionsAndExtraArgumentsAreRefused) {
    Folder folder;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--wireframe"}, "Unknown option --wireframe; " + kUsage},
        {{"mesh.obj", "-x"}, "Unknown option -x; " + kUsage},
        {{"a.obj", "b.png", "c.png"}, "Too many arguments; " + kUsage},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.err);
        e2e::App app(e2e::builtPath("corvane/corvane"), t.args, folder.path.string());
        EXPECT_EQ(app.wait(), 2);
        EXPECT_EQ(app.err(), t.err);
        EXPECT_EQ(app.out(), "");
    }
}

}  // namespace
