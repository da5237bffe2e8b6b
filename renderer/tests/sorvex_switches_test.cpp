// Sorvex's four switches: a stage that is off declines and changes nothing;
// one that is on runs its kernel on the renderer's snapshot, with the
// rasterizer's options and counter taken from the Sorvex. No window needed:
// none of this makes a GL call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Sorvex.h"
#include "test_support.h"

namespace {

using test_support::vertexAt;

bool sameBits(const VertexList& a, const VertexList& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0;
}

// A triangle and its clip records, covering pixel (1, 1) of an 8 x 8 buffer.
struct Triangle {
    Vertex window[3] = {vertexAt(0, 0), vertexAt(4, 0), vertexAt(0, 4)};
    Vertex clip[3] = {vertexAt(0, 0), vertexAt(0, 0), vertexAt(0, 0)};
    Triangle() {
        for (Vertex& v : window) v.color[0] = 1;
    }
};

const float* pixel(const FrameBuffer& fb, int x, int y) {
    return &fb.color[(static_cast<size_t>(y) * fb.width + x) * 4];
}

TEST(SorvexSwitches, EachStageOffDeclinesAndChangesNothing) {
    Sorvex s;  // every switch starts off
    s.light0Enabled = 1;
    s.lightAmbient[0] = s.materialAmbient[0] = 1;
    const VertexList polygon{vertexAt(-5, -5), vertexAt(5, -5), vertexAt(0, 5)};
    const VertexList marker{vertexAt(9, 9)};

    VertexList lit = polygon;
    EXPECT_FALSE(s.lightVertices(lit));
    EXPECT_TRUE(sameBits(lit, polygon));

    VertexList out = marker;
    EXPECT_FALSE(s.clipPolygon(polygon, out));
    EXPECT_TRUE(sameBits(out, marker));
    EXPECT_FALSE(s.triangulate(polygon, out));
    EXPECT_TRUE(sameBits(out, marker));

    test_support::resetFrameBuffer(s.frameBuffer, 8, 8, -7);
    const Triangle t;
    EXPECT_FALSE(s.rasterizeTriangle(t.window, t.clip));
    EXPECT_EQ(pixel(s.frameBuffer, 1, 1)[0], -7);
    EXPECT_FALSE(s.frameBuffer.hasPending());
    EXPECT_EQ(s.numRasterized, 0);
}

TEST(SorvexSwitches, StagesOnRunTheirKernelsOnTheSnapshot) {
    Sorvex s;
    s.lightingStageOn = s.clippingStageOn = s.triangulationStageOn = s.rasterizationStageOn = true;

    // Lighting reads the captured material and light: ambient only here.
    s.light0Enabled = 1;
    s.materialAmbient[1] = 0.5f;
    s.lightAmbient[1] = 0.5f;
    s.lightPosition[2] = 1;
    VertexList polygon{vertexAt(0, 0, -1)};
    EXPECT_TRUE(s.lightVertices(polygon));
    EXPECT_EQ(polygon[0].color[1], 0.25f);

    VertexList clipped;
    EXPECT_TRUE(s.clipPolygon({vertexAt(-2, -2), vertexAt(2, -2), vertexAt(0, 0.5f)}, clipped));
    EXPECT_EQ(clipped.size(), 5u);  // cut by the left, right and bottom planes
    VertexList fan;
    EXPECT_TRUE(s.triangulate(clipped, fan));
    EXPECT_EQ(fan.size(), 9u);

    // The rasterizer counts into the Sorvex and takes its options: a 2 x 1
    // texture whose coordinate 0.5 picks column 0 by truncation and column 1
    // when rounded.
    test_support::resetFrameBuffer(s.frameBuffer, 8, 8, -7);
    test_support::oneLevelTexture(s.texture, 2, 1, wrapMode::repeat,
                                  [](int c, int, float* texel) { texel[0] = 10.0f + c; });
    s.texture2DEnabled = 1;
    Triangle t;
    for (Vertex& v : t.window) v.texCoord[0] = 0.5f;
    EXPECT_TRUE(s.rasterizeTriangle(t.window, t.clip));
    EXPECT_EQ(s.numRasterized, 1);
    EXPECT_EQ(pixel(s.frameBuffer, 1, 1)[0], 10.0f);
    s.rasterOptions.roundTexelCoords = true;
    EXPECT_TRUE(s.rasterizeTriangle(t.window, t.clip));
    EXPECT_EQ(s.numRasterized, 2);
    EXPECT_EQ(pixel(s.frameBuffer, 1, 1)[0], 11.0f);

    // Culling comes from the snapshot too: the clockwise twin is not counted.
    s.cullFaceEnabled = 1;
    std::swap(t.window[1], t.window[2]);
    EXPECT_TRUE(s.rasterizeTriangle(t.window, t.clip));
    EXPECT_EQ(s.numRasterized, 2);
}

}  // namespace
