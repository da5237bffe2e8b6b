// corvane end to end: the stage combinations whose software picture must
// agree with the pure hardware picture. Each case sets up a scene and the
// stages on the hardware path, captures the hardware picture, switches
// software rendering on and captures again; only the background's tint may
// differ. The floors sit a little under the measured shares: what is left
// are the kept differences of the rasterizer (whole-pixel sampling, the edge
// tolerance, linear colour across a turned face) and of the specular model.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_corvane.h"

namespace {

using namespace corvane_pictures;

struct PictureCase {
    const char* name;
    std::vector<const char*> keys;  // scene, options and stage switches, pressed on the hardware path
    double floor;                   // least share of drawn pixels that must agree
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class CorvanePictures : public testing::TestWithParam<PictureCase> {};

TEST_P(CorvanePictures, SoftwareAgreesWithTheHardware) {
    const PictureCase& c = GetParam();
    Program program;
    ASSERT_TRUE(program.ok()) << "no window titled Sorvex";
    for (const char* k : c.keys) program.key(k);
    const Picture hardware = program.frame(kHardwareBackground);
    ASSERT_EQ(hardware.at(kProbeX, kProbeY), kHardwareBackground);
    program.key("space");
    const Picture software = program.frame(kSoftwareBackground);
    ASSERT_EQ(software.width, hardware.width);

    const Agreement a = compare(hardware, software);
    std::printf("%s: %ld of %ld drawn pixels agree (%.1f %%)\n", c.name, a.agreed, a.drawn, 100 * a.share());
    RecordProperty("agreeing_share", std::to_string(a.share()));
    ASSERT_GT(a.drawn, 10000) << "the scene was not drawn";
    corvane_e2e::expectAgreementFloor(a, hardware, software, c.floor, std::string("corvane_pictures_") + c.name);
    EXPECT_EQ(program.app().err().find("OpenGL ERROR"), std::string::npos) << program.app().err();
}

const PictureCase kCases[] = {
    // The lit sphere goes to the hardware at eye space, the unlit background
    // through the software; the background must not cover the sphere.
    {"lit_mesh_lighting_stage_off", {"F4", "l", "2", "3", "4"}, 0.95},
    // Every polygon in software; the polygon at depth 0.5 stays in front of
    // the quad at 0.55.
    {"quad_and_polygon_depth_test", {"F2", "d", "2", "3", "4"}, 0.96},
    // The lit quad to the hardware, the unlit polygon in software. The quad
    // is turned 25 degrees about y so that it cuts through the polygon: the
    // software's depth test must see the depth the hardware left.
    {"lit_quad_hardware_polygon_software_depth_test",
     {"F2", "l", "d", "braceright", "braceright", "braceright", "braceright", "braceright", "2", "3", "4"},
     0.96},
    // All four stages: no highlight on the side facing away from the light.
    {"lit_mesh_all_stages", {"F4", "l", "1", "2", "3", "4"}, 0.93},
    // Rasterization by the hardware; the sphere's centre moved onto the
    // viewport's left edge, so the clipper removes many faces wholly. Nothing
    // is drawn in software, so nothing of it may cover the hardware's picture.
    {"mesh_partly_out_of_view_rasterizer_off",
     {"F4", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "2", "3"},
     0.99},
};

INSTANTIATE_TEST_SUITE_P(Combinations, CorvanePictures, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

}  // namespace
