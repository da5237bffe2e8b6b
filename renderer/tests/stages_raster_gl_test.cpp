// The rasterizer under OpenGL's rules: pixel centres with the tie rule,
// sub-pixel snapping, perspective-correct colour, GL_LESS depth, texels and
// mipmap levels as GL chooses them, and inputs that must not break it. The
// expected pixel sets are the ones llvmpipe draws for the same triangles.
// Every case runs through both loop choices (the plain loop, and the one
// that takes spans, textured or not, in SSE2 lanes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Stages.h"
#include "test_support.h"

namespace {

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

constexpr float kUnwritten = -7;  // a colour the clamped rasterizer never writes

struct Corner {
    float x, y, z = 0.25f;
    float r = 1, g = 1, b = 1, a = 1;
    float s = 0, t = 0;
    float w = 1;  // clip-space w
};

// The pixels whose centres lie in [x0, x1) x [y0, y1).
PixelSet centresIn(float x0, float y0, float x1, float y1) {
    PixelSet set;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (x + 0.5f >= x0 && x + 0.5f < x1 && y + 0.5f >= y0 && y + 0.5f < y1) set.insert({x, y});
    return set;
}

class StagesRasterGL : public ::testing::TestWithParam<RasterLoop> {
protected:
    // Also the fresh start of each case of a table.
    void SetUp() override {
        in = RasterInputs{};
        in.rules.openGL = true;
        in.texture = &texture;
        test_support::resetFrameBuffer(fb, 64, 64, kUnwritten);
        numRasterized = 0;
    }

    void draw(const Corner& a, const Corner& b, const Corner& c) {
        Vertex window[3], clip[3];
        const Corner corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            const Corner& k = corners[i];
            window[i] = test_support::vertexAt(k.x, k.y, k.z);
            window[i].color[0] = k.r, window[i].color[1] = k.g, window[i].color[2] = k.b, window[i].color[3] = k.a;
            window[i].texCoord[0] = k.s, window[i].texCoord[1] = k.t;
            clip[i].position[3] = k.w;
        }
        stage::rasterize(in, window, clip, fb, numRasterized, GetParam());
    }
    // The square [x0, x1] x [y0, y1] as two triangles sharing the diagonal
    // from (x0, y0) to (x1, y1), texture coordinates 0..1 across it.
    void square(float x0, float y0, float x1, float y1) {
        const Corner a{x0, y0, 0.25f, 1, 1, 1, 1, 0, 0}, b{x1, y0, 0.25f, 1, 1, 1, 1, 1, 0};
        const Corner c{x1, y1, 0.25f, 1, 1, 1, 1, 1, 1}, d{x0, y1, 0.25f, 1, 1, 1, 1, 0, 1};
        draw(a, b, c);
        draw(a, c, d);
    }

    const float* color(int x, int y) const { return &fb.color[(std::size_t(y) * fb.width + x) * 4]; }
    float depth(int x, int y) const { return fb.depth[std::size_t(y) * fb.width + x]; }
    // The pixels flagged as written; every case also holds the pending
    // bounds to them: they hold them all, and are empty exactly when none is.
    PixelSet written() const {
        PixelSet set;
        for (int y = 0; y < fb.height; ++y)
            for (int x = 0; x < fb.width; ++x)
                if (fb.written[std::size_t(y) * fb.width + x] & ColorWritten) set.insert({x, y});
        EXPECT_EQ(fb.hasPending(), !set.empty());
        for (const Pixel& p : set) {
            EXPECT_TRUE(p.first >= fb.pendingX0 && p.first <= fb.pendingX1 && p.second >= fb.pendingY0 &&
                        p.second <= fb.pendingY1)
                << p.first << "," << p.second << " outside the pending bounds";
        }
        return set;
    }

    RasterInputs in;
    TextureCopy texture;
    FrameBuffer fb;
    int numRasterized = 0;
};

// Triangles that tile a region, drawn one by one: each pixel whose centre is
// inside the region must be written by exactly one of them, and no other
// pixel by any. Corners and shared edges run through pixel centres on
// purpose, in both windings.
struct TilingCase {
    std::string name;
    std::vector<std::vector<Corner>> triangles;
    PixelSet inside;  // the pixels the region covers
};

std::vector<std::vector<Corner>> fan(float cx, float cy, float radius, int n, bool clockwise) {
    std::vector<std::vector<Corner>> tris;
    for (int i = 0; i < n; ++i) {
        const float a0 = 2 * std::numbers::pi_v<float> * i / n, a1 = 2 * std::numbers::pi_v<float> * (i + 1) / n;
        Corner c{cx, cy}, p{cx + radius * std::cos(a0), cy + radius * std::sin(a0)},
            q{cx + radius * std::cos(a1), cy + radius * std::sin(a1)};
        if (clockwise) std::swap(p, q);
        tris.push_back({c, p, q});
    }
    return tris;
}

// A square fan with corners on pixel centres, every edge axis-aligned or
// diagonal through centres: the hardest ties.
std::vector<std::vector<Corner>> squareFan(float cx, float cy, float h) {
    const Corner c{cx, cy};
    const Corner ring[8] = {{cx + h, cy}, {cx + h, cy + h}, {cx, cy + h}, {cx - h, cy + h},
                            {cx - h, cy}, {cx - h, cy - h}, {cx, cy - h}, {cx + h, cy - h}};
    std::vector<std::vector<Corner>> tris;
    for (int i = 0; i < 8; ++i) tris.push_back({c, ring[i], ring[(i + 1) % 8]});
    return tris;
}

TEST_P(StagesRasterGL, SharedEdgesDrawEachPixelOnce) {
    const TilingCase cases[] = {
        {"fan_of_seven_around_a_pixel_centre", fan(20.5f, 20.5f, 12, 7, false), {}},
        {"fan_of_seven_clockwise", fan(20.5f, 20.5f, 12, 7, true), {}},
        {"fan_of_twelve_around_a_pixel_corner", fan(30, 30, 20, 12, false), {}},
        {"square_fan_through_pixel_centres", squareFan(30.5f, 30.5f, 10), centresIn(20.5f, 20.5f, 40.5f, 40.5f)},
    };
    for (const TilingCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<int> hits(64 * 64, 0);
        for (const std::vector<Corner>& t : c.triangles) {
            fb.clearWritten();
            draw(t[0], t[1], t[2]);
            for (const Pixel& p : written()) ++hits[p.second * 64 + p.first];
        }
        int covered = 0;
        for (int i = 0; i < 64 * 64; ++i) {
            ASSERT_LE(hits[i], 1) << "pixel " << i % 64 << "," << i / 64 << " drawn twice";
            covered += hits[i];
        }
        if (!c.inside.empty()) {
            for (const Pixel& p : c.inside) EXPECT_EQ(hits[p.second * 64 + p.first], 1) << p.first << "," << p.second;
            EXPECT_EQ(covered, static_cast<int>(c.inside.size()));
        } else {
            // A round fan: no hole at the centre, and the area is about right.
            const Corner& centre = c.triangles[0][0];
            EXPECT_EQ(hits[int(centre.y) * 64 + int(centre.x)], 1);
            const float radius = std::hypot(c.triangles[0][1].x - centre.x, c.triangles[0][1].y - centre.y);
            const int n = static_cast<int>(c.triangles.size());
            const float area = 0.5f * n * radius * radius * std::sin(2 * std::numbers::pi_v<float> / n);
            EXPECT_NEAR(covered, area, 2 * std::numbers::pi_v<float> * radius);
        }
    }
}

TEST_P(StagesRasterGL, CentresDecideCoverage) {
    struct Case {
        std::string name;
        float x0, y0, x1, y1;
        PixelSet want;
    };
    const Case cases[] = {
        // Edges on whole pixels: centres well inside.
        {"whole_pixels", 2, 2, 6, 6, centresIn(2, 2, 6, 6)},
        // Edges through centres: the left and bottom ones take theirs, the
        // right and top ones do not (llvmpipe draws columns and rows 1 to 4).
        {"edges_through_centres", 1.5f, 1.5f, 5.5f, 5.5f, centresIn(1.5f, 1.5f, 5.5f, 5.5f)},
        // Half a pixel shifts the set by one only past a centre.
        {"shifted_by_0.4", 2.4f, 2.4f, 6.4f, 6.4f, centresIn(2, 2, 6, 6)},
        {"shifted_by_0.6", 2.6f, 2.6f, 6.6f, 6.6f, centresIn(3, 3, 7, 7)},
        // Narrower than a pixel and between centres: nothing.
        {"between_centres", 3.6f, 3.6f, 4.4f, 4.4f, {}},
        {"around_one_centre", 3.4f, 3.4f, 3.6f, 3.6f, {{3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        square(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(written(), c.want);
        EXPECT_EQ(numRasterized, 2);
    }
}

TEST_P(StagesRasterGL, CornersSnapToTheSubPixelGrid) {
    // The square 1.5..5.5 with its left edge moved by d: the centres of
    // column 1 lie on x = 1.5, so column 1 is drawn exactly when the snapped
    // edge is at or left of 1.5. A half step rounds to even, as llvmpipe does.
    struct Case {
        int bits;
        float d;
        bool column1;
    };
    const Case cases[] = {
        {8, 1.0f / 1024, true},  {8, 1.0f / 512, true},  {8, 3.0f / 1024, false},
        {8, -3.0f / 1024, true}, {8, 1.0f / 256, false}, {4, 1.0f / 64, true},
        {4, 3.0f / 64, false},   {0, -0.4f, true},       {0, 0.4f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, d = " + std::to_string(c.d));
        SetUp();
        in.rules.subpixelBits = c.bits;
        square(1.5f + c.d, 1.5f, 5.5f, 5.5f);
        EXPECT_EQ(written().count({1, 3}) == 1, c.column1);
        EXPECT_EQ(written().count({2, 3}), 1u);
    }
}

TEST_P(StagesRasterGL, ColourIsPerspectiveCorrect) {
    // Red 1 at a corner with w = 1, 0 at the two with w = 4: along the way the
    // colour follows (b0 / 1) / (b0 / 1 + (1 - b0) / 4), b0 the window-space
    // weight of the first corner, not b0 itself.
    Corner a{0, 0}, b{40, 0}, c{0, 40};
    a.r = 1, b.r = 0, c.r = 0;
    b.w = c.w = 4;
    draw(a, b, c);
    int checked = 0;
    for (int x = 0; x < 39; x += 3) {
        const float px = x + 0.5f, py = 0.5f;
        const float b0 = 1 - (px + py) / 40;
        const float want = b0 / (b0 + (1 - b0) / 4);
        EXPECT_NEAR(color(x, 0)[0], want, 1e-5f) << "x " << x;
        if (x > 3 && x < 36) {
            EXPECT_GT(std::fabs(want - b0), 0.05f);  // far from the linear value
        }
        ++checked;
    }
    EXPECT_EQ(checked, 13);
}

TEST_P(StagesRasterGL, DepthIsLinearInWindowSpaceAndTestedAsLess) {
    in.depthTest = true;
    Corner a{0, 0, 0.5f}, b{64, 0, 0.5f}, c{0, 64, 0.5f};
    a.r = b.r = c.r = 0.25f;
    draw(a, b, c);
    EXPECT_EQ(depth(10, 10), 0.5f);
    EXPECT_EQ(color(10, 10)[0], 0.25f);

    // Equal depth loses under GL_LESS; nearer by the least float step wins.
    a.r = b.r = c.r = 0.75f;
    draw(a, b, c);
    EXPECT_EQ(color(10, 10)[0], 0.25f);
    const float nearer = std::nextafter(0.5f, 0.0f);
    a.z = b.z = c.z = nearer;
    draw(a, b, c);
    EXPECT_EQ(color(10, 10)[0], 0.75f);
    EXPECT_EQ(depth(10, 10), nearer);

    // Depth follows a plane in window space whatever w is, and stays in 0..1.
    SetUp();
    in.depthTest = true;
    Corner d{0, 0, -0.5f}, e{64, 0, 1.5f}, f{0, 64, -0.5f};
    e.w = 8;
    draw(d, e, f);
    EXPECT_NEAR(depth(16, 3), -0.5f + 2.0f * 16.5f / 64, 1e-6f);
    EXPECT_EQ(depth(1, 1), 0.0f);
    // Beyond the far end it is clamped to 1, which is not less than the cleared 1.
    EXPECT_EQ(color(60, 1)[0], kUnwritten);
    EXPECT_EQ(depth(60, 1), 1.0f);

    // Hidden wholly behind what is there: nothing written, nothing pending.
    SetUp();
    in.depthTest = true;
    fb.depth.assign(fb.depth.size(), 0.0f);
    draw(a, b, c);
    EXPECT_TRUE(written().empty());

    // Without the depth test nothing of depth is read or written.
    SetUp();
    fb.depth.assign(fb.depth.size(), 0.0f);
    draw(a, b, c);
    EXPECT_EQ(color(10, 10)[0], 0.75f);
    EXPECT_EQ(depth(10, 10), 0.0f);
}

// A texture whose texel (c, r) of level L is (c, r, L, 8) / 64, exact in
// float and inside 0..1, where colours are clamped.
void levelledTexture(TextureCopy& tex, int width, int height, int levels) {
    std::vector<TextureLevelSize> sizes;
    for (int i = 0; i < levels; ++i) sizes.push_back({std::max(1, width >> i), std::max(1, height >> i)});
    shapeTextureCopy(tex, sizes);
    for (int i = 0; i < levels; ++i)
        for (int r = 0; r < sizes[i].height; ++r)
            for (int c = 0; c < sizes[i].width; ++c) {
                float* texel = tex.levels[i] + 4 * (std::size_t(r) * sizes[i].width + c);
                texel[0] = c / 64.0f, texel[1] = r / 64.0f, texel[2] = i / 64.0f, texel[3] = 8 / 64.0f;
            }
    tex.wrapS = tex.wrapT = wrapMode::repeat;
    tex.minFilter = tex.magFilter = filterMode::nearest;
    tex.envMode = envMode::replace;
}

TEST_P(StagesRasterGL, NearestTexelIsTheFloorAtTheCentre) {
    // Eight texels over four pixels: every centre falls exactly on a texel
    // boundary, u = 2x + 1, and the floor takes the texel to the right of it.
    levelledTexture(texture, 8, 8, 1);
    in.texture2D = true;
    square(0, 0, 4, 4);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(color(x, 1)[0], (2 * x + 1) / 64.0f) << "x " << x;
        EXPECT_EQ(color(x, 1)[1], 3 / 64.0f);
    }
}

TEST_P(StagesRasterGL, MipmapLevelFollowsTheScale) {
    // A 64 x 64 texture over a square of `side` pixels: lambda = log2(64 /
    // side), exact at powers of two.
    struct Case {
        int side, minFilter;
        float level;  // the level a pixel shows (blue), a fraction between two
    };
    const Case cases[] = {
        {64, filterMode::linearMipmapLinear, 0},
        {32, filterMode::linearMipmapLinear, 1},
        {16, filterMode::nearestMipmapLinear, 2},
        {8, filterMode::nearestMipmapNearest, 3},
        {1, filterMode::linearMipmapLinear, 6},
        {32, filterMode::nearest, 0},
        // 64 / 24: lambda 1.389 by llvmpipe's log2 (1.415 exactly), blended
        // in 1/256 steps.
        {24, filterMode::linearMipmapLinear, 1 + 99.0f / 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " pixels, filter " + std::to_string(c.minFilter));
        SetUp();
        levelledTexture(texture, 64, 64, 7);
        texture.minFilter = c.minFilter;
        in.texture2D = true;
        square(0, 0, float(c.side), float(c.side));
        EXPECT_NEAR(color(c.side / 2, c.side / 2)[2] * 64, c.level, 1e-5f);
    }
}

TEST_P(StagesRasterGL, TextureStateDecidesTheColour) {
    struct Case {
        std::string name;
        int levels, minFilter, env;
        // At pixel (1, 1) of a 4-pixel square over a 4 x 4 texture: texel
        // (1, 1) of level 0, fragment colour 0.5 in every channel.
        float want[4];
    };
    const Case cases[] = {
        {"replace", 1, filterMode::nearest, envMode::replace, {1 / 64.0f, 1 / 64.0f, 0, 8 / 64.0f}},
        {"modulate", 1, filterMode::nearest, envMode::modulate, {0.5f / 64, 0.5f / 64, 0, 4 / 64.0f}},
        // Texel alpha 1/8 lets 7/8 of the fragment's colour through.
        {"decal",
         1,
         filterMode::nearest,
         envMode::decal,
         {0.5f * 7 / 8 + 1 / 512.0f, 0.5f * 7 / 8 + 1 / 512.0f, 0.5f * 7 / 8, 0.5f}},
        // A mipmapping filter without the levels down to 1 x 1: GL textures nothing.
        {"incomplete_mipmaps", 2, filterMode::linearMipmapLinear, envMode::replace, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        levelledTexture(texture, 4, 4, c.levels);
        texture.minFilter = c.minFilter;
        texture.envMode = c.env;
        in.texture2D = true;
        Corner a{0, 0, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0}, b{4, 0, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 1, 0};
        Corner d{4, 4, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1}, e{0, 4, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 1};
        draw(a, b, d);
        draw(a, d, e);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(color(1, 1)[k], c.want[k]) << "channel " << k;
    }
}

TEST_P(StagesRasterGL, OddTexturesAndOddTrianglesStayFinite) {
    // 1 x 1 and non-power-of-two textures, needles, degenerate triangles, w
    // near 0 or negative, coordinates far out or not finite: nothing crashes,
    // nothing written is NaN, and the counting still happens.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        Corner a, b, c;
    };
    Corner wTiny{0, 0};
    wTiny.w = 1e-38f;
    Corner wNegative{0, 0};
    wNegative.w = -2;
    Corner farS{60, 60};
    farS.s = 3e9f, farS.t = -7e12f;
    const Case cases[] = {
        {"needle", {0, 0}, {63, 0.001f}, {63, 0.002f}}, {"degenerate_line", {0, 0}, {10, 10}, {20, 20}},
        {"single_point", {5, 5}, {5, 5}, {5, 5}},       {"w_near_zero", wTiny, {60, 0}, {0, 60}},
        {"w_negative", wNegative, {60, 0}, {0, 60}},    {"texture_coordinates_far_out", {0, 0}, {60, 0}, farS},
        {"huge_corner", {0, 0}, {1e30f, 0}, {0, 60}},   {"infinite_corner", {0, 0}, {inf, 0}, {0, 60}},
        {"nan_corner", {0, 0}, {nan, 0}, {0, 60}},
    };
    const int sizes[][2] = {{1, 1}, {5, 3}, {7, 1}};
    for (const Case& c : cases) {
        for (const auto& size : sizes) {
            for (int filter : {filterMode::nearest, filterMode::linear}) {
                SCOPED_TRACE(c.name + " on a " + std::to_string(size[0]) + " x " + std::to_string(size[1]) +
                             " texture, filter " + std::to_string(filter));
                SetUp();
                levelledTexture(texture, size[0], size[1], 1);
                texture.minFilter = texture.magFilter = filter;
                texture.envMode = envMode::modulate;
                in.texture2D = true;
                in.depthTest = true;
                draw(c.a, c.b, c.c);
                EXPECT_EQ(numRasterized, 1);
                for (float f : fb.color) ASSERT_FALSE(std::isnan(f));
                for (float f : fb.depth) ASSERT_FALSE(std::isnan(f));
            }
        }
    }
}

TEST_P(StagesRasterGL, CullingAndTheDesignedRulesStayApart) {
    // Clockwise with culling: nothing drawn, nothing counted, as designed.
    in.cullFace = true;
    draw({2, 2}, {2, 10}, {10, 2});
    draw({2, 2}, {2, 10}, {1e30f, 2});  // off the sub-pixel grid's reach, still clockwise
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(numRasterized, 0);
    // The designed rules' -1 tolerance takes pixels OpenGL's rules leave out.
    in.cullFace = false;
    in.rules.openGL = false;
    draw({2, 2}, {10, 2}, {2, 10});
    const PixelSet designed = written();
    SetUp();
    draw({2, 2}, {10, 2}, {2, 10});
    const PixelSet gl = written();
    EXPECT_LT(gl.size(), designed.size());
    for (const Pixel& p : gl) EXPECT_EQ(designed.count(p), 1u) << p.first << "," << p.second;
}

INSTANTIATE_TEST_SUITE_P(BothLoops, StagesRasterGL, ::testing::Values(RasterLoop::Reference, RasterLoop::Simd),
                         [](const ::testing::TestParamInfo<RasterLoop>& info) {
                             return info.param == RasterLoop::Reference ? "Reference" : "Simd";
                         });

}  // namespace
