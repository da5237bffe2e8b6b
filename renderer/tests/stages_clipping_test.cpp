// Clipping stage: polygons in clip coordinates cut against the left, top,
// right and bottom planes, with every attribute interpolated along the edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Stages.h"
#include "test_support.h"

namespace {

struct P {
    float x, y, z = 0, w = 1;
};

Vertex at(P p) {
    Vertex v = test_support::vertexAt(p.x, p.y, p.z, p.w);
    v.color[0] = 0.5f;
    v.color[1] = 0.25f;
    v.color[2] = 0.125f;
    v.color[3] = 1;
    v.normal[2] = 1;
    v.texCoord[0] = 0.75f;
    v.texCoord[1] = 0.375f;
    return v;
}

VertexList polygon(std::initializer_list<P> points) {
    VertexList list;
    for (P p : points) list.push_back(at(p));
    return list;
}

bool sameBits(const Vertex& a, const Vertex& b) { return std::memcmp(&a, &b, sizeof(Vertex)) == 0; }

class StagesClipping : public ::testing::Test {
protected:
    static VertexList clip(const VertexList& in) {
        VertexList out;
        stage::clip(in, out);
        return out;
    }
};

struct PositionCase {
    std::string name;
    VertexList in;
    std::vector<P> expected;  // x, y, z, w of each output vertex, in order
};

TEST_F(StagesClipping, PositionsOfClippedPolygons) {
    const float third = 1.0f / 3.0f, seventh = 1.0f / 7.0f;
    const PositionCase cases[] = {
        {"larger_than_view_gives_the_corners", polygon({{-10, -10}, {10, -10}, {0, 10}}),
         {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}},
        {"vertex_on_plane_is_inside", polygon({{-1, 0}, {-2, 0.5f}, {-2, -0.5f}}), {{-1, 0}, {-1, 0}, {-1, 0}}},
        {"edge_on_plane_doubles_its_ends", polygon({{-1, -0.5f}, {-1, 0.5f}, {-2, 0}}),
         {{-1, -0.5f}, {-1, -0.5f}, {-1, 0.5f}, {-1, 0.5f}}},
        {"behind_the_eye_cut_by_the_side_planes", polygon({{0, 0, 0, -1}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}),
         {{0, third, 0, third}, {seventh, seventh, 0, seventh}, {third, 0, 0, third}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}},
        {"w_zero_at_origin_passes", polygon({{0, 0, 0, 0}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}),
         {{0, 0, 0, 0}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}},
        {"depth_is_not_clipped", polygon({{0, 0, 100}, {0.5f, 0, -100}, {0, 0.5f, 100}}),
         {{0, 0, 100}, {0.5f, 0, -100}, {0, 0.5f, 100}}},
        {"two_vertices_inside", polygon({{0, 0}, {0.5f, 0.5f}}), {{0, 0}, {0.5f, 0.5f}}},
        {"two_vertices_one_outside", polygon({{0, 0}, {3, 0}}), {{1, 0}, {0, 0}, {1, 0}}},
        {"one_vertex_inside", polygon({{0.25f, -0.25f}}), {{0.25f, -0.25f}}},
        {"one_vertex_outside", polygon({{0.25f, 1.5f}}), {}},
        {"wholly_outside_the_top", polygon({{0, 2}, {1, 3}, {-1, 3}}), {}},
        {"wholly_behind_the_eye", polygon({{0, 0, 0, -1}, {0.5f, 0, 0, -1}, {0, 0.5f, 0, -1}}), {}},
        {"empty_input", VertexList{}, {}},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VertexList out = clip(c.in);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE("vertex " + std::to_string(i));
            EXPECT_FLOAT_EQ(out[i].position[0], c.expected[i].x);
            EXPECT_FLOAT_EQ(out[i].position[1], c.expected[i].y);
            EXPECT_FLOAT_EQ(out[i].position[2], c.expected[i].z);
            EXPECT_FLOAT_EQ(out[i].position[3], c.expected[i].w);
        }
    }
}

TEST_F(StagesClipping, LeftPlaneCutInterpolatesColourAndTextureCoordinates) {
    VertexList in = polygon({{-3, 0}, {0.5f, -0.5f}, {0.5f, 0.5f}});
    const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const float tex[3][2] = {{0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(in[i].color, colours[i], sizeof colours[i]);
        std::memcpy(in[i].texCoord, tex[i], sizeof tex[i]);
    }
    const VertexList out = clip(in);
    ASSERT_EQ(out.size(), 4u);
    const float f3 = 3.0f / 7, f4 = 4.0f / 7, f2 = 2.0f / 7;
    struct Expected {
        float x, y, r, g, b, s, t;
    } expected[2] = {
        {-1, f2, f3, 0, f4, f4, f4},   // cut of the closing edge C -> A
        {-1, -f2, f3, f4, 0, f4, 0},   // cut of the edge A -> B
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cut " + std::to_string(i));
        EXPECT_FLOAT_EQ(out[i].position[0], expected[i].x);
        EXPECT_FLOAT_EQ(out[i].position[1], expected[i].y);
        EXPECT_FLOAT_EQ(out[i].position[3], 1);
        EXPECT_FLOAT_EQ(out[i].color[0], expected[i].r);
        EXPECT_FLOAT_EQ(out[i].color[1], expected[i].g);
        EXPECT_FLOAT_EQ(out[i].color[2], expected[i].b);
        EXPECT_FLOAT_EQ(out[i].color[3], 1);
        EXPECT_FLOAT_EQ(out[i].texCoord[0], expected[i].s);
        EXPECT_FLOAT_EQ(out[i].texCoord[1], expected[i].t);
        EXPECT_EQ(out[i].normal[2], 1);  // equal at both ends: unchanged
    }
    EXPECT_TRUE(sameBits(out[2], in[1]));
    EXPECT_TRUE(sameBits(out[3], in[2]));
}

TEST_F(StagesClipping, InsidePolygonComesBackBitForBit) {
    VertexList in = polygon({{-0.9f, -0.8f, 0.3f, 1}, {0.7f, -0.6f, -2, 1}, {0.1f, 0.95f, 5, 1}, {-1, 1, 0, 1}});
    in[1].color[0] = 0.3f;
    in[2].texCoord[1] = -4;
    in[3].normal[0] = 7;
    const VertexList out = clip(in);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) EXPECT_TRUE(sameBits(out[i], in[i])) << "vertex " << i;
}

TEST_F(StagesClipping, OutputReplacesPreviousContents) {
    VertexList out = polygon({{9, 9}, {8, 8}});
    stage::clip(polygon({{0, 0}, {0.5f, 0}, {0, 0.5f}}), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].position[0], 0);
}

// Non-finite positions (a zero-sized mesh gives an infinite scale) drop the
// polygon instead of cutting it into NaN vertices; nothing reads out of
// bounds either way (the sanitizer build checks that).
TEST_F(StagesClipping, NonFinitePositionsDropThePolygon) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = 3e38f;
    const std::vector<VertexList> inputs = {
        polygon({{nan, 0}, {0.5f, 0}, {0, 0.5f}}),
        polygon({{0, 0, 0, nan}, {0.5f, 0}, {0, 0.5f}}),
        polygon({{inf, 0}, {0.5f, 0}, {0, 0.5f}}),
        polygon({{0, -inf}, {0.5f, 0}, {0, 0.5f}}),
        polygon({{0, 0, inf}, {0.5f, 0}, {0, 0.5f}}),
        polygon({{0, 0, 0, inf}, {0.5f, 0}, {0, 0.5f}}),
        polygon({{nan, nan, nan, nan}}),
        polygon({{big, 0, 0, big}, {-big, 0, 0, big}, {0, big, 0, -big}}),  // distances overflow
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        VertexList out = clip(inputs[i]);
        for (const Vertex& v : out) {
            for (float c : v.position) EXPECT_TRUE(std::isfinite(c)) << "input " << i;
        }
        if (i < inputs.size() - 1) {
            EXPECT_TRUE(out.empty()) << "input " << i;
        }
    }
}

// Random convex polygons: the result is empty or has at least three
// vertices, every vertex lies inside the four planes up to rounding, and the
// winding seen on screen is kept.
TEST_F(StagesClipping, RandomConvexPolygonsStayInsideAndKeepWinding) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-3, 3), wDist(0.2f, 2);
    std::uniform_int_distribution<int> count(3, 7);
    auto screenArea = [](const VertexList& list) {
        double area = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const Vertex& a = list[i];
            const Vertex& b = list[(i + 1) % list.size()];
            area += double(a.position[0]) / a.position[3] * (double(b.position[1]) / b.position[3]) -
                    double(b.position[0]) / b.position[3] * (double(a.position[1]) / a.position[3]);
        }
        return area;
    };
    for (int trial = 0; trial < 500; ++trial) {
        // A regular n-gon, scaled, moved and put at random w: convex on screen.
        const int n = count(rng);
        const float cx = coord(rng), cy = coord(rng), radius = std::fabs(coord(rng)) + 0.1f;
        const bool clockwise = trial % 2 == 1;
        VertexList in;
        for (int i = 0; i < n; ++i) {
            const double angle = (clockwise ? -1 : 1) * 2 * M_PI * i / n;
            const float w = wDist(rng);
            in.push_back(at({float((cx + radius * std::cos(angle)) * w), float((cy + radius * std::sin(angle)) * w), 0, w}));
        }
        const VertexList out = clip(in);
        ASSERT_TRUE(out.empty() || out.size() >= 3) << "trial " << trial;
        for (const Vertex& v : out) {
            const float x = v.position[0], y = v.position[1], w = v.position[3];
            const float slack = 1e-5f * w;
            EXPECT_GE(x, -w - slack);
            EXPECT_LE(x, w + slack);
            EXPECT_GE(y, -w - slack);
            EXPECT_LE(y, w + slack);
        }
        const double before = screenArea(in), after = screenArea(out);
        if (std::fabs(after) > 1e-6) {
            EXPECT_EQ(before > 0, after > 0) << "trial " << trial;
        }
    }
}

// OpenGL's rules: the same Sutherland-Hodgman passes, then the near and the
// far plane (-w <= z <= w); what the side planes do is unchanged.
VertexList clipAsOpenGL(const VertexList& in) {
    VertexList out;
    PipelineRules rules;
    rules.openGL = true;
    stage::clip(in, out, rules);
    return out;
}

TEST_F(StagesClipping, OpenGLRulesCutNearAndFarToo) {
    const float third = 1.0f / 3.0f;
    const PositionCase cases[] = {
        // Near: the first vertex at z = -2 < -w; both cuts at t = 1/2.
        {"near_plane_cut", polygon({{0, 0, -2}, {0.5f, 0, 0}, {0, 0.5f, 0}}),
         {{0, 0.25f, -1, 1}, {0.25f, 0, -1, 1}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}},
        // Far: z = 3 > w; cuts at t = 1/3 from C and 2/3 from A.
        {"far_plane_cut", polygon({{0, 0, 3}, {0.5f, 0, 0}, {0, 0.5f, 0}}),
         {{0, third, 1, 1}, {third, 0, 1, 1}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}},
        {"on_near_and_far_is_inside", polygon({{0, 0, -1}, {0.5f, 0, 1}, {0, 0.5f, -1}}),
         {{0, 0, -1}, {0.5f, 0, 1}, {0, 0.5f, -1}}},
        {"wholly_beyond_far", polygon({{0, 0, 100}, {0.5f, 0, 2}, {0, 0.5f, 1.5f}}), {}},
        {"wholly_before_near", polygon({{0, 0, -100}, {0.5f, 0, -2}, {0, 0.5f, -1.5f}}), {}},
        // The side planes as under the designed rules.
        {"larger_than_view_gives_the_corners", polygon({{-10, -10}, {10, -10}, {0, 10}}),
         {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}},
        // A vertex at w = 0 inside the volume is the point x = y = z = 0,
        // which projects to infinity: dropped, and a triangle with it has no
        // area left.
        {"w_zero_vertex_of_a_triangle", polygon({{0, 0, 0, 0}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}), {}},
        {"w_zero_vertex_of_a_quad", polygon({{0, 0, 0, 0}, {0.5f, 0, 0, 1}, {0.5f, 0.5f, 0, 1}, {0, 0.5f, 0, 1}}),
         {{0.5f, 0, 0, 1}, {0.5f, 0.5f, 0, 1}, {0, 0.5f, 0, 1}}},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VertexList out = clipAsOpenGL(c.in);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE("vertex " + std::to_string(i));
            EXPECT_FLOAT_EQ(out[i].position[0], c.expected[i].x);
            EXPECT_FLOAT_EQ(out[i].position[1], c.expected[i].y);
            EXPECT_FLOAT_EQ(out[i].position[2], c.expected[i].z);
            EXPECT_FLOAT_EQ(out[i].position[3], c.expected[i].w);
        }
    }
}

// Triangles of the demonstration's perspective camera (60 degrees, near
// sqrt3 - 1, far near + 2) given in eye space: one across the near plane,
// ones across the eye itself (a vertex behind it, w < 0) and one with a
// vertex a hair from the eye plane (w near 0). Under OpenGL's rules what is
// left lies in front of the near plane, inside all six planes, and divides
// by w to finite values in [-1, 1]; under the designed rules depth outside
// [-w, w] passes.
TEST_F(StagesClipping, OpenGLRulesCutTrianglesAcrossTheNearPlaneAndTheEye) {
    const float zNear = std::sqrt(3.0f) - 1, zFar = zNear + 2, f = std::sqrt(3.0f);
    const auto project = [&](float x, float y, float z) {
        return P{f * x, f * y, (zFar + zNear) / (zNear - zFar) * z + 2 * zFar * zNear / (zNear - zFar), -z};
    };
    struct Case {
        const char* name;
        float eye[3][3];
    };
    const Case cases[] = {
        {"across_the_near_plane", {{0, 0, -0.3f}, {0.3f, 0, -1.5f}, {-0.3f, 0.2f, -1.5f}}},
        {"across_the_eye", {{0, 0, 1}, {0.3f, 0, -1.5f}, {-0.3f, 0.2f, -1.5f}}},
        {"vertex_behind_the_eye_wide", {{0.5f, -0.4f, 2}, {0.6f, 0, -2}, {-0.3f, 0.5f, -1}}},
        {"w_near_zero", {{0.1f, 0.1f, -1e-7f}, {0.3f, 0, -1.5f}, {-0.3f, 0.2f, -1.5f}}},
        {"across_far_and_near", {{0, 0, -10}, {0.1f, 0, -0.1f}, {-0.1f, 0.1f, -1.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexList in;
        for (const auto& e : c.eye) in.push_back(at(project(e[0], e[1], e[2])));
        const VertexList out = clipAsOpenGL(in);
        ASSERT_GE(out.size(), 3u);
        bool onNear = false;
        for (const Vertex& v : out) {
            const float x = v.position[0], y = v.position[1], z = v.position[2], w = v.position[3];
            EXPECT_GE(w, zNear * (1 - 1e-5f));
            const float slack = 1e-5f * w;
            for (float q : {x, y, z}) {
                EXPECT_GE(q, -w - slack);
                EXPECT_LE(q, w + slack);
                EXPECT_TRUE(std::isfinite(q / w));
            }
            for (float a : v.color) EXPECT_TRUE(std::isfinite(a));
            onNear = onNear || std::fabs(z / w + 1) < 1e-5f;
        }
        EXPECT_TRUE(onNear) << "a vertex on the near plane";

        bool depthOutside = false;
        for (const Vertex& v : clip(in)) depthOutside = depthOutside || v.position[2] < -v.position[3];
        EXPECT_TRUE(depthOutside) << "the designed rules keep depth before the near plane";
    }
}

// Whether stage C would hand a polygon on as it is, under each rule set: a
// polygon it keeps whole must come back from stage::clip bit for bit (the
// raster worker then skips the stage), and every other must not be taken
// for one.
TEST_F(StagesClipping, KeepsWholeExactlyWhatClippingWouldReturnUnchanged) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        VertexList in;
        bool designed, openGL;  // kept whole under each rule set
    };
    const std::vector<Case> cases = {
        {"inside", polygon({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}), true, true},
        {"on the side planes", polygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}), true, true},
        {"past a side", polygon({{-0.5f, -0.5f}, {1.0001f, 0}, {0, 0.5f}}), false, false},
        {"before the near plane", polygon({{0, 0, -2}, {0.5f, 0, 0}, {0, 0.5f, 0}}), true, false},
        {"on near and far", polygon({{0, 0, -1}, {0.5f, 0, 1}, {0, 0.5f, 0}}), true, true},
        {"a corner at the eye", polygon({{0, 0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}), true, false},
        {"a not-a-number corner", polygon({{nan, 0}, {0.5f, 0}, {0, 0.5f}}), false, false},
        {"an infinite w", polygon({{0, 0, 0, inf}, {0.5f, 0}, {0, 0.5f}}), false, false},
        {"behind the eye", polygon({{0, 0, 0, -1}, {0.5f, 0}, {0, 0.5f}}), false, false},
    };
    for (const Case& c : cases) {
        for (const bool openGL : {false, true}) {
            SCOPED_TRACE(c.name + (openGL ? ", OpenGL rules" : ", designed rules"));
            const PipelineRules rules{openGL};
            const bool whole = stage::clipKeepsWhole(c.in.data(), c.in.size(), rules);
            EXPECT_EQ(whole, openGL ? c.openGL : c.designed);
            VertexList out;
            stage::clip(c.in, out, rules);
            const bool unchanged = out.size() == c.in.size() &&
                                   std::equal(out.begin(), out.end(), c.in.begin(),
                                              [](const Vertex& a, const Vertex& b) { return sameBits(a, b); });
            if (whole) {
                EXPECT_TRUE(unchanged);
            }
        }
    }
}

TEST_F(StagesClipping, InsideClipVolumeIsGLsTestOnAllSixPlanes) {
    struct Case {
        P p;
        bool inside;
    };
    const float past = 1.0001f;
    const Case cases[] = {
        {{0, 0, 0, 1}, true},      {{1, -1, 1, 1}, true},       {{-1, 1, -1, 1}, true},  {{0, 0, 0, 0}, true},
        {{past, 0, 0, 1}, false},  {{-past, 0, 0, 1}, false},   {{0, past, 0, 1}, false}, {{0, -past, 0, 1}, false},
        {{0, 0, past, 1}, false},  {{0, 0, -past, 1}, false},   {{0, 0, 0, -1}, false},  {{2, 2, 2, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + " " + std::to_string(c.p.y) + " " + std::to_string(c.p.z) + " " +
                     std::to_string(c.p.w));
        EXPECT_EQ(stage::insideClipVolume(at(c.p)), c.inside);
    }
}

}  // namespace
