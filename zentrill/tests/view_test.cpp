#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

#include "view.h"

namespace {

struct PixelCase {
    const char* name;
    ViewWindow view;
    int gridWidth, gridHeight;
    float x, y;    // window coordinates, y down from the top
    float px, py;  // plane point
};

// Test names carry the case; this keeps ctest from printing the raw bytes.
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class ZentrillPixelToPlane : public testing::TestWithParam<PixelCase> {};

TEST_P(ZentrillPixelToPlane, MapsWindowPointToPlane) {
    const PixelCase& c = GetParam();
    EXPECT_EQ(pixelToX(c.view, c.gridWidth, c.x), c.px);
    EXPECT_EQ(pixelToY(c.view, c.gridHeight, c.y), c.py);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZentrillPixelToPlane,
    testing::Values(PixelCase{"centre", juliaHomeView, 512, 512, 256, 256, 0.0f, 0.0f},
                    PixelCase{"top_left_is_xmin_ymax", juliaHomeView, 512, 512, 0, 0, -1.0f, 1.0f},
                    PixelCase{"bottom_right_is_xmax_ymin", juliaHomeView, 512, 512, 512, 512, 1.0f, -1.0f},
                    PixelCase{"quarter_point", juliaHomeView, 512, 512, 128, 384, -0.5f, -0.5f},
                    PixelCase{"stretched_800x400", juliaHomeView, 800, 400, 400, 100, 0.0f, 0.5f},
                    PixelCase{"offset_view", ViewWindow(2, 6, -3, 1), 512, 512, 64, 448, 2.5f, -2.5f}),
    [](const testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

struct ZoomCase {
    const char* name;
    bool in;
    float px, py;
    ViewWindow want;
};

// Test names carry the case; this keeps ctest from printing the raw bytes.
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class ZentrillZoom : public testing::TestWithParam<ZoomCase> {};

TEST_P(ZentrillZoom, CentresNewViewOnPoint) {
    const ZoomCase& c = GetParam();
    EXPECT_EQ(c.in ? zoomedIn(juliaHomeView, c.px, c.py) : zoomedOut(juliaHomeView, c.px, c.py), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZentrillZoom,
                         testing::Values(ZoomCase{"in_at_centre", true, 0, 0, {-0.5f, 0.5f, -0.5f, 0.5f}},
                                         ZoomCase{"out_at_centre", false, 0, 0, {-2, 2, -2, 2}},
                                         ZoomCase{"in_at_top_left", true, -1, 1, {-1.5f, -0.5f, 0.5f, 1.5f}},
                                         ZoomCase{"out_at_top_left", false, -1, 1, {-3, 1, -1, 3}}),
                         [](const testing::TestParamInfo<ZoomCase>& info) { return info.param.name; });

TEST(ZentrillCellGrid, SamplesLowerLeftCorners) {
    const CellGrid start(juliaHomeView, 512, 512);
    EXPECT_EQ(start.dx, 2.0f / 512.0f);
    EXPECT_EQ(start.cellX(0), -1.0f);
    EXPECT_EQ(start.cellY(0), -1.0f);
    EXPECT_EQ(start.cellX(511), 1.0f - 2.0f / 512.0f);
    EXPECT_EQ(start.cellY(256), 0.0f);

    const CellGrid wide(juliaHomeView, 800, 400);
    EXPECT_EQ(wide.dx, 2.0f / 800.0f);
    EXPECT_EQ(wide.dy, 2.0f / 400.0f);
    EXPECT_EQ(wide.cellX(400), 400.0f * (2.0f / 800.0f) + -1.0f);
    EXPECT_EQ(wide.cellY(399), 399.0f * (2.0f / 400.0f) + -1.0f);
}

// Independent statement of "the grid can tell every cell apart": the cell
// size is a normal float (GL flushes subnormal coordinates), the samples
// j * dx + xMin increase strictly and every cell has a far edge beyond it.
bool samplesDistinct(float lo, float hi, int cells) {
    const float d = (hi - lo) / static_cast<float>(cells);
    if (!std::isnormal(d)) return false;
    for (int k = 0; k < cells; ++k) {
        const float s = static_cast<float>(k) * d + lo;
        if (!(s + d > s)) return false;
        if (k > 0 && !(s > static_cast<float>(k - 1) * d + lo)) return false;
    }
    return true;
}

TEST(ZentrillZoomDepth, DeepestZoomStillSeparatesEveryCell) {
    // Zoom in about points of different magnitudes until the next step is
    // refused; the last accepted view must separate every cell on both axes,
    // and the refused one must really have lost a cell.
    const float points[][2] = {
        {0.0f, 0.0f}, {-0.7436f, 0.1318f}, {0.30001f, -0.0199f}, {-1.9999f, 1e-7f}, {1e-30f, -1e-30f}};
    for (const auto& p : points) {
        ViewWindow v = mandelbrotHomeView;
        int steps = 0;
        while (viewResolvable(zoomedIn(v, p[0], p[1]), 512, 512) && steps < 400) {
            v = zoomedIn(v, p[0], p[1]);
            ++steps;
        }
        ASSERT_LT(steps, 400) << "never refused about " << p[0] << "," << p[1];
        EXPECT_TRUE(samplesDistinct(v.xMin, v.xMax, 512) && samplesDistinct(v.yMin, v.yMax, 512));
        const ViewWindow refused = zoomedIn(v, p[0], p[1]);
        EXPECT_FALSE(samplesDistinct(refused.xMin, refused.xMax, 512) &&
                     samplesDistinct(refused.yMin, refused.yMax, 512))
            << "refused a view that separates every cell, about " << p[0] << "," << p[1];
    }
}

// Whether every pixel centre of a window of `cells` pixels lies inside its
// own cell, drawn from the float sample k * d + lo to sample + d: the cells
// then cover the window without gaps.
bool coversEveryPixel(float lo, float hi, int cells) {
    const float d = (hi - lo) / static_cast<float>(cells);
    const double exact = (static_cast<double>(hi) - lo) / cells;
    for (int k = 0; k < cells; ++k) {
        const float s = static_cast<float>(k) * d + lo;
        const double centre = lo + (k + 0.5) * exact;
        if (!(s < centre && centre < s + d)) return false;
    }
    return true;
}

// A 200 x 200 grid zoomed in at window point (137, 91) until refused: samples
// there still increase long after they stop being evenly spaced, and the
// stripes between cells covered up to a sixth of the window. Every view
// accepted on the way covers every pixel.
TEST(ZentrillZoomDepth, EveryAcceptedViewCoversTheWindow) {
    for (const ViewWindow& home : {juliaHomeView, mandelbrotHomeView}) {
        ViewWindow v = home;
        int steps = 0;
        for (; steps < 400; ++steps) {
            const ViewWindow next = zoomedIn(v, pixelToX(v, 200, 137.0f), pixelToY(v, 200, 91.0f));
            if (!viewResolvable(next, 200, 200)) break;
            v = next;
            ASSERT_TRUE(coversEveryPixel(v.xMin, v.xMax, 200) && coversEveryPixel(v.yMin, v.yMax, 200))
                << "gaps after " << steps + 1 << " clicks";
        }
        EXPECT_LT(steps, 400);
        EXPECT_TRUE(samplesDistinct(v.xMin, v.xMax, 200) && samplesDistinct(v.yMin, v.yMax, 200));
    }
}

TEST(ZentrillZoomDepth, LimitDependsOnMagnitudeAndGrid) {
    // Cells of 2^-30 are far finer than a float step at 1 (2^-23) but fine at 0.
    const float d = std::ldexp(1.0f, -30);
    EXPECT_TRUE(viewResolvable({-256 * d, 256 * d, -256 * d, 256 * d}, 512, 512));
    EXPECT_FALSE(viewResolvable({1 - 256 * d, 1 + 256 * d, -256 * d, 256 * d}, 512, 512));
    // Two float steps per cell on 512 cells is resolvable; twice the cells is not.
    const float u = std::ldexp(1.0f, -22);
    const ViewWindow v(1.0f, 1.0f + 512 * u, 0.0f, 1.0f);
    EXPECT_TRUE(viewResolvable(v, 512, 512));
    EXPECT_FALSE(viewResolvable(v, 2048, 512));
}

// Clicking the centre of a view about the origin keeps every sample exact, so
// only the cell size can stop the zoom; GL draws cells of subnormal size on
// top of each other.
TEST(ZentrillZoomDepth, ZoomAboutOriginStopsWhileCellsAreNormalFloats) {
    ViewWindow v = juliaHomeView;
    int steps = 0;
    while (viewResolvable(zoomedIn(v, 0.0f, 0.0f), 512, 512) && steps < 400) {
        v = zoomedIn(v, 0.0f, 0.0f);
        ++steps;
    }
    EXPECT_TRUE(std::isnormal((v.xMax - v.xMin) / 512.0f));
    const ViewWindow refused = zoomedIn(v, 0.0f, 0.0f);
    EXPECT_FALSE(std::isnormal((refused.xMax - refused.xMin) / 512.0f));
    // The same cell size on a smaller grid is refused too.
    const float tiny = std::numeric_limits<float>::min() / 2.0f;
    EXPECT_FALSE(viewResolvable({-2 * tiny, 2 * tiny, -1, 1}, 4, 4));
    EXPECT_TRUE(viewResolvable({-8 * tiny, 8 * tiny, -1, 1}, 4, 4));
}

TEST(ZentrillZoomDepth, RejectsBrokenBounds) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ViewWindow broken[] = {
        {1, -1, -1, 1},                  // reversed
        {0, 0, -1, 1},                   // empty
        {-1, 1, nan, 1},                 // not a number
        {-inf, 1, -1, 1},                // infinite
        {-2e18f, 2e18f, -2e18f, 2e18f},  // squares of such samples overflow
    };
    for (const ViewWindow& v : broken)
        EXPECT_FALSE(viewResolvable(v, 512, 512)) << v.xMin << " " << v.xMax << " " << v.yMin;
    EXPECT_TRUE(viewResolvable({-1e18f, 1e18f, -1e18f, 1e18f}, 512, 512));
}

TEST(ZentrillZoomDepth, ResolvableViewWidensOnlyWhenNeeded) {
    EXPECT_EQ(resolvableView(juliaHomeView, 800, 400), juliaHomeView);

    ViewWindow deep = juliaHomeView;
    while (viewResolvable(zoomedIn(deep, 0.5f, 0.25f), 512, 512)) deep = zoomedIn(deep, 0.5f, 0.25f);
    EXPECT_EQ(resolvableView(deep, 512, 512), deep);

    const ViewWindow fitted = resolvableView(deep, 2048, 1536);
    EXPECT_TRUE(viewResolvable(fitted, 2048, 1536));
    EXPECT_GT(fitted.xMax - fitted.xMin, deep.xMax - deep.xMin);
    // Widened about the old centre, by at most a few doublings.
    EXPECT_NEAR(fitted.xMin / 2 + fitted.xMax / 2, 0.5f, 1e-6f);
    EXPECT_NEAR(fitted.yMin / 2 + fitted.yMax / 2, 0.25f, 1e-6f);
    EXPECT_LE(fitted.xMax - fitted.xMin, 16 * (deep.xMax - deep.xMin));
}

}  // namespace
