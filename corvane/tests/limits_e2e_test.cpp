// corvane end to end at its limits: options refused before a display is
// needed, mesh files that are endless or not text at all, and a mesh whose box
// lies far from the origin.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_corvane.h"
#include "harness.h"
#include "image_writers.h"

namespace {

using namespace corvane_e2e;

// Runs corvane in its build folder, beside its texture, with `args` (already
// quoted for the shell) and standard error joined to standard output; returns
// them and sets the exit status.
std::string runCorvane(const std::string& prefix, const std::string& args, int* status) {
    return e2e::run("cd '" + e2e::builtPath("corvane") + "' && " + prefix + " ./corvane " + args + " 2>&1", status);
}

struct OptionCase {
    const char* name;
    std::string args;
    std::string output;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class CorvaneOptions : public testing::TestWithParam<OptionCase> {};

// Refused with one line and status 2 where there is no display at all: the
// check comes before GLUT looks for one. GLUT's own options and their values
// are skipped by the check, not taken for paths.
TEST_P(CorvaneOptions, RefusedWithOneLineAndStatusTwoWithoutADisplay) {
    const OptionCase& c = GetParam();
    int status = -1;
    const std::string out = runCorvane("env -u DISPLAY", c.args, &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_EQ(out, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorvaneOptions,
    testing::Values(
        OptionCase{"unknown_option", "--bogus", "Unknown option --bogus; " + kUsage},
        OptionCase{"unknown_option_after_a_mesh", "mesh.obj -x", "Unknown option -x; " + kUsage},
        OptionCase{"unknown_option_after_glut_options", "-display :99 -geometry 10x10 -sync --bogus",
                   "Unknown option --bogus; " + kUsage},
        OptionCase{"too_many_paths", "a.obj b.ppm c", "Too many arguments; " + kUsage},
        OptionCase{"glut_values_are_not_paths", "-geometry 10x10 a.obj b.ppm c", "Too many arguments; " + kUsage},
        OptionCase{"glut_option_without_its_value", "a.obj -display", "Option -display needs a value; " + kUsage}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// A mesh that is endless or not text is refused with one line naming it and
// the status of an unreadable mesh, within a bounded address space (the old
// reader grew its line buffer until memory ran out), and none of its bytes
// reach the terminal.
TEST(CorvaneMeshLimits, EndlessOrBinaryMeshIsOneLineAndStatusMinusOne) {
    Folder folder;
    std::vector<imagetest::Rgba> pixels(64 * 64, imagetest::Rgba{200, 10, 30});
    imagetest::saveFile((folder.path / "picture.png").string(), imagetest::writePng(imagetest::Rgb, 8, 64, pixels));
    const std::string png = (folder.path / "picture.png").string();
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/dev/zero", "not a text file"},
        {png, "not a text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int status = -1;
        // 4 GB of address space is far more than a refusal needs; the timeout
        // only keeps a hang from holding up the suite. AddressSanitizer reserves
        // terabytes of shadow memory up front, so there only the timeout holds.
        const std::string out = runCorvane(e2e::kSanitized ? "exec timeout 60" : "ulimit -v 4000000; exec timeout 60",
                                           "'" + c.path + "'", &status);
        EXPECT_EQ(status, 255) << out.substr(0, 400);
        EXPECT_EQ(out, "Cannot read mesh " + c.path + ": " + c.reason + "; exiting.\n") << out.substr(0, 400);
    }
}

// A cube of edge 2 about `centre`, with its face normals.
std::string cubeObj(double cx, double cy, double cz) {
    std::ostringstream obj;
    obj.precision(17);
    for (int i = 0; i < 8; ++i)
        obj << "v " << cx + (i & 1 ? 1 : -1) << " " << cy + (i & 2 ? 1 : -1) << " " << cz + (i & 4 ? 1 : -1) << "\n";
    obj << "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return obj.str();
}

// Scene 4 on the hardware path, then with software rendering and every stage
// on, turned so that three faces show; the depth test is on from the start for
// a mesh named on the command line.
std::vector<Picture> meshPictures(const std::string& mesh) {
    Corvane c(e2e::builtPath("corvane"), {mesh});
    EXPECT_FALSE(c.id.empty()) << c.app.out() << c.app.err();
    if (c.id.empty()) return {};
    c.keys({"F4", "l", "braceright", "braceright", "braceright", "bracketright", "bracketright"});
    std::vector<Picture> pictures{c.frameWithBackground(kHardwareBackground)};
    c.keys({"space", "1", "2", "3", "4"});
    pictures.push_back(c.frameWithBackground(kSoftwareBackground));
    expectNoFaults(c.app);
    return pictures;
}

// A mesh is centred as well as scaled: the same cube far from the origin
// (the old program drew it out of view) shows as it does about the origin,
// pixel for pixel, on both paths. Its coordinates and its box's centre are
// exact, so nothing is lost in moving it.
TEST(CorvaneMeshLimits, OffCentreMeshDrawsAsTheSameMeshAboutTheOrigin) {
    Folder folder;
    const std::vector<Picture> centred =
        meshPictures((folder.path / folder.write("centred.obj", cubeObj(0, 0, 0))).string());
    const std::vector<Picture> away =
        meshPictures((folder.path / folder.write("away.obj", cubeObj(1000, -250, 64))).string());
    ASSERT_EQ(centred.size(), 2u);
    ASSERT_EQ(away.size(), 2u);
    const char* const paths[] = {"hardware", "software"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(paths[i]);
        const Rgb background = i == 0 ? kHardwareBackground : kSoftwareBackground;
        long drawn = 0;
        for (int y = 100; y < 412; ++y)
            for (int x = 100; x < 412; ++x) drawn += centred[i].at(x, y) != background;
        EXPECT_GT(drawn, 5000) << "the cube about the origin was not drawn";
        const e2e::Comparison cmp =
            e2e::comparePictures(away[i], centred[i], 0, std::string("corvane_off_centre_mesh_") + paths[i]);
        EXPECT_TRUE(cmp.ok) << cmp.message;
    }
}

}  // namespace
