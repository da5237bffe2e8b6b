// Texture sampling and the texture environment as OpenGL 1.x does them, for
// the rasterizer under OpenGL's rules: the level of detail from the
// derivatives of the texture coordinates, nearest and linear filtering within
// a level and between levels, the wrap modes, and the environment that
// combines texel and fragment colour. No GL: the texture is the software's
// TextureCopy.
//
// Coordinates: s and t are the texture coordinates (0..1 across the image);
// u = s * width and v = t * height are in texels of a level, texel (i, j)
// covering [i, i + 1) x [j, j + 1). Row 0 is the image's first row, at t = 0.
//
// Where GL leaves the choice to the implementation, the choices follow what
// Mesa's llvmpipe draws, measured against it (the level of detail with its
// approximation of log2, the 8-bit weight between two levels).
#pragma once

#include <algorithm>
#include <cstddef>

#include "TextureCopy.h"

namespace texsample {

// v clamped to 0..1, NaN to 0; branch-free (maxss, minss).
inline float unitClamp(float v) {
    const float atLeast0 = 0.0f < v ? v : 0.0f;
    return atLeast0 < 1.0f ? atLeast0 : 1.0f;
}

// A texture ready to sample: its state checked once per triangle.
struct Sampler {
    const TextureCopy* texture = nullptr;
    int levelCount = 0;      // levels usable: all, or level 0 only when the copy's shape is not a full chain
    bool mipmapped = false;  // the minification filter reads more than level 0
    int minFilter = filterMode::nearest;
    int magFilter = filterMode::nearest;
    float magnifyUpTo = 0;  // lambda at or below this magnifies (GL's c)
    int wrapS = wrapMode::repeat;
    int wrapT = wrapMode::repeat;
    // Both filters are the same and level 0 is the only one read: the level
    // of detail changes nothing, and need not be worked out.
    bool lodMatters = true;
    // GL_NEAREST both ways: always the one texel of level 0 under (s, t).
    bool nearestOnly = false;
};

// Fills sampler from texture; false when GL would not texture at all: no
// image, or a mipmapping minification filter on a copy without every level
// down to 1 x 1 (an incomplete texture).
bool prepareSampler(const TextureCopy& texture, Sampler& sampler);

// GL's lambda for the derivatives of u and v (in level-0 texels) along x and
// y: log2 of rho, rho the longer of the two derivative vectors. Zero
// derivatives, or a NaN among them, give a very negative value (magnified);
// an infinite one a very large value (the smallest level).
float levelOfDetail(float dudx, float dvdx, float dudy, float dvdy);

// The filtered texel at (s, t) for level of detail lambda, RGBA.
void sample(const Sampler& sampler, float s, float t, float lambda, float out[4]);

// The texel of a nearestOnly sampler at (s, t) when it lies inside level 0
// without wrapping (the common case, read in place); null otherwise, and
// then sample() finds it. The same texel sample() would take.
inline const float* nearestTexelInside(const Sampler& sm, float s, float t) {
    const TextureCopy& tex = *sm.texture;
    const float u = s * static_cast<float>(tex.width), v = t * static_cast<float>(tex.height);
    if (!(u >= 0.0f && u < static_cast<float>(tex.width) && v >= 0.0f && v < static_cast<float>(tex.height)))
        return nullptr;  // also for NaN
    return tex.levels[0] +
           4 * (static_cast<std::size_t>(v) * static_cast<std::size_t>(tex.width) + static_cast<std::size_t>(u));
}

// The texture environment: the fragment's colour (clamped to 0..1) combined
// with the texel as GL's mode says; an unknown mode replaces. Forced inline:
// it runs once per textured pixel, and as a call it cost a quarter of the
// pixel's time.
[[gnu::always_inline]] inline void applyEnvironment(int mode, const float envColor[4], const float texel[4],
                                                    const float fragment[4], float out[4]) {
    float f[4];
    for (int k = 0; k < 4; ++k) f[k] = unitClamp(fragment[k]);
    const float at = texel[3];
    switch (mode) {
        case envMode::modulate:
            for (int k = 0; k < 4; ++k) out[k] = f[k] * texel[k];
            return;
        case envMode::decal:
            for (int k = 0; k < 3; ++k) out[k] = f[k] * (1.0f - at) + texel[k] * at;
            out[3] = f[3];
            return;
        case envMode::blend:
            for (int k = 0; k < 3; ++k) out[k] = f[k] * (1.0f - texel[k]) + envColor[k] * texel[k];
            out[3] = f[3] * at;
            return;
        case envMode::add:
            for (int k = 0; k < 3; ++k) out[k] = std::min(f[k] + texel[k], 1.0f);
            out[3] = f[3] * at;
            return;
        default:  // GL_REPLACE
            for (int k = 0; k < 4; ++k) out[k] = texel[k];
            return;
    }
}

}  // namespace texsample
