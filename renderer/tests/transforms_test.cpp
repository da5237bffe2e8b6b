// The driver's transforms on their own: what each changes and leaves, and the
// float order of the divide and viewport mapping, to the bit.
#include "Transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "frame_buffer_checks.h"
#include "test_support.h"

namespace {

using test_support::vertexAt;

using test_support::sameBits;  // equal bits, or both NaN

// Floats of every kind for the bit-for-bit cases: mostly ordinary ones, then
// huge and tiny ones, zeros of both signs, infinities, NaN and a subnormal.
class AnyFloat {
public:
    explicit AnyFloat(unsigned seed) : rng(seed) {}
    float operator()() {
        static constexpr float inf = std::numeric_limits<float>::infinity();
        static constexpr float special[] = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, 1e-40f, -3e38f, 1e20f, 0.5f};
        switch (kind(rng)) {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return special[pick(rng)];
            case 2: return ordinary(rng) * std::pow(10.0f, exponent(rng));
            default: return ordinary(rng);
        }
    }
    std::mt19937 rng;

private:
    std::uniform_real_distribution<float> ordinary{-4, 4}, exponent{-40, 40};
    std::uniform_int_distribution<int> kind{0, 11}, pick{0, 9};
};

Vertex withAttributes(Vertex v) {
    const float color[4] = {0.1f, -2, 3.5f, 1}, normal[3] = {0, 3, 4}, texCoord[2] = {7, -0.25f};
    std::memcpy(v.color, color, sizeof color);
    std::memcpy(v.normal, normal, sizeof normal);
    std::memcpy(v.texCoord, texCoord, sizeof texCoord);
    return v;
}

TEST(Transforms, EachChangesOnlyWhatItTransforms) {
    Matrix4 m;  // a turn of 90 degrees about z, scale 2, a translation
    m.m[0] = 0, m.m[1] = 2, m.m[4] = -2, m.m[5] = 0, m.m[10] = 2, m.m[12] = 1, m.m[13] = -1;
    const Vertex start = withAttributes(vertexAt(1, 2, 3));

    VertexList eye = {start};
    toEyeSpace(m, eye);
    EXPECT_EQ(eye[0].position[0], -3);
    EXPECT_EQ(eye[0].position[1], 1);
    EXPECT_EQ(eye[0].position[2], 6);
    EXPECT_EQ(eye[0].position[3], 1);
    // (0, 3, 4) turned and scaled is (-6, 0, 8), of length 10.
    EXPECT_FLOAT_EQ(eye[0].normal[0], -0.6f);
    EXPECT_EQ(eye[0].normal[1], 0);
    EXPECT_FLOAT_EQ(eye[0].normal[2], 0.8f);

    VertexList clip = {start};
    toClipSpace(m, clip);
    EXPECT_EQ(clip[0].position[0], -3);
    EXPECT_EQ(std::memcmp(clip[0].normal, start.normal, sizeof start.normal), 0) << "normals stay in eye space";

    const int viewport[4] = {10, 20, 200, 100};
    VertexList window = {start};
    toWindowSpace(viewport, window);
    EXPECT_EQ(window[0].position[0], 210);
    for (const VertexList* list : {&eye, &clip, &window}) {
        const Vertex& v = (*list)[0];
        EXPECT_EQ(std::memcmp(v.color, start.color, sizeof v.color), 0);
        EXPECT_EQ(std::memcmp(v.texCoord, start.texCoord, sizeof v.texCoord), 0);
    }
}

// x * (hw / w) + (hw + x0): dividing x by w first, or adding hw and x0 one
// after the other, gives another float in these cases.
TEST(Transforms, WindowMappingKeepsItsFloatOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vertex clip;
        float x, y, z, w;
    };
    const Case cases[] = {
        {"divide_after_halving", vertexAt(1, 0, 0, 3), 143.333328f, 70, 0.5f, 1},
        {"offset_added_at_once", vertexAt(1.7f, 0, 0, 7), 134.285721f, 70, 0.5f, 1},
        {"w_zero_is_not_divided", vertexAt(1, -1, 0.5f, 0), 210, 20, 0.75f, 0},
        {"negative_w", vertexAt(1, 1, 1, -2), 60, 45, 0.25f, 1},
        {"nan_w_is_divided", vertexAt(1, 1, 1, nan), nan, nan, nan, nan},
    };
    const int viewport[4] = {10, 20, 200, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexList v = {c.clip};
        toWindowSpace(viewport, v);
        const float want[4] = {c.x, c.y, c.z, c.w};
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(sameBits(v[0].position[k], want[k])) << k << ": " << v[0].position[k];
        }
    }
}

// The window mapping of many clip-space vertices, against the formula
// written out float by float: the same bits for ordinary, huge, tiny and
// negative coordinates, w of every sign, zeros of both signs, infinities and
// NaN, and viewports of odd sizes and offsets.
TEST(Transforms, WindowMappingHasTheFormulasBitsForAnyVertex) {
    AnyFloat component(29);
    std::uniform_int_distribution<int> side(-50, 900);
    for (int round = 0; round < 200; ++round) {
        const int viewport[4] = {side(component.rng), side(component.rng), side(component.rng) + 50,
                                 side(component.rng) + 50};
        VertexList vertices(64);
        for (Vertex& v : vertices)
            for (float& c : v.position) c = component();
        VertexList mapped = vertices;
        toWindowSpace(viewport, mapped);
        const float hw = static_cast<float>(viewport[2]) * 0.5f, hh = static_cast<float>(viewport[3]) * 0.5f;
        const float offsetX = hw + static_cast<float>(viewport[0]), offsetY = hh + static_cast<float>(viewport[1]);
        for (size_t i = 0; i < vertices.size(); ++i) {
            const float* p = vertices[i].position;
            float sx = hw, sy = hh, sz = 0.5f, sw = 1.0f;
            if (p[3] != 0) {
                sx /= p[3];
                sy /= p[3];
                sz /= p[3];
                sw /= p[3];
            }
            const float want[4] = {p[0] * sx + offsetX, p[1] * sy + offsetY, p[2] * sz + 0.5f, p[3] * sw + 0.0f};
            for (int k = 0; k < 4; ++k) {
                const float got = mapped[i].position[k];
                ASSERT_TRUE(sameBits(got, want[k])) << "round " << round << ", vertex " << i << ", component " << k
                                                         << ": " << got << " against " << want[k];
            }
        }
    }
}

// A matrix times a vector, against the sum written out float by float, for
// random matrices and vectors with huge, tiny and special entries.
TEST(Transforms, MatrixTimesVectorHasTheFormulasBits) {
    AnyFloat entry(31);
    for (int round = 0; round < 5000; ++round) {
        Matrix4 matrix;
        for (float& e : matrix.m) e = entry();
        float in[4], got[4];
        for (float& c : in) c = entry();
        matrix.transform(in, got);
        const float* m = matrix.m;
        for (int r = 0; r < 4; ++r) {
            const float want = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
            ASSERT_TRUE(sameBits(got[r], want)) << "round " << round << ", row " << r << ": " << got[r]
                                                     << " against " << want;
        }
        float inPlace[4] = {in[0], in[1], in[2], in[3]};
        matrix.transform(inPlace, inPlace);
        ASSERT_EQ(std::memcmp(inPlace, got, sizeof got), 0) << "in and out the same array";
    }
}

// Normals to eye space, against the formula written out float by float:
// the upper 3 x 3 block, the length summed x, y, z, the division where the
// length is above zero.
TEST(Transforms, EyeSpaceNormalsHaveTheFormulasBits) {
    AnyFloat entry(37);
    for (int round = 0; round < 500; ++round) {
        Matrix4 matrix;
        for (float& e : matrix.m) e = entry();
        VertexList vertices(16);
        for (Vertex& v : vertices) {
            for (float& c : v.normal) c = entry();
            v.texCoord[0] = 0.25f;  // the float after the normal stays as it is
        }
        VertexList eye = vertices;
        toEyeSpace(matrix, eye);
        const float* m = matrix.m;
        for (size_t i = 0; i < vertices.size(); ++i) {
            const float* n = vertices[i].normal;
            float e[3];
            for (int r = 0; r < 3; ++r) e[r] = m[r] * n[0] + m[4 + r] * n[1] + m[8 + r] * n[2];
            const float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            if (length > 0)
                for (float& c : e) c /= length;
            for (int r = 0; r < 3; ++r) {
                const float got = eye[i].normal[r];
                ASSERT_TRUE(sameBits(got, e[r])) << "round " << round << ", vertex " << i << ", component " << r
                                                      << ": " << got << " against " << e[r];
            }
            ASSERT_EQ(eye[i].texCoord[0], 0.25f);
        }
    }
}

TEST(Transforms, NormalsWithoutALengthAreLeftUnscaled) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix4 twice;
    for (int i : {0, 5, 10}) twice.m[i] = 2;
    VertexList v(3);
    v[1].normal[0] = nan;
    v[2].normal[2] = 1e30f;  // its square overflows: the length is infinite
    toEyeSpace(twice, v);
    EXPECT_EQ(v[0].normal[0], 0);
    EXPECT_TRUE(std::isnan(v[1].normal[0]));
    EXPECT_EQ(v[2].normal[2], 0) << "2e30 divided by an infinite length";
}

}  // namespace
