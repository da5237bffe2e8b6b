// Rasterizer: exact pixel sets, depth, culling and texel choice. Every case
// runs through both pixel loops (the plain reference loop and the SIMD loop
// that Sorvex uses) of the kernel, on a frame buffer and inputs of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Stages.h"
#include "test_support.h"

namespace {

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

constexpr float kUnwritten = -7;  // colour no stage writes: tells written pixels apart

struct Corner {
    float x, y, z = 0.25f;
    float r = 1, g = 1, b = 1, a = 1;
    float s = 0, t = 0;
    float w = 1;  // clip-space w
};

class StagesRasterizer : public ::testing::TestWithParam<RasterLoop> {
protected:
    void SetUp() override {
        in.texture = &texture;
        useFrameBuffer(16, 16);
    }

    void useFrameBuffer(int width, int height) { test_support::resetFrameBuffer(fb, width, height, kUnwritten); }

    // A W x H texture whose texel (c, r) is (c, r, 100 + c, 200 + r).
    void useTexture(int width, int height, int wrap = wrapMode::repeat) {
        test_support::oneLevelTexture(texture, width, height, wrap, [](int c, int r, float* texel) {
            texel[0] = float(c);
            texel[1] = float(r);
            texel[2] = 100.0f + c;
            texel[3] = 200.0f + r;
        });
        in.texture2D = true;
    }

    void draw(Corner a, Corner b, Corner c) {
        Vertex window[3], clip[3];
        const Corner corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            const Corner& k = corners[i];
            window[i].position[0] = k.x;
            window[i].position[1] = k.y;
            window[i].position[2] = k.z;
            window[i].position[3] = 1;
            window[i].color[0] = k.r;
            window[i].color[1] = k.g;
            window[i].color[2] = k.b;
            window[i].color[3] = k.a;
            window[i].texCoord[0] = k.s;
            window[i].texCoord[1] = k.t;
            clip[i].position[3] = k.w;
        }
        const Vertex windowCopy[3] = {window[0], window[1], window[2]};
        stage::rasterize(in, window, clip, fb, numRasterized, GetParam());
        EXPECT_EQ(std::memcmp(window, windowCopy, sizeof window), 0);  // the triangle is read only
    }

    const float* color(int x, int y) const { return &fb.color[(size_t(y) * fb.width + x) * 4]; }
    float depth(int x, int y) const { return fb.depth[size_t(y) * fb.width + x]; }

    // The pixels whose colour was written. Every case also holds the frame
    // buffer's written record to them: exactly these pixels are flagged, and
    // the pending bounds hold them all (and are empty only when none is).
    PixelSet written() const {
        PixelSet set;
        for (int y = 0; y < fb.height; ++y) {
            for (int x = 0; x < fb.width; ++x) {
                if (color(x, y)[0] != kUnwritten) set.insert({x, y});
            }
        }
        EXPECT_EQ(flagged(ColorWritten), set) << "the written record disagrees with the colours";
        EXPECT_EQ(fb.hasPending(), !flagged(ColorWritten | DepthWritten).empty());
        for (const Pixel& p : flagged(ColorWritten | DepthWritten)) {
            EXPECT_TRUE(p.first >= fb.pendingX0 && p.first <= fb.pendingX1 && p.second >= fb.pendingY0 &&
                        p.second <= fb.pendingY1)
                << p.first << "," << p.second << " outside the pending bounds";
        }
        return set;
    }
    PixelSet flagged(unsigned char flag) const {
        PixelSet set;
        for (int y = 0; y < fb.height; ++y) {
            for (int x = 0; x < fb.width; ++x) {
                if (fb.written[size_t(y) * fb.width + x] & flag) set.insert({x, y});
            }
        }
        return set;
    }

    // The texel (column, row) a written pixel took.
    Pixel texelAt(int x, int y) const { return {int(color(x, y)[0]), int(color(x, y)[1])}; }

    RasterInputs in;
    TextureCopy texture;
    FrameBuffer fb;
    int numRasterized = 0;
};

PixelSet where(int width, int height, bool (*keep)(int, int)) {
    PixelSet set;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (keep(x, y)) set.insert({x, y});
        }
    }
    return set;
}

const PixelSet kFifteen = where(16, 16, [](int x, int y) { return x + y <= 4; });

TEST_P(StagesRasterizer, FifteenPixelTriangleWithInterpolatedColour) {
    Corner a{0, 0}, b{4, 0}, c{0, 4};
    a.r = 1, a.g = 0, a.b = 0;
    b.r = 0, b.g = 1, b.b = 0;
    c.r = 0, c.g = 0, c.b = 1;
    a.a = b.a = c.a = 0.5f;
    draw(a, b, c);
    EXPECT_EQ(written(), kFifteen);
    EXPECT_EQ(written().count({5, 0}), 0u);
    EXPECT_EQ(numRasterized, 1);
    // The planes are exact here: r = 1 - x/4 - y/4, g = x/4, b = y/4.
    for (const Pixel& p : kFifteen) {
        const float* rgba = color(p.first, p.second);
        EXPECT_EQ(rgba[0], 1 - p.first / 4.0f - p.second / 4.0f);
        EXPECT_EQ(rgba[1], p.first / 4.0f);
        EXPECT_EQ(rgba[2], p.second / 4.0f);
        EXPECT_EQ(rgba[3], 0.5f);
    }
}

TEST_P(StagesRasterizer, ColourIsNotClamped) {
    Corner a{0, 0}, b{4, 0}, c{0, 4};
    a.r = b.r = c.r = 3.0f;
    a.g = b.g = c.g = -2.0f;
    draw(a, b, c);
    EXPECT_EQ(color(1, 1)[0], 3.0f);
    EXPECT_EQ(color(1, 1)[1], -2.0f);
}

struct CullCase {
    std::string name;
    bool culling;
    bool clockwise;
    bool drawn;
};

TEST_P(StagesRasterizer, CullingAndWinding) {
    const CullCase cases[] = {
        {"ccw_culling_on_drawn", true, false, true},
        {"cw_culling_on_culled", true, true, false},
        {"ccw_culling_off_drawn", false, false, true},
        {"cw_culling_off_filled_like_ccw", false, true, true},
    };
    for (const CullCase& c : cases) {
        SCOPED_TRACE(c.name);
        useFrameBuffer(16, 16);
        numRasterized = 0;
        in.cullFace = c.culling;
        if (c.clockwise)
            draw({0, 0}, {0, 4}, {4, 0});
        else
            draw({0, 0}, {4, 0}, {0, 4});
        EXPECT_EQ(written(), c.drawn ? kFifteen : PixelSet{});
        EXPECT_EQ(numRasterized, c.drawn ? 1 : 0);
    }
}

TEST_P(StagesRasterizer, ClockwiseFillMatchesCounterClockwiseColours) {
    Corner a{1.3f, 0.2f}, b{11.7f, 3.1f}, c{4.2f, 9.9f};
    a.r = 1, b.g = 0.5f, c.b = 0.25f;
    draw(a, b, c);
    const std::vector<float> ccw = fb.color;
    useFrameBuffer(16, 16);
    draw(a, c, b);
    EXPECT_EQ(fb.color, ccw);
}

TEST_P(StagesRasterizer, HalfValuesMoveUpByPointTwoInXAndYOnly) {
    // Left edge at x = 10.5 moves to 10.7, so column 10 is 1.4 (not 1.0)
    // outside that edge's unnormalised value and is no longer taken.
    draw({10.5f, 0}, {14, 0}, {10.5f, 2});
    for (const Pixel& p : written()) EXPECT_GE(p.first, 11) << p.first << "," << p.second;
    EXPECT_FALSE(written().empty());

    // Depth is left as computed. This once pinned 0.5 becoming 0.7, which
    // put a surface at exactly 0.5 behind one at 0.55.
    in.depthTest = true;
    for (float z : {0.5f, -0.5f, 0.25f}) {
        useFrameBuffer(16, 16);
        draw({0, 0, z}, {4, 0, z}, {0, 4, z});
        EXPECT_EQ(depth(1, 1), z) << "z " << z;
    }
    useFrameBuffer(16, 16);
    Corner a{0, 0, 0.55f}, b{6, 0, 0.55f}, c{0, 6, 0.55f};
    draw(a, b, c);
    a.z = b.z = c.z = 0.5f;
    a.r = b.r = c.r = 2;
    draw(a, b, c);
    EXPECT_EQ(color(1, 1)[0], 2) << "the surface at 0.5 is in front of the one at 0.55";
}

TEST_P(StagesRasterizer, WrittenRecordFlagsDepthOnlyWithTheDepthTest) {
    draw({0, 0, 0.5f}, {4, 0, 0.5f}, {0, 4, 0.5f});
    EXPECT_EQ(flagged(DepthWritten), PixelSet{}) << "no depth test: the depth array is not written";
    in.depthTest = true;
    draw({2, 0, 0.25f}, {8, 0, 0.25f}, {2, 6, 0.25f});
    const PixelSet second = where(16, 16, [](int x, int y) { return x >= 2 && (x - 2) + y <= 6; });
    EXPECT_EQ(flagged(DepthWritten), second);
    EXPECT_EQ(written().size(), (kFifteen.size() + second.size() - 6));  // six pixels lie in both
    // Pixels that fail the depth test are neither written nor flagged.
    useFrameBuffer(16, 16);
    draw({0, 0, 0.25f}, {4, 0, 0.25f}, {0, 4, 0.25f});
    fb.clearWritten();
    fb.color.assign(fb.color.size(), kUnwritten);
    draw({0, 0, 0.75f}, {8, 0, 0.75f}, {0, 8, 0.75f});
    const PixelSet behindNot = where(16, 16, [](int x, int y) { return x + y <= 8 && x + y > 4; });
    EXPECT_EQ(written(), behindNot);
    EXPECT_EQ(flagged(DepthWritten), behindNot);
}

struct DepthCase {
    std::string name;
    bool depthTest;
    float first, second;
    bool secondWins;
};

TEST_P(StagesRasterizer, DepthTestTolerance) {
    const DepthCase cases[] = {
        {"same_depth_keeps_first", true, 0.4f, 0.4f, false},
        {"nearer_by_less_than_tolerance_keeps_first", true, 0.4f, 0.4f - 0.5e-6f, false},
        {"nearer_by_more_than_tolerance_wins", true, 0.4f, 0.4f - 3e-6f, true},
        {"farther_keeps_first", true, 0.4f, 0.6f, false},
        {"test_off_later_always_wins", false, 0.4f, 0.9f, true},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        useFrameBuffer(16, 16);
        in.depthTest = c.depthTest;
        Corner a{0, 0, c.first}, b{6, 0, c.first}, d{0, 6, c.first};
        a.r = b.r = d.r = 1;
        draw(a, b, d);
        a.z = b.z = d.z = c.second;
        a.r = b.r = d.r = 2;
        draw(a, b, d);
        EXPECT_EQ(color(1, 1)[0], c.secondWins ? 2 : 1);
        if (c.depthTest) {
            EXPECT_EQ(depth(1, 1), c.secondWins ? c.second : c.first);  // stored without the tolerance
        } else {
            EXPECT_EQ(depth(1, 1), 1.0f);  // neither read nor written
        }
    }
}

TEST_P(StagesRasterizer, NaNDepthFailsTheTest) {
    in.depthTest = true;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    draw({0, 0, nan}, {4, 0, 0.5f}, {0, 4, 0.5f});
    EXPECT_TRUE(written().empty());
}

struct TexelCase {
    std::string name;
    float s, t;
    bool round;
    int wrap;
    Pixel texel;
};

TEST_P(StagesRasterizer, TexelChoiceAffine) {
    // 6 x 4 texture: fs = s * 5, ft = t * 3.
    const int clamp = wrapMode::clampToEdge, repeat = wrapMode::repeat;
    const TexelCase cases[] = {
        {"truncates", 0.52f, 0.5f, false, clamp, {2, 1}},  // fs = 2.6, ft = 1.5
        {"rounds", 0.52f, 0.5f, true, clamp, {3, 2}},
        {"one_is_last_texel", 1, 1, false, clamp, {5, 3}},
        {"one_rounded_is_last_texel", 1, 1, true, clamp, {5, 3}},
        {"zero_is_first_texel", 0, 0, false, clamp, {0, 0}},
        {"beyond_one_clamps", 1.5f, 2.0f, false, clamp, {5, 3}},
        {"below_zero_clamps", -0.5f, -3.0f, false, clamp, {0, 0}},
        {"beyond_one_repeats", 1.5f, 2.0f, false, repeat, {1, 2}},   // 7 mod 6, 6 mod 4
        {"below_zero_repeats", -0.5f, -3.0f, false, repeat, {4, 3}}, // -2 mod 6, -9 mod 4
        {"huge_repeats_exactly", 1e9f, -1e9f, false, repeat, {2, 0}},  // 5e9 mod 6, -3e9 mod 4
    };
    for (const TexelCase& c : cases) {
        SCOPED_TRACE(c.name);
        useFrameBuffer(16, 16);
        useTexture(6, 4, c.wrap);
        in.options.roundTexelCoords = c.round;
        Corner a{0, 0}, b{4, 0}, d{0, 4};
        a.s = b.s = d.s = c.s;
        a.t = b.t = d.t = c.t;
        a.r = b.r = d.r = 0.3f;  // vertex colour plays no part
        draw(a, b, d);
        EXPECT_EQ(written(), kFifteen);
        for (const Pixel& p : kFifteen) ASSERT_EQ(texelAt(p.first, p.second), c.texel) << p.first << "," << p.second;
        const float* rgba = color(0, 0);
        EXPECT_EQ(rgba[2], 100.0f + c.texel.first);  // all four components, alpha included
        EXPECT_EQ(rgba[3], 200.0f + c.texel.second);
    }
}

TEST_P(StagesRasterizer, TextureWithoutLevelUsesColour) {
    useTexture(4, 4);
    texture.levelCount = 0;
    texture.levels.clear();
    Corner a{0, 0}, b{4, 0}, c{0, 4};
    a.r = b.r = c.r = 0.625f;
    draw(a, b, c);
    EXPECT_EQ(color(1, 1)[0], 0.625f);
}

TEST_P(StagesRasterizer, TexturingOffIgnoresTexture) {
    useTexture(4, 4);
    in.texture2D = false;
    Corner a{0, 0}, b{4, 0}, c{0, 4};
    a.r = b.r = c.r = 0.625f;
    draw(a, b, c);
    EXPECT_EQ(color(1, 1)[0], 0.625f);
}

// A triangle whose rows never pass exactly through a vertex.
const Corner kTexturedCorners[3] = {
    {0.3f, 0.4f, 0.5f, 1, 1, 1, 1, 0.1f, 0.15f},
    {14.6f, 2.3f, 0.5f, 1, 1, 1, 1, 0.9f, 0.2f},
    {5.2f, 13.7f, 0.5f, 1, 1, 1, 1, 0.35f, 0.85f},
};

TEST_P(StagesRasterizer, PerspectiveWithEqualWMatchesAffine) {
    useTexture(64, 64);
    for (bool round : {false, true}) {
        in.options.roundTexelCoords = round;
        useFrameBuffer(16, 16);
        in.options.perspectiveTexturing = false;
        Corner a = kTexturedCorners[0], b = kTexturedCorners[1], c = kTexturedCorners[2];
        a.w = b.w = c.w = 2.5f;
        draw(a, b, c);
        const PixelSet pixels = written();
        std::vector<Pixel> affine;
        for (const Pixel& p : pixels) affine.push_back(texelAt(p.first, p.second));
        useFrameBuffer(16, 16);
        in.options.perspectiveTexturing = true;
        draw(a, b, c);
        ASSERT_EQ(written(), pixels);
        int same = 0, i = 0;
        for (const Pixel& p : pixels) {
            const Pixel texel = texelAt(p.first, p.second);
            EXPECT_LE(std::abs(texel.first - affine[i].first), 1);
            EXPECT_LE(std::abs(texel.second - affine[i].second), 1);
            same += texel == affine[i];
            ++i;
        }
        EXPECT_GE(same, int(pixels.size() * 9 / 10)) << "of " << pixels.size();
    }
}

TEST_P(StagesRasterizer, PerspectiveFollowsClipW) {
    // The true perspective-correct coordinate from screen barycentrics:
    // (sum l_i s_i / w_i) / (sum l_i / w_i).
    useTexture(64, 64);
    in.options.perspectiveTexturing = true;
    Corner v[3] = {kTexturedCorners[0], kTexturedCorners[1], kTexturedCorners[2]};
    v[0].w = 1, v[1].w = 4, v[2].w = 2;
    draw(v[0], v[1], v[2]);
    const double area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
    int checked = 0;
    for (const Pixel& p : written()) {
        const double x = p.first, y = p.second;
        const double l0 = ((v[1].x - x) * (v[2].y - y) - (v[1].y - y) * (v[2].x - x)) / area;
        const double l1 = ((v[2].x - x) * (v[0].y - y) - (v[2].y - y) * (v[0].x - x)) / area;
        const double l2 = 1 - l0 - l1;
        if (l0 < 0 || l1 < 0 || l2 < 0) continue;  // edge tolerance pixels extrapolate and clamp
        const double q = l0 / v[0].w + l1 / v[1].w + l2 / v[2].w;
        const double s = (l0 * v[0].s / v[0].w + l1 * v[1].s / v[1].w + l2 * v[2].s / v[2].w) / q;
        const double t = (l0 * v[0].t / v[0].w + l1 * v[1].t / v[1].w + l2 * v[2].t / v[2].w) / q;
        const Pixel texel = texelAt(p.first, p.second);
        EXPECT_NEAR(texel.first, s * 63, 1.01) << p.first << "," << p.second;
        EXPECT_NEAR(texel.second, t * 63, 1.01) << p.first << "," << p.second;
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

TEST_P(StagesRasterizer, PerspectiveRowThroughVertexTakesClampedTexel) {
    // Row 4 meets the apex (4, 4) from both of its edges: xL = xR, so u is
    // not finite and the clamp makes s = t = 1, the last texel.
    useTexture(8, 8);
    in.options.perspectiveTexturing = true;
    Corner a{0, 0}, b{8, 0}, c{4, 4};
    a.s = 0.1f, b.s = 0.2f, c.s = 0.3f;
    a.t = 0.1f, b.t = 0.2f, c.t = 0.3f;
    draw(a, b, c);
    ASSERT_EQ(written().count({4, 4}), 1u);
    EXPECT_EQ(texelAt(4, 4), Pixel(7, 7));
    EXPECT_EQ(texelAt(4, 1).first, 1);  // s = 0.1875 halfway along row 1: fs = 1.3125
}

TEST_P(StagesRasterizer, WritesOnlyInsideTheFrameBuffer) {
    useFrameBuffer(8, 6);
    // A vertex on the right edge (x = width) and one on the top (y = height).
    draw({0, 0}, {8, 0}, {0, 6});
    const PixelSet expected = where(8, 6, [](int x, int y) { return 6 * x + 8 * y <= 48 + 1; });
    EXPECT_EQ(written(), expected);
    // Far larger than the buffer on every side: all of it, nothing beyond.
    useFrameBuffer(8, 6);
    in.depthTest = true;
    draw({-1000, -1000}, {1000, -1000}, {0, 3000});
    EXPECT_EQ(written().size(), 48u);
}

TEST_P(StagesRasterizer, ZeroAreaCountedButWritesNothing) {
    draw({0, 0}, {4, 4}, {8, 8});
    draw({3, 3}, {3, 3}, {3, 3});
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(numRasterized, 2);
}

TEST_P(StagesRasterizer, NonFiniteCornersWriteNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    useTexture(4, 4);
    in.options.perspectiveTexturing = true;
    draw({nan, 0}, {4, 0}, {0, 4});
    draw({0, 0}, {inf, 0}, {0, 4});
    draw({0, -inf}, {4, 0}, {0, inf});
    EXPECT_TRUE(written().empty());
}

TEST_P(StagesRasterizer, HugeTextureCoordinatesStayInsideLevelZero) {
    useTexture(5, 3, 0);
    const float inf = std::numeric_limits<float>::infinity();
    Corner a{0, 0}, b{4, 0}, c{0, 4};
    a.s = 1e30f, b.s = -1e30f, c.s = inf;
    a.t = -inf, b.t = 3e9f, c.t = 0;
    draw(a, b, c);  // the sanitizer build would catch a read outside
    for (const Pixel& p : written()) {
        const Pixel texel = texelAt(p.first, p.second);
        EXPECT_GE(texel.first, 0);
        EXPECT_LT(texel.first, 5);
        EXPECT_GE(texel.second, 0);
        EXPECT_LT(texel.second, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(BothLoops, StagesRasterizer, ::testing::Values(RasterLoop::Reference, RasterLoop::Simd),
                         [](const ::testing::TestParamInfo<RasterLoop>& info) {
                             return info.param == RasterLoop::Reference ? "Reference" : "Simd";
                         });

}  // namespace
