// corvane end to end with the 100,000-face sphere named on the command line:
// drawn by every software stage, the picture agrees with the hardware's as
// closely as our own small sphere's does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_corvane.h"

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
    // A frame of 100,000 faces is slow to come under load: longer waits.
    const FrameWaits slow{300, 30, 60};
    Program program({"sphere_100k.obj"}, 60);
    ASSERT_TRUE(program.ok()) << program.app().out() << program.app().err();
    program.key("F4");
    for (const char* k : c.keys) program.key(k);
    const Picture hardware = program.frame(kHardwareBackground, slow);
    ASSERT_EQ(hardware.at(kProbeX, kProbeY), kHardwareBackground);
    program.key("space");
    const Picture software = program.frame(kSoftwareBackground, slow);
    ASSERT_EQ(software.at(kProbeX, kProbeY), kSoftwareBackground) << "software rendering did not come on";

    const Agreement a = compare(hardware, software);
    std::printf("%s: %ld of %ld drawn pixels agree (%.1f %%)\n", c.name, a.agreed, a.drawn, 100 * a.share());
    ASSERT_GT(a.drawn, 10000) << "the sphere was not drawn";
    corvane_e2e::expectAgreementFloor(a, hardware, software, c.floor, std::string("corvane_big_mesh_") + c.name);
    EXPECT_EQ(program.app().err().find("OpenGL ERROR"), std::string::npos) << program.app().err();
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
