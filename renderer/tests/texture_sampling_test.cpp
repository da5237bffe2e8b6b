// Texture sampling under OpenGL's rules, without a rasterizer: the level of
// detail, linear weights, wrap modes, the choice of level and the texture
// environment, on small textures whose right answers follow from GL's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "TextureSampling.h"
#include "test_support.h"

namespace {

// A width x 1 texture whose texel i is (i, 0, 0, 1) / 8; border colour blue.
TextureCopy row(int width, int wrap, int filter) {
    TextureCopy tex;
    test_support::oneLevelTexture(tex, width, 1, wrap, [](int c, int, float* texel) {
        texel[0] = c / 8.0f, texel[1] = 0, texel[2] = 0, texel[3] = 1;
    });
    tex.minFilter = tex.magFilter = filter;
    tex.borderColor[2] = 1;
    return tex;
}

// Red of the sample at s (t in the middle of the row), magnified.
float redAt(const TextureCopy& tex, float s) {
    texsample::Sampler sampler;
    EXPECT_TRUE(texsample::prepareSampler(tex, sampler));
    float out[4];
    texsample::sample(sampler, s, 0.5f, -1.0f, out);
    return out[0];
}

TEST(TextureSampling, LevelOfDetailFromTheLongerDerivative) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        float dudx, dvdx, dudy, dvdy, lambda;
    };
    const Case cases[] = {
        {"one_texel_per_pixel", 1, 0, 0, 1, 0},
        {"two", 2, 0, 0, 2, 1},
        {"longer_axis_counts", 1, 0, 0, 8, 3},
        {"diagonal_length", 2, 2, 0, 0, 1.5f},  // rho^2 = 8
        // Between powers of two llvmpipe's log2 runs low: rho^2 = 9 gives
        // 0.5 * (3 + 0.125), not log2(3) = 1.585.
        {"between_powers_of_two", 3, 0, 0, 3, 1.5625f},
        {"magnified", 0.25f, 0, 0, 0.25f, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(texsample::levelOfDetail(c.dudx, c.dvdx, c.dudy, c.dvdy), c.lambda);
    }
    EXPECT_LT(texsample::levelOfDetail(0, 0, 0, 0), -100);    // no change: magnified
    EXPECT_LT(texsample::levelOfDetail(nan, 0, 0, 1), -100);  // NaN: magnified
    EXPECT_GT(texsample::levelOfDetail(inf, 0, 0, 1), 100);   // infinite: the smallest level
}

TEST(TextureSampling, LinearWeightsAndWrapModes) {
    // Eight texels; with linear filtering texel centres sit at u = i + 0.5.
    struct Case {
        std::string name;
        int wrap, filter;
        float s, red, blue;
    };
    const Case cases[] = {
        {"nearest_floor", wrapMode::repeat, filterMode::nearest, 3.999f / 8, 3 / 8.0f, 0},
        {"nearest_on_a_boundary", wrapMode::repeat, filterMode::nearest, 4.0f / 8, 4 / 8.0f, 0},
        {"linear_quarter_way", wrapMode::repeat, filterMode::linear, 2.75f / 8, 2.25f / 8, 0},
        {"linear_at_a_texel_centre", wrapMode::repeat, filterMode::linear, 5.5f / 8, 5 / 8.0f, 0},
        // REPEAT blends the last texel with the first across s = 0.
        {"linear_repeat_across_zero", wrapMode::repeat, filterMode::linear, 0.0f, 3.5f / 8, 0},
        {"nearest_repeat_below_zero", wrapMode::repeat, filterMode::nearest, -0.25f, 6 / 8.0f, 0},
        {"nearest_repeat_far_out", wrapMode::repeat, filterMode::nearest, 1000.3f, 2 / 8.0f, 0},
        {"nearest_mirrored", wrapMode::mirroredRepeat, filterMode::nearest, 1.25f, 5 / 8.0f, 0},
        {"nearest_mirrored_below_zero", wrapMode::mirroredRepeat, filterMode::nearest, -0.3f, 2 / 8.0f, 0},
        {"edge_clamps_below", wrapMode::clampToEdge, filterMode::linear, -3.0f, 0, 0},
        {"edge_clamps_above", wrapMode::clampToEdge, filterMode::linear, 1.0f, 7 / 8.0f, 0},
        // GL_CLAMP: nearest is the edge texel, linear blends in the border.
        {"clamp_nearest_at_one", wrapMode::clamp, filterMode::nearest, 1.0f, 7 / 8.0f, 0},
        {"clamp_linear_at_one", wrapMode::clamp, filterMode::linear, 1.0f, 3.5f / 8, 0.5f},
        {"border_nearest_outside", wrapMode::clampToBorder, filterMode::nearest, 1.5f, 0, 1},
        {"nan_coordinate_stays_inside", wrapMode::repeat, filterMode::linear, std::numeric_limits<float>::quiet_NaN(),
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureCopy tex = row(8, c.wrap, c.filter);
        texsample::Sampler sampler;
        ASSERT_TRUE(texsample::prepareSampler(tex, sampler));
        float out[4];
        texsample::sample(sampler, c.s, 0.5f, -1.0f, out);
        EXPECT_FLOAT_EQ(out[0], c.red);
        EXPECT_FLOAT_EQ(out[2], c.blue);
    }
    // The magnification filter decides while lambda <= 0, the minification
    // filter beyond.
    TextureCopy tex = row(8, wrapMode::repeat, filterMode::nearest);
    tex.magFilter = filterMode::linear;
    texsample::Sampler sampler;
    ASSERT_TRUE(texsample::prepareSampler(tex, sampler));
    float out[4];
    texsample::sample(sampler, 2.75f / 8, 0.5f, 0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 2.25f / 8);
    texsample::sample(sampler, 2.75f / 8, 0.5f, 0.01f, out);
    EXPECT_FLOAT_EQ(out[0], 2 / 8.0f);
    EXPECT_FLOAT_EQ(redAt(row(1, wrapMode::repeat, filterMode::linear), 0.3f), 0.0f);  // 1 x 1
}

// A mipmapped 8 x 8 texture whose level L is grey L / 8 everywhere.
TextureCopy greyLevels(int levels) {
    TextureCopy tex;
    std::vector<TextureLevelSize> sizes;
    for (int i = 0; i < levels; ++i) sizes.push_back({std::max(1, 8 >> i), std::max(1, 8 >> i)});
    shapeTextureCopy(tex, sizes);
    for (int i = 0; i < levels; ++i) {
        const std::size_t texels = std::size_t(sizes[i].width) * sizes[i].height;
        for (std::size_t k = 0; k < 4 * texels; ++k) tex.levels[i][k] = i / 8.0f;
    }
    tex.wrapS = tex.wrapT = wrapMode::repeat;
    tex.magFilter = filterMode::linear;
    return tex;
}

TEST(TextureSampling, LevelsChosenAsGLChoosesThem) {
    struct Case {
        int minFilter;
        float lambda, grey;
    };
    const Case cases[] = {
        {filterMode::nearestMipmapNearest, 0.4f, 0},
        {filterMode::nearestMipmapNearest, 0.5f, 0},
        {filterMode::nearestMipmapNearest, 0.6f, 1 / 8.0f},
        {filterMode::linearMipmapNearest, 1.6f, 2 / 8.0f},
        {filterMode::nearestMipmapLinear, 1.25f, 1.25f / 8},
        {filterMode::linearMipmapLinear, 2.5f, 2.5f / 8},
        {filterMode::linearMipmapLinear, 9.0f, 3 / 8.0f},  // past the last level: the last
        {filterMode::linearMipmapLinear, 1000.0f, 3 / 8.0f},
        // The weight between levels goes in 1/256 steps, truncated.
        {filterMode::linearMipmapLinear, 1.0f + 0.999f / 256, 1 / 8.0f},
        {filterMode::linear, 2.0f, 0},  // no mipmapping: level 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minFilter) + " at " + std::to_string(c.lambda));
        TextureCopy tex = greyLevels(4);
        tex.minFilter = c.minFilter;
        texsample::Sampler sampler;
        ASSERT_TRUE(texsample::prepareSampler(tex, sampler));
        float out[4];
        texsample::sample(sampler, 0.3f, 0.7f, c.lambda, out);
        EXPECT_FLOAT_EQ(out[0], c.grey);
    }
    // With GL_LINEAR magnification and a NEAREST_MIPMAP_* minification GL
    // keeps magnifying up to lambda 0.5.
    TextureCopy tex = greyLevels(4);
    tex.minFilter = filterMode::nearestMipmapLinear;
    texsample::Sampler sampler;
    ASSERT_TRUE(texsample::prepareSampler(tex, sampler));
    EXPECT_EQ(sampler.magnifyUpTo, 0.5f);

    // A chain that stops short of 1 x 1 is incomplete for mipmapping only.
    TextureCopy shortChain = greyLevels(3);
    shortChain.minFilter = filterMode::linearMipmapLinear;
    EXPECT_FALSE(texsample::prepareSampler(shortChain, sampler));
    shortChain.minFilter = filterMode::linear;
    EXPECT_TRUE(texsample::prepareSampler(shortChain, sampler));
    EXPECT_FALSE(texsample::prepareSampler(TextureCopy{}, sampler));
}

TEST(TextureSampling, EnvironmentCombinesTexelAndFragment) {
    const float texel[4] = {0.5f, 1.0f, 0.0f, 0.25f};
    const float fragment[4] = {1.5f, 0.5f, -1.0f, 0.5f};  // clamped to 1, 0.5, 0, 0.5 first
    const float envColor[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    struct Case {
        std::string name;
        int mode;
        float want[4];
    };
    const Case cases[] = {
        {"replace", envMode::replace, {0.5f, 1.0f, 0.0f, 0.25f}},
        {"modulate", envMode::modulate, {0.5f, 0.5f, 0.0f, 0.125f}},
        {"decal", envMode::decal, {0.875f, 0.625f, 0.0f, 0.5f}},
        {"blend", envMode::blend, {0.5f, 0.0f, 0.0f, 0.125f}},
        {"add", envMode::add, {1.0f, 1.0f, 0.0f, 0.125f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float out[4];
        texsample::applyEnvironment(c.mode, envColor, texel, fragment, out);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[k], c.want[k]) << "channel " << k;
    }
}

}  // namespace
