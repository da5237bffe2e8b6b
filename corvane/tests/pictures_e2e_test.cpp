// corvane end to end: the stage combinations whose software picture must
// agree with the pure hardware picture. Each case sets up a scene and the
// stages on the hardware path, captures the hardware picture, switches
// software rendering on and captures again; only the background's tint may
// differ. The floors sit a little under the measured shares: what is left
// are the kept differences of the rasterizer (whole-pixel sampling, the edge
// tolerance, linear colour across a turned face) and of the specular model.
#include <gtest/gtest.h>

#include "e2e_corvane.h"

namespace {

using corvane_e2e::AgreementCase;

class CorvanePictures : public testing::TestWithParam<AgreementCase> {};

TEST_P(CorvanePictures, SoftwareAgreesWithTheHardware) {
    corvane_pictures::Program program;
    corvane_e2e::expectSoftwareAgrees(program, GetParam(), "corvane_pictures_");
}

const AgreementCase kCases[] = {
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

INSTANTIATE_TEST_SUITE_P(Combinations, CorvanePictures, testing::ValuesIn(kCases), corvane_e2e::agreementCaseName);

}  // namespace
