// Texture sampling as OpenGL 1.x does it (see TextureSampling.h).
//
// Indices are worked out from floats that may be huge, infinite or NaN (a
// texture coordinate far outside 0..1, a needle triangle): every index goes
// through one routine that keeps it inside the level, so no lookup can leave
// the copy.
#include "TextureSampling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace texsample {
namespace {

bool isMipmapFilter(int filter) {
    return filter == filterMode::nearestMipmapNearest || filter == filterMode::linearMipmapNearest ||
           filter == filterMode::nearestMipmapLinear || filter == filterMode::linearMipmapLinear;
}

// Linear within a level: GL_LINEAR and the two LINEAR_MIPMAP_* filters.
bool isLinearWithinLevel(int filter) {
    return filter == filterMode::linear || filter == filterMode::linearMipmapNearest ||
           filter == filterMode::linearMipmapLinear;
}

int levelSide(int side, int level) { return std::max(1, side >> level); }

// Texel index i of a level `size` texels wide under `wrap`; false when it
// falls on the border (GL_CLAMP and GL_CLAMP_TO_BORDER outside the image).
// i is a floor already, as a double so that any float fits.
bool wrapIndex(double i, int size, int wrap, int& out) {
    if (i >= 0 && i < size) {  // the common case, for every mode
        out = static_cast<int>(i);
        return true;
    }
    if (std::isnan(i)) i = 0;
    switch (wrap) {
        case wrapMode::repeat: {
            if (std::isinf(i)) i = 0;
            double m = std::fmod(i, static_cast<double>(size));  // exact
            if (m < 0) m += size;
            out = static_cast<int>(m);
            return true;
        }
        case wrapMode::mirroredRepeat: {
            if (std::isinf(i)) i = 0;
            double m = std::fmod(i, 2.0 * size);
            if (m < 0) m += 2.0 * size;
            out = m < size ? static_cast<int>(m) : static_cast<int>(2.0 * size - 1 - m);
            return true;
        }
        case wrapMode::clamp:
        case wrapMode::clampToBorder:
            if (i < 0 || i >= size) return false;
            out = static_cast<int>(i);
            return true;
        default:  // GL_CLAMP_TO_EDGE, and anything GL would not have accepted
            out = i < 0 ? 0 : (i >= size ? size - 1 : static_cast<int>(i));
            return true;
    }
}

// GL_CLAMP clamps the coordinate to 0..1 before filtering; for nearest
// filtering that makes it the same as GL_CLAMP_TO_EDGE.
float clampedCoordinate(float s, int wrap) {
    if (wrap != wrapMode::clamp) return s;
    return s > 0.0f ? (s < 1.0f ? s : 1.0f) : 0.0f;  // NaN becomes 0
}

struct Level {
    const float* texels;
    int width, height;
};

void copyTexel(const Sampler& sm, const Level& level, int i, int j, bool inS, bool inT, float out[4]) {
    const float* texel =
        inS && inT ? level.texels + 4 * (static_cast<std::size_t>(j) * level.width + i) : sm.texture->borderColor;
    for (int k = 0; k < 4; ++k) out[k] = texel[k];
}

void nearest(const Sampler& sm, const Level& level, float s, float t, float out[4]) {
    const float u = clampedCoordinate(s, sm.wrapS) * static_cast<float>(level.width);
    const float v = clampedCoordinate(t, sm.wrapT) * static_cast<float>(level.height);
    if (u >= 0.0f && u < static_cast<float>(level.width) && v >= 0.0f && v < static_cast<float>(level.height)) {
        // Inside the level (so not NaN): every wrap mode takes the floor as it is.
        copyTexel(sm, level, static_cast<int>(u), static_cast<int>(v), true, true, out);
        return;
    }
    // Under GL_CLAMP, s = 1 gives u = width: the last texel, not the border.
    const int wrapS = sm.wrapS == wrapMode::clamp ? wrapMode::clampToEdge : sm.wrapS;
    const int wrapT = sm.wrapT == wrapMode::clamp ? wrapMode::clampToEdge : sm.wrapT;
    int i = 0, j = 0;
    const bool inS = wrapIndex(std::floor(static_cast<double>(u)), level.width, wrapS, i);
    const bool inT = wrapIndex(std::floor(static_cast<double>(v)), level.height, wrapT, j);
    copyTexel(sm, level, i, j, inS, inT, out);
}

void linear(const Sampler& sm, const Level& level, float s, float t, float out[4]) {
    const float u = clampedCoordinate(s, sm.wrapS) * static_cast<float>(level.width) - 0.5f;
    const float v = clampedCoordinate(t, sm.wrapT) * static_cast<float>(level.height) - 0.5f;
    const float fu = std::floor(u), fv = std::floor(v);
    // A NaN or infinite coordinate has no fraction: weight it all on one texel.
    const float a = std::isfinite(u) ? u - fu : 0.0f;
    const float b = std::isfinite(v) ? v - fv : 0.0f;
    const float *t00, *t10, *t01, *t11;
    float border[4][4];
    if (fu >= 0.0f && fu < static_cast<float>(level.width - 1) && fv >= 0.0f &&
        fv < static_cast<float>(level.height - 1)) {
        // All four texels inside the level: no mode wraps or clamps them.
        t00 = level.texels + 4 * (static_cast<std::size_t>(fv) * level.width + static_cast<std::size_t>(fu));
        t10 = t00 + 4;
        t01 = t00 + 4 * static_cast<std::size_t>(level.width);
        t11 = t01 + 4;
    } else {
        int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
        const bool in0 = wrapIndex(fu, level.width, sm.wrapS, i0);
        const bool in1 = wrapIndex(static_cast<double>(fu) + 1, level.width, sm.wrapS, i1);
        const bool jn0 = wrapIndex(fv, level.height, sm.wrapT, j0);
        const bool jn1 = wrapIndex(static_cast<double>(fv) + 1, level.height, sm.wrapT, j1);
        copyTexel(sm, level, i0, j0, in0, jn0, border[0]);
        copyTexel(sm, level, i1, j0, in1, jn0, border[1]);
        copyTexel(sm, level, i0, j1, in0, jn1, border[2]);
        copyTexel(sm, level, i1, j1, in1, jn1, border[3]);
        t00 = border[0], t10 = border[1], t01 = border[2], t11 = border[3];
    }
    for (int k = 0; k < 4; ++k) {
        const float bottom = t00[k] + a * (t10[k] - t00[k]);
        const float top = t01[k] + a * (t11[k] - t01[k]);
        out[k] = bottom + b * (top - bottom);
    }
}

void filterLevel(const Sampler& sm, int level, bool linearFilter, float s, float t, float out[4]) {
    const TextureCopy& tex = *sm.texture;
    const Level l{tex.levels[static_cast<std::size_t>(level)], levelSide(tex.width, level),
                  levelSide(tex.height, level)};
    if (linearFilter) {
        linear(sm, l, s, t, out);
    } else {
        nearest(sm, l, s, t, out);
    }
}

}  // namespace

bool prepareSampler(const TextureCopy& texture, Sampler& sampler) {
    sampler = Sampler{};
    if (texture.levelCount <= 0 || texture.levels.empty() || texture.levels[0] == nullptr || texture.width <= 0 ||
        texture.height <= 0)
        return false;
    // The levels are trusted only in the shape a full chain has: level i of
    // max(1, side >> i) texels, one after another in the block.
    std::size_t offset = 0;
    int usable = 0;
    for (int i = 0; i < texture.levelCount && i < static_cast<int>(texture.levels.size()); ++i) {
        const std::size_t texels = static_cast<std::size_t>(levelSide(texture.width, i)) *
                                   static_cast<std::size_t>(levelSide(texture.height, i)) * 4;
        if (texture.levels[static_cast<std::size_t>(i)] != texture.block.data() + offset ||
            offset + texels > texture.block.size())
            break;
        offset += texels;
        usable = i + 1;
    }
    if (usable == 0) return false;
    const bool fullChain = levelSide(texture.width, usable - 1) == 1 && levelSide(texture.height, usable - 1) == 1;

    sampler.texture = &texture;
    sampler.levelCount = usable;
    sampler.minFilter = texture.minFilter;
    sampler.magFilter = texture.magFilter;
    sampler.mipmapped = isMipmapFilter(texture.minFilter);
    if (sampler.mipmapped && !fullChain) return false;  // incomplete: GL textures nothing
    sampler.magnifyUpTo =
        texture.magFilter == filterMode::linear && (texture.minFilter == filterMode::nearestMipmapNearest ||
                                                    texture.minFilter == filterMode::nearestMipmapLinear)
            ? 0.5f
            : 0.0f;
    sampler.lodMatters = sampler.mipmapped || texture.minFilter != texture.magFilter;
    sampler.nearestOnly = texture.minFilter == filterMode::nearest && texture.magFilter == filterMode::nearest;
    sampler.wrapS = texture.wrapS;
    sampler.wrapT = texture.wrapT;
    return true;
}

float levelOfDetail(float dudx, float dvdx, float dudy, float dvdy) {
    const float x = dudx * dudx + dvdx * dvdx;
    const float y = dudy * dudy + dvdy * dvdy;
    if (std::isnan(x) || std::isnan(y)) return -1000.0f;
    const float rho2 = x > y ? x : y;
    if (std::isinf(rho2)) return 1000.0f;
    if (rho2 <= 0.0f) return -1000.0f;
    // llvmpipe takes log2 of rho squared, halved, with log2 approximated by
    // the exponent plus the mantissa's fraction (exact at powers of two, up
    // to 0.086 low between them); measured, it draws exactly these levels.
    // Read from the float's bits: a normal rho^2 is (1 + m) * 2^e with m in
    // [0, 1), so log2 is taken as e + m. A subnormal one is far below any
    // level anyway.
    if (rho2 < std::numeric_limits<float>::min()) return -1000.0f;
    const auto bits = std::bit_cast<std::uint32_t>(rho2);
    const int exponent = static_cast<int>(bits >> 23) - 127;
    const float fraction = static_cast<float>(bits & 0x7FFFFFu) * (1.0f / 8388608.0f);
    return 0.5f * (static_cast<float>(exponent) + fraction);
}

void sample(const Sampler& sm, float s, float t, float lambda, float out[4]) {
    const bool minify = lambda > sm.magnifyUpTo;  // NaN magnifies
    if (!minify) {
        filterLevel(sm, 0, sm.magFilter == filterMode::linear, s, t, out);
        return;
    }
    const bool linearFilter = isLinearWithinLevel(sm.minFilter);
    const int last = sm.levelCount - 1;
    if (sm.minFilter == filterMode::nearestMipmapNearest || sm.minFilter == filterMode::linearMipmapNearest) {
        // The level nearest to lambda; a half rounds down.
        const float d = lambda <= 0.5f ? 0.0f : std::ceil(std::min(lambda, 1000.0f) + 0.5f) - 1.0f;
        filterLevel(sm, std::min(static_cast<int>(d), last), linearFilter, s, t, out);
        return;
    }
    if (sm.minFilter == filterMode::nearestMipmapLinear || sm.minFilter == filterMode::linearMipmapLinear) {
        if (lambda >= static_cast<float>(last)) {
            filterLevel(sm, last, linearFilter, s, t, out);
            return;
        }
        const int d = static_cast<int>(lambda);  // lambda > 0 here
        // The weight between the two levels in 1/256 steps, as llvmpipe
        // blends them.
        const float weight = std::floor((lambda - static_cast<float>(d)) * 256.0f) / 256.0f;
        float lower[4], upper[4];
        filterLevel(sm, d, linearFilter, s, t, lower);
        filterLevel(sm, d + 1, linearFilter, s, t, upper);
        for (int k = 0; k < 4; ++k) out[k] = lower[k] + weight * (upper[k] - lower[k]);
        return;
    }
    filterLevel(sm, 0, linearFilter, s, t, out);  // GL_NEAREST or GL_LINEAR: level 0 only
}

}  // namespace texsample
