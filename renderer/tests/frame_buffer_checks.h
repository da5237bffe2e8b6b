// What the rasterizer's comparison tests share: random raster state, and
// two frame buffers held to the same bits. GoogleTest, no GL.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "Records.h"
#include "Stages.h"

namespace test_support {

// Equal bits, or both NaN (the payload of a NaN is not part of the result).
inline bool sameBits(float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y || (std::isnan(a) && std::isnan(b));
}

// Colour, depth, written flags and pending bounds, bit for bit.
inline void expectSameFrameBuffer(const FrameBuffer& a, const FrameBuffer& b) {
    ASSERT_EQ(a.color.size(), b.color.size());
    for (size_t i = 0; i < a.color.size(); ++i) ASSERT_TRUE(sameBits(a.color[i], b.color[i])) << "colour float " << i;
    for (size_t i = 0; i < a.depth.size(); ++i) ASSERT_TRUE(sameBits(a.depth[i], b.depth[i])) << "depth " << i;
    EXPECT_EQ(a.written, b.written);
    EXPECT_EQ(a.pendingX0, b.pendingX0);
    EXPECT_EQ(a.pendingY0, b.pendingY0);
    EXPECT_EQ(a.pendingX1, b.pendingX1);
    EXPECT_EQ(a.pendingY1, b.pendingY1);
}

// The depth test, culling, texturing (from `texture`) and perspective
// texturing each on or off at random, under the designed rules or OpenGL's.
inline RasterInputs randomRasterInputs(std::mt19937& rng, const TextureCopy& texture, bool openGL) {
    std::uniform_int_distribution<int> coin(0, 1);
    RasterInputs in;
    in.depthTest = coin(rng);
    in.cullFace = coin(rng);
    in.texture2D = coin(rng);
    in.texture = &texture;
    in.options.perspectiveTexturing = coin(rng);
    in.rules.openGL = openGL;
    return in;
}

}  // namespace test_support
