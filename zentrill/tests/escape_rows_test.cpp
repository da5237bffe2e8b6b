#include <gtest/gtest.h>

#include <ostream>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "escape_rows.h"

namespace {

struct FrameCase {
    const char* name;
    ViewWindow view;
    int gridWidth, gridHeight;
    bool juliaMode;
    Complex c;
};

// Test names carry the case; this keeps ctest from printing the raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

ViewWindow deepestAbout(float px, float py) {
    ViewWindow v = mandelbrotHomeView;
    while (viewResolvable(zoomedIn(v, px, py), 512, 512)) v = zoomedIn(v, px, py);
    return v;
}

class ZentrillEscapeRows : public testing::TestWithParam<FrameCase> {};

// The SIMD rows must give exactly the scalar loop's its and R, bit for bit,
// over the whole frame.
TEST_P(ZentrillEscapeRows, MatchScalarReferenceBitForBit) {
    const FrameCase& f = GetParam();
    const FrameSetup frame{CellGrid(f.view, f.gridWidth, f.gridHeight), f.juliaMode, f.c};
    std::vector<int> fastIts(f.gridWidth), refIts(f.gridWidth);
    std::vector<float> fastR(f.gridWidth), refR(f.gridWidth);
    long mismatches = 0;
    for (int i = 0; i < f.gridHeight; ++i) {
        escapeRow(frame, i, fastIts.data(), fastR.data());
        escapeRowScalar(frame, i, refIts.data(), refR.data());
        for (int j = 0; j < f.gridWidth; ++j) {
            if (fastIts[j] != refIts[j] ||
                std::bit_cast<std::uint32_t>(fastR[j]) != std::bit_cast<std::uint32_t>(refR[j])) {
                if (++mismatches <= 5)
                    ADD_FAILURE() << "cell (" << j << ", " << i << "): its " << fastIts[j] << " vs " << refIts[j]
                                  << ", R " << fastR[j] << " vs " << refR[j];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ZentrillEscapeRows,
    testing::Values(FrameCase{"julia_start", juliaHomeView, 512, 512, true, startJuliaC},
                    FrameCase{"mandelbrot_home", mandelbrotHomeView, 512, 512, false, startJuliaC},
                    FrameCase{"julia_c0_unit_disk", juliaHomeView, 512, 512, true, {0, 0}},
                    FrameCase{"mandelbrot_seahorse_valley", {-0.76f, -0.72f, 0.08f, 0.12f}, 512, 512, false, {}},
                    FrameCase{"reshaped_800x400", juliaHomeView, 800, 400, true, startJuliaC},
                    // Widths that leave a short tail of lanes.
                    FrameCase{"odd_width_tail", mandelbrotHomeView, 517, 37, false, {}},
                    FrameCase{"single_column", mandelbrotHomeView, 1, 64, false, {}},
                    FrameCase{"deepest_zoom", deepestAbout(-0.743643f, 0.131825f), 512, 512, false, {}},
                    // Samples whose squares overflow: R is infinite at once.
                    FrameCase{"far_out_julia", {-1e18f, 1e18f, -1e18f, 1e18f}, 64, 64, true, startJuliaC}),
    [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST(ZentrillEscapeRowsAnchors, CellsSampleTheirLowerLeftCorners) {
    // Mandelbrot home view on 512 x 512: dx = 1/128, row 256 is y = 0.
    const FrameSetup frame{CellGrid(mandelbrotHomeView, 512, 512), false, {}};
    std::vector<int> its(512);
    std::vector<float> R(512);
    escapeRow(frame, 256, its.data(), R.data());
    EXPECT_EQ(its[256], 256);  // x = 0
    EXPECT_EQ(its[0], 256);    // x = -2 stays on the circle
    EXPECT_EQ(R[0], 2.0f);
    EXPECT_EQ(its[384], 2);  // x = 1: 1, 2, 5
    EXPECT_EQ(R[384], 5.0f);
    escapeRow(frame, 384, its.data(), R.data());  // y = 1
    EXPECT_EQ(its[384], 1);                       // (1, 1)
    EXPECT_EQ(R[384], std::sqrt(10.0f));
}

TEST(ZentrillEscapeRowsAnchors, FarOutJuliaEscapesEverywhereAtOnce) {
    // The outermost view a right click allows: every sample but the origin
    // escapes at the first step; none turns into a never-escaping NaN.
    const FrameSetup frame{CellGrid({-1e18f, 1e18f, -1e18f, 1e18f}, 64, 64), true, startJuliaC};
    std::vector<int> its(64);
    std::vector<float> R(64);
    for (int i = 0; i < 64; ++i) {
        escapeRow(frame, i, its.data(), R.data());
        for (int j = 0; j < 64; ++j) {
            if (frame.grid.cellX(j) == 0.0f && frame.grid.cellY(i) == 0.0f) continue;
            ASSERT_EQ(its[j], 0) << j << "," << i;
        }
    }
}

}  // namespace
