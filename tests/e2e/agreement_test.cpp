// The agreement measure of software against hardware pictures, on pictures
// made here: which pixels count as drawn and which as agreeing.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using e2e::Picture;
using e2e::Rgb;

const e2e::Backgrounds kBackgrounds{{51, 51, 51}, {51, 51, 102}, {0, 0, 0}};
constexpr int kTolerance = 4;

struct PixelCase {
    const char* name;
    Rgb hardware, software;
    long drawn, agreed;
};

TEST(Agreement, OnePixelAgainstABackgroundFrame) {
    const PixelCase cases[] = {
        {"background_both", {51, 51, 51}, {51, 51, 51}, 0, 0},
        {"software_tint_is_background", {51, 51, 51}, {51, 51, 102}, 0, 0},
        {"clear_both", {0, 0, 0}, {0, 0, 0}, 0, 0},
        // The tint belongs to the software only: in the hardware picture it is
        // scene, and the software's tint there reads as missing scene.
        {"tint_in_hardware_is_drawn", {51, 51, 102}, {51, 51, 102}, 1, 0},
        {"clear_against_background_is_drawn", {0, 0, 0}, {51, 51, 102}, 1, 0},
        {"scene_missing_in_software", {200, 10, 10}, {51, 51, 102}, 1, 0},
        {"within_tolerance", {200, 10, 10}, {204, 6, 14}, 1, 1},
        {"one_level_beyond", {200, 10, 10}, {200, 10, 15}, 1, 0},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Picture hardware(3, 2, kBackgrounds.hardware), software(3, 2, kBackgrounds.software);
        hardware.set(2, 1, c.hardware);
        software.set(2, 1, c.software);
        const e2e::Agreement a = e2e::agreement(hardware, software, kTolerance, kBackgrounds);
        EXPECT_EQ(a.drawn, c.drawn);
        EXPECT_EQ(a.agreed, c.agreed);
        EXPECT_EQ(a.share(), c.drawn ? double(c.agreed) / double(c.drawn) : 1.0);
    }
}

TEST(Agreement, DiffShowsDifferencesFourfold) {
    Picture hardware(2, 1, {100, 100, 100}), software(2, 1, {100, 100, 100});
    software.set(1, 0, {110, 40, 100});
    const e2e::Agreement a = e2e::agreement(hardware, software, kTolerance, kBackgrounds);
    EXPECT_EQ(a.diff.at(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(a.diff.at(1, 0), (Rgb{40, 240, 0}));
    EXPECT_EQ(a.share(), 0.5);
}

TEST(Agreement, PicturesOfDifferentSizesAgreeNowhere) {
    const Picture hardware(4, 4, kBackgrounds.hardware), software(4, 3, kBackgrounds.hardware);
    const e2e::Agreement a = e2e::agreement(hardware, software, kTolerance, kBackgrounds);
    EXPECT_EQ(a.drawn, 16);
    EXPECT_EQ(a.agreed, 0);
    EXPECT_EQ(a.share(), 0.0);
}

}  // namespace
