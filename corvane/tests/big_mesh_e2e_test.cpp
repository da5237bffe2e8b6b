// corvane end to end with the 100,000-face sphere named on the command line:
// drawn by every software stage, the picture agrees with the hardware's as
// closely as our own small sphere's does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gallery_corvane.h"

namespace {

using namespace corvane_pictures;

struct BigMeshCase {
    const char* name;
    std::vector<const char*> keys;  // options and stage switches, pressed on the hardware path
    double floor;                   // least share of drawn pixels that must agree
};

void PrintTo(const BigMeshCase& c, std::ostream* os) { *os << c.name; }

class CorvaneBigMesh : public testing::TestWithParam<BigMeshCase> {};

TEST_P(CorvaneBigMesh, AllStagesAgreeWithTheHardware) {
    const BigMeshCase& c = GetParam();
    e2e::App app(e2e::builtPath("corvane/corvane"), {"sphere_100k.obj"}, e2e::builtPath("corvane"));
    const std::string id = app.window("Sorvex", 0, 0, 60);
    ASSERT_FALSE(id.empty()) << app.out() << app.err();
    auto frame = [&](Rgb background) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        app.captureUntil(
            id, [&](const Picture& p) { return p.at(kProbeX, kProbeY) == background; }, 30);
        return app.captureStable(id, 60);
    };
    app.key(id, "F4");
    for (const char* k : c.keys) app.key(id, k);
    const Picture hardware = frame(kHardwareBackground);
    ASSERT_EQ(hardware.at(kProbeX, kProbeY), kHardwareBackground);
    app.key(id, "space");
    const Picture software = frame(kSoftwareBackground);
    ASSERT_EQ(software.at(kProbeX, kProbeY), kSoftwareBackground) << "software rendering did not come on";

    const Agreement a = compare(hardware, software);
    std::printf("%s: %ld of %ld drawn pixels agree (%.1f %%)\n", c.name, a.agreed, a.drawn, 100 * a.share());
    ASSERT_GT(a.drawn, 10000) << "the sphere was not drawn";
    if (a.share() < c.floor) {
        const std::string base = e2e::artifactDir() + "/corvane_big_mesh_" + c.name;
        e2e::savePng(hardware, base + "_want.png");
        e2e::savePng(software, base + "_got.png");
        e2e::savePng(a.diff, base + "_diff.png");
    }
    EXPECT_GE(a.share(), c.floor) << "pictures in " << e2e::artifactDir() << "/corvane_big_mesh_" << c.name
                                  << "_{got,want,diff}.png";
    EXPECT_EQ(app.err().find("OpenGL ERROR"), std::string::npos) << app.err();
}

// Every face is a few pixels across: the kept differences at triangle edges
// weigh more than on the small sphere, hence the floors.
const BigMeshCase kCases[] = {
    {"plain_all_stages", {"1", "2", "3", "4"}, 0.95},
    {"lit_textured_depth_all_stages", {"l", "t", "d", "1", "2", "3", "4"}, 0.93},
};

INSTANTIATE_TEST_SUITE_P(Settings, CorvaneBigMesh, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BigMeshCase>& info) { return std::string(info.param.name); });

}  // namespace
