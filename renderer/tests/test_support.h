// Builders the renderer's tests and benchmarks share: vertices, texture
// copies and frame buffers in a known state. No GL.
#pragma once

#include <cstddef>

#include "Records.h"
#include "TextureCopy.h"

namespace test_support {

// A vertex at (x, y, z, w); every other attribute 0.
inline Vertex vertexAt(float x, float y, float z = 0, float w = 1) {
    Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = w;
    return v;
}

// A frame buffer of width x height with every colour float `color`, every
// depth 1 and nothing written or pending.
inline void resetFrameBuffer(FrameBuffer& fb, int width, int height, float color) {
    fb.resize(width, height);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    fb.color.assign(pixels * 4, color);
    fb.depth.assign(pixels, 1.0f);
    fb.clearWritten();
}

// A one-level width x height texture copy with the given wrap mode in both
// directions, texel (c, r) set by texel(c, r, rgba).
template <class TexelFn>
void oneLevelTexture(TextureCopy& tex, int width, int height, int wrap, TexelFn texel) {
    shapeTextureCopy(tex, {{width, height}});
    tex.wrapS = tex.wrapT = wrap;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            texel(c, r, tex.levels[0] + (static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + c) * 4);
}

}  // namespace test_support
