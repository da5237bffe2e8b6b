// corvane end to end with the 100,000-face sphere named on the command line:
// drawn by every software stage, the picture agrees with the hardware's as
// closely as our own small sphere's does.
#include <gtest/gtest.h>

#include "e2e_corvane.h"

namespace {

using corvane_e2e::AgreementCase;

class CorvaneBigMesh : public testing::TestWithParam<AgreementCase> {};

TEST_P(CorvaneBigMesh, AllStagesAgreeWithTheHardware) {
    corvane_pictures::Program program({"sphere_100k.obj"}, 60);
    // A frame of 100,000 faces is slow to come under load: longer waits.
    corvane_e2e::expectSoftwareAgrees(program, GetParam(), "corvane_big_mesh_",
                                      {.settleMs = 300, .probe = 30, .stable = 60});
}

// Every face is a few pixels across: the kept differences at triangle edges
// weigh more than on the small sphere, hence the floors.
const AgreementCase kCases[] = {
    {"plain_all_stages", {"F4", "1", "2", "3", "4"}, 0.95},
    // The depth test is on from the start for a mesh named on the command line.
    {"lit_textured_depth_all_stages", {"F4", "l", "t", "1", "2", "3", "4"}, 0.93},
};

INSTANTIATE_TEST_SUITE_P(Settings, CorvaneBigMesh, testing::ValuesIn(kCases), corvane_e2e::agreementCaseName);

}  // namespace
