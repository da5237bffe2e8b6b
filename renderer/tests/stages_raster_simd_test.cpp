// The SIMD pixel loop against the plain reference loop: on random triangles
// and random state, both must leave bit-identical frame buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Stages.h"
#include "frame_buffer_checks.h"
#include "test_support.h"

namespace {

using test_support::sameBits;

// One side of a comparison: a frame buffer and a texture of its own, and the
// count of its rasterized triangles.
struct Target {
    FrameBuffer fb;
    TextureCopy texture;
    int numRasterized = 0;
};

void prepare(Target& s, int width, int height, int textureWidth, int textureHeight, int wrapS, int wrapT,
             std::mt19937& rng) {
    test_support::resetFrameBuffer(s.fb, width, height, 0.0f);
    std::uniform_real_distribution<float> unit(0, 1);
    test_support::oneLevelTexture(s.texture, textureWidth, textureHeight, wrapS, [&](int, int, float* texel) {
        for (int i = 0; i < 4; ++i) texel[i] = unit(rng);
    });
    s.texture.wrapT = wrapT;
}

// Coordinates of several kinds: plain, on integers, on half values, and
// occasionally far out, so that spans, ties and the adjustment all occur.
float coordinate(std::mt19937& rng, float lo, float hi) {
    std::uniform_real_distribution<float> range(lo, hi);
    std::uniform_int_distribution<int> kind(0, 9);
    const float v = range(rng);
    switch (kind(rng)) {
        case 0:
            return std::floor(v);
        case 1:
            return std::floor(v) + 0.5f;
        case 2:
            return v * 40.0f;
        default:
            return v;
    }
}

// The texture state OpenGL's rules read, at random, the same on both
// copies: every filter (a mipmapped one over the full chain, or now and then
// over level 0 alone, which GL does not texture with), every wrap mode, every
// environment and an unknown one, border and environment colours, texels
// with any alpha.
void textureStateUnderOpenGLRules(std::mt19937& rng, int scene, TextureCopy& a, TextureCopy& b) {
    const int minFilters[] = {filterMode::nearest,
                              filterMode::linear,
                              filterMode::nearestMipmapNearest,
                              filterMode::linearMipmapNearest,
                              filterMode::nearestMipmapLinear,
                              filterMode::linearMipmapLinear};
    const int wraps[] = {wrapMode::repeat, wrapMode::clampToEdge, wrapMode::clamp, wrapMode::clampToBorder,
                         wrapMode::mirroredRepeat};
    const int envs[] = {envMode::replace, envMode::modulate, envMode::decal, envMode::blend, envMode::add, 0};
    std::uniform_int_distribution<int> minPick(0, 5), wrapPick(0, 4), envPick(0, 5), coin(0, 1), tenth(0, 9);
    std::uniform_real_distribution<float> unit(0, 1);
    const int minFilter = minFilters[minPick(rng)];
    const bool nearestBoth = coin(rng) != 0;  // the common case, read in place
    const int magFilter = nearestBoth ? filterMode::nearest : (coin(rng) ? filterMode::linear : filterMode::nearest);
    const bool fullChain = tenth(rng) != 0;
    const int wrapS = wraps[wrapPick(rng)], wrapT = wraps[wrapPick(rng)], env = envs[envPick(rng)];
    float border[4], envColor[4];
    for (float& c : border) c = unit(rng);
    for (float& c : envColor) c = unit(rng);
    for (TextureCopy* tex : {&a, &b}) {
        const int width = tex->width, height = tex->height;
        if (minFilter != filterMode::nearest && minFilter != filterMode::linear && fullChain) {
            std::vector<TextureLevelSize> sizes;
            for (int level = 0;; ++level) {
                const int w = std::max(1, width >> level), h = std::max(1, height >> level);
                sizes.push_back({w, h});
                if (w == 1 && h == 1) break;
            }
            std::mt19937 texelRng(scene);
            shapeTextureCopy(*tex, sizes);
            for (float& texel : tex->block) texel = unit(texelRng);
        }
        tex->minFilter = nearestBoth ? filterMode::nearest : minFilter;
        tex->magFilter = magFilter;
        tex->wrapS = wrapS;
        tex->wrapT = wrapT;
        tex->envMode = env;
        std::copy(std::begin(border), std::end(border), tex->borderColor);
        std::copy(std::begin(envColor), std::end(envColor), tex->envColor);
    }
}

TEST(StagesRasterSimd, BitIdenticalToReferenceOnRandomTriangles) {
    // Once under the designed rules and once under OpenGL's, whose SIMD
    // choice takes spans in lanes, textured ones with every filter, wrap
    // mode and environment.
    for (const bool openGL : {false, true}) {
        SCOPED_TRACE(openGL ? "OpenGL rules" : "designed rules");
        std::mt19937 rng(20240611);
        std::uniform_real_distribution<float> unit(0, 1), texCoord(-1.5f, 2.5f), clipW(0.2f, 5.0f);
        std::uniform_int_distribution<int> coin(0, 1), size(1, 9), count(1, 12);
        const int sizes[][2] = {{61, 47}, {64, 64}, {5, 3}, {1, 1}, {130, 7}};
        int compared = 0, pixelsWritten = 0;
        Target reference, simd;  // prepare() resets everything a scene uses
        for (int scene = 0; scene < 400; ++scene) {
            const int* fb = sizes[scene % 5];
            const int tw = size(rng) * (coin(rng) ? 1 : 7), th = size(rng);
            const int wrapS = coin(rng) ? wrapMode::repeat : wrapMode::clampToEdge,
                      wrapT = coin(rng) ? wrapMode::repeat : wrapMode::clampToEdge;
            std::mt19937 texRng(scene);
            prepare(reference, fb[0], fb[1], tw, th, wrapS, wrapT, texRng);
            texRng.seed(scene);
            prepare(simd, fb[0], fb[1], tw, th, wrapS, wrapT, texRng);

            const bool depth = coin(rng), cull = coin(rng), textured = coin(rng);
            RasterInputs in;
            in.depthTest = depth;
            in.cullFace = cull;
            in.texture2D = textured;
            in.options.perspectiveTexturing = coin(rng);
            in.options.roundTexelCoords = coin(rng);
            if (openGL) {
                in.rules.openGL = true;
                textureStateUnderOpenGLRules(rng, scene, reference.texture, simd.texture);
            }
            RasterInputs inReference = in, inSimd = in;
            inReference.texture = &reference.texture;
            inSimd.texture = &simd.texture;
            const float lo = -0.3f * fb[0], hi = 1.3f * fb[0];
            const int triangles = count(rng);
            int countReference = 0, countSimd = 0;
            for (int i = 0; i < triangles; ++i) {
                Vertex window[3], clip[3];
                for (int k = 0; k < 3; ++k) {
                    window[k].position[0] = coordinate(rng, lo, hi);
                    window[k].position[1] = coordinate(rng, -0.3f * fb[1], 1.3f * fb[1]);
                    window[k].position[2] = coin(rng) ? unit(rng) : 0.5f;
                    window[k].position[3] = 1;
                    for (float& c : window[k].color) c = unit(rng);
                    window[k].texCoord[0] = texCoord(rng);
                    window[k].texCoord[1] = texCoord(rng);
                    clip[k].position[3] = clipW(rng);
                    if (openGL && scene % 4 == 0) clip[k].position[3] = 1.5f;  // a flat projection: no divide
                }
                stage::rasterize(inReference, window, clip, reference.fb, countReference, RasterLoop::Reference);
                stage::rasterize(inSimd, window, clip, simd.fb, countSimd, RasterLoop::Simd);
            }
            ASSERT_EQ(countReference, countSimd) << "scene " << scene;
            const auto& a = reference.fb;
            const auto& b = simd.fb;
            for (size_t i = 0; i < a.color.size(); ++i) {
                ASSERT_TRUE(sameBits(a.color[i], b.color[i]))
                    << "scene " << scene << " colour float " << i << ": " << a.color[i] << " vs " << b.color[i];
                pixelsWritten += a.color[i] != 0.0f;
            }
            for (size_t i = 0; i < a.depth.size(); ++i) {
                ASSERT_TRUE(sameBits(a.depth[i], b.depth[i])) << "scene " << scene << " depth " << i;
            }
            ASSERT_EQ(a.written, b.written) << "scene " << scene;
            ASSERT_EQ(a.hasPending(), b.hasPending()) << "scene " << scene;
            ++compared;
        }
        EXPECT_EQ(compared, 400);
        EXPECT_GT(pixelsWritten, 100000);  // the scenes really drew something
    }
}

// Large coordinates make the edge values round coarsely; the row narrowing
// must still keep every pixel the plain test takes. The hard case is a long,
// nearly horizontal edge lying on a pixel row: its x coefficient is tiny
// while the rounding of b * y + c is coarse, so the whole row hangs on the
// rounding.
TEST(StagesRasterSimd, BitIdenticalOnSliversAndLargeCoordinates) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> jitter(-1, 1), unit(0, 1);
    std::uniform_int_distribution<int> row(0, 52);
    const float tilts[] = {0.0f, 1e-6f, 1e-4f, 1e-2f};
    Target reference, simd;
    for (int trial = 0; trial < 2000; ++trial) {
        std::mt19937 texRng(trial);
        prepare(reference, 67, 53, 4, 4, wrapMode::repeat, wrapMode::repeat, texRng);
        texRng.seed(trial);
        prepare(simd, 67, 53, 4, 4, wrapMode::repeat, wrapMode::repeat, texRng);
        const float scale = std::pow(10.0f, float(trial % 9));  // up to 1e8
        const float spread = trial % 3 == 0 ? 0.01f : trial % 3 == 1 ? 1.0f : 5.0f;
        float corners[3][2];
        if (trial % 2 == 0) {
            // A diagonal sliver through the buffer.
            const float x0 = 30 + 30 * jitter(rng), y0 = 25 + 25 * jitter(rng);
            const float dx = jitter(rng) * scale, dy = jitter(rng) * scale;
            const float c[3][2] = {{x0 - dx, y0 - dy},
                                   {x0 + dx, y0 + dy},
                                   {x0 + dx + spread * jitter(rng), y0 + dy + spread * jitter(rng)}};
            std::memcpy(corners, c, sizeof c);
        } else {
            // A long edge on (or just off) row y, the third corner above or below.
            const float y = float(row(rng)), tilt = tilts[(trial / 2) % 4] * jitter(rng);
            const float c[3][2] = {{-scale * unit(rng), y},
                                   {67 + scale * unit(rng), y + tilt},
                                   {67 * unit(rng), y + spread * jitter(rng)}};
            std::memcpy(corners, c, sizeof c);
        }
        Vertex window[3], clip[3];
        for (int k = 0; k < 3; ++k) {
            window[k].position[0] = corners[k][0];
            window[k].position[1] = corners[k][1];
            window[k].position[2] = unit(rng);
            for (float& c : window[k].color) c = unit(rng);
            clip[k].position[3] = 1;
        }
        const RasterInputs in;
        stage::rasterize(in, window, clip, reference.fb, reference.numRasterized, RasterLoop::Reference);
        stage::rasterize(in, window, clip, simd.fb, simd.numRasterized, RasterLoop::Simd);
        for (size_t i = 0; i < reference.fb.color.size(); ++i) {
            ASSERT_TRUE(sameBits(reference.fb.color[i], simd.fb.color[i])) << "trial " << trial << " float " << i;
        }
    }
}

}  // namespace
