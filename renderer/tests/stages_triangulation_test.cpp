// Triangulation stage: a fan around the first vertex, records copied whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Stages.h"

namespace {

// A vertex whose every one of the 13 floats tells which input it was.
Vertex numbered(int i) {
    Vertex v;
    float* groups[] = {v.position, v.color, v.normal, v.texCoord};
    const int sizes[] = {4, 4, 3, 2};
    int k = 0;
    // k runs on across the four groups, so vertex i holds i * 100 up to i * 100 + 12: for i = 2,
    // color[0] is 204 and texCoord[1] is 212. Thirteen values fit well below the step of 100, so
    // no two inputs share a value.
    for (int g = 0; g < 4; ++g) {
        for (int j = 0; j < sizes[g]; ++j) groups[g][j] = i * 100.0f + k++;
    }
    return v;
}

struct FanCase {
    std::string name;
    int n;
    // Below three vertices the input indices come back as they are; from three on there are 3 * (n
    // - 2) of them, so the heptagon lists 15.
    std::vector<int> expected;  // input index of each output record
};

TEST(StagesTriangulation, FanRecords) {
    const FanCase cases[] = {
        {"empty", 0, {}},
        {"one_vertex_copied", 1, {0}},
        {"two_vertices_copied", 2, {0, 1}},
        {"triangle_unchanged", 3, {0, 1, 2}},
        {"quad", 4, {0, 1, 2, 0, 2, 3}},
        {"pentagon", 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"heptagon", 7, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6}},
    };
    for (const FanCase& c : cases) {
        SCOPED_TRACE(c.name);
        VertexList in;
        for (int i = 0; i < c.n; ++i) in.push_back(numbered(i));
        VertexList out;
        stage::triangulate(in, out);
        // Fatal on a mismatch, because the loop below indexes expected by the output's size.
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const Vertex want = numbered(c.expected[i]);
            EXPECT_EQ(std::memcmp(&out[i], &want, sizeof(Vertex)), 0) << "record " << i;
        }
    }
}

TEST(StagesTriangulation, AppendsWithoutClearing) {
    // Index 9 is not among the inputs, so 900 in front can only be the record that was there
    // before the call.
    VertexList out{numbered(9)};
    stage::triangulate(VertexList{numbered(0), numbered(1), numbered(2)}, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].position[0], 900);
    EXPECT_EQ(out[1].position[0], 0);
}

}  // namespace
