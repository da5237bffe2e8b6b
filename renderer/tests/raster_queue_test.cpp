// Stage R on its worker thread against the same triangles drawn one by one on
// the calling thread: the frame buffer (colour, depth, written flags, pending
// bounds) and the count must come out bit for bit the same, under both rule
// sets, whatever the points at which the owner waits for the queue.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "RasterQueue.h"
#include "Stages.h"
#include "Transforms.h"
#include "frame_buffer_checks.h"
#include "test_support.h"

namespace {

using test_support::expectSameFrameBuffer;

// Many overlapping triangles of every size (several batches' worth), depth
// test, culling and texturing switched between triangles, waits in between.
TEST(RasterQueue, DrawsAsTheCallingThreadDoes) {
    for (const bool openGL : {false, true}) {
        SCOPED_TRACE(openGL ? "OpenGL rules" : "designed rules");
        std::mt19937 rng(openGL ? 7 : 11);
        std::uniform_real_distribution<float> unit(0, 1), coordinate(-20, 150), small(-3, 3), clipW(0.3f, 4);
        std::uniform_int_distribution<int> coin(0, 1), oneIn(0, 499);
        TextureCopy texture;
        test_support::oneLevelTexture(texture, 16, 8, wrapMode::repeat, [&](int c, int r, float* texel) {
            for (int i = 0; i < 4; ++i) texel[i] = 0.01f * static_cast<float>(c * 8 + r + i);
        });
        FrameBuffer direct, queued;
        test_support::resetFrameBuffer(direct, 131, 97, 0.25f);
        test_support::resetFrameBuffer(queued, 131, 97, 0.25f);
        RasterQueue queue;
        int countDirect = 0, countQueued = 0, waits = 0;
        for (int i = 0; i < 3000; ++i) {
            const RasterInputs in = test_support::randomRasterInputs(rng, texture, openGL);
            Vertex window[3], clip[3];
            const float cx = coordinate(rng), cy = coordinate(rng), scale = coin(rng) ? 1.0f : 25.0f;
            for (int k = 0; k < 3; ++k) {
                window[k] = test_support::vertexAt(cx + scale * small(rng), cy + scale * small(rng), unit(rng));
                for (float& c : window[k].color) c = unit(rng);
                window[k].texCoord[0] = 2 * unit(rng);
                window[k].texCoord[1] = unit(rng);
                clip[k].position[3] = clipW(rng);
            }
            stage::rasterize(in, window, clip, direct, countDirect);
            queue.push(in, window, clip, queued);
            if (oneIn(rng) < 3) {  // a wait at a flush point, mid-batch
                countQueued += queue.finish();
                ++waits;
                ASSERT_EQ(countQueued, countDirect) << "after triangle " << i;
                expectSameFrameBuffer(direct, queued);
            }
        }
        EXPECT_TRUE(queue.pending());
        countQueued += queue.finish();
        EXPECT_FALSE(queue.pending());
        EXPECT_EQ(queue.finish(), 0) << "nothing left to count";
        EXPECT_GT(waits, 0);
        EXPECT_EQ(countQueued, countDirect);
        EXPECT_GT(countDirect, 1000);
        expectSameFrameBuffer(direct, queued);
    }
}

// Clip-space polygons (some wholly inside the clip volume, some reaching past
// it, some behind the eye, some with corners exactly on its planes, at the
// eye, or not finite) queued whole, against the driver's steps on the calling
// thread, mixed with queued triangles, under both rule sets.
TEST(RasterQueue, DrawsPolygonsFromClipSpaceAsTheCallingThreadDoes) {
    for (const bool openGL : {false, true}) {
        SCOPED_TRACE(openGL ? "OpenGL rules" : "designed rules");
        std::mt19937 rng(openGL ? 3 : 5);
        std::uniform_real_distribution<float> unit(0, 1), coordinate(-1.4f, 1.4f), inside(-0.95f, 0.95f),
            w(-0.2f, 2.0f);
        std::uniform_int_distribution<int> coin(0, 1), corners(3, 6), component(0, 2);
        const float odd[] = {1.0f, -1.0f, 0.0f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
        std::uniform_int_distribution<int> oddOne(0, 4);
        const int viewport[4] = {7, 5, 120, 90};
        FrameBuffer direct, queued;
        test_support::resetFrameBuffer(direct, 131, 97, 0.25f);
        test_support::resetFrameBuffer(queued, 131, 97, 0.25f);
        RasterQueue queue;
        int countDirect = 0, countQueued = 0;
        VertexList polygon, clipped, triangles, clipCopy;
        for (int i = 0; i < 1500; ++i) {
            RasterInputs in;
            in.depthTest = coin(rng);
            in.cullFace = coin(rng);
            in.rules.openGL = openGL;
            polygon.clear();
            const int n = corners(rng);
            for (int k = 0; k < n; ++k) {
                auto& place = i % 2 ? inside : coordinate;
                Vertex v = test_support::vertexAt(place(rng), place(rng), place(rng), 1);
                if (i % 5 == 0) v.position[3] = w(rng);
                for (float& c : v.color) c = unit(rng);
                polygon.push_back(v);
            }
            // One corner on a plane (or the eye itself, or not finite) now and then.
            Vertex& corner = polygon[static_cast<size_t>(i) % polygon.size()];
            if (i % 7 == 1) corner.position[component(rng)] = odd[oddOne(rng)];
            if (i % 11 == 2) corner.position[0] = corner.position[1] = corner.position[2] = corner.position[3] = 0;
            clipped.clear();
            stage::clip(polygon, clipped, in.rules);
            triangles.clear();
            stage::triangulate(clipped, triangles);
            clipCopy.assign(triangles.begin(), triangles.end());
            toWindowSpace(viewport, triangles);
            for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
                stage::rasterize(in, &triangles[t], &clipCopy[t], direct, countDirect);
            queue.pushPolygon(in, polygon, viewport, queued);
            if (i % 3 == 0 && triangles.size() >= 3) {  // a triangle of its own between polygons
                stage::rasterize(in, &triangles[0], &clipCopy[0], direct, countDirect);
                queue.push(in, &triangles[0], &clipCopy[0], queued);
            }
        }
        countQueued += queue.finish();
        EXPECT_EQ(countQueued, countDirect);
        EXPECT_GT(countDirect, 500);
        expectSameFrameBuffer(direct, queued);
    }
}

// A queue dropped with triangles in it draws them before it goes: the frame
// buffer is never left half drawn behind the owner's back.
TEST(RasterQueue, DrawsWhatIsLeftWhenDestroyed) {
    FrameBuffer direct, queued;
    test_support::resetFrameBuffer(direct, 40, 40, 0);
    test_support::resetFrameBuffer(queued, 40, 40, 0);
    int count = 0;
    {
        RasterQueue queue;
        for (int i = 0; i < 700; ++i) {
            const float x = static_cast<float>(i % 37);
            Vertex window[3] = {test_support::vertexAt(x, 1), test_support::vertexAt(x + 3, 2),
                                test_support::vertexAt(x + 1, 30)};
            for (Vertex& v : window) v.color[0] = v.color[3] = 0.001f * static_cast<float>(i);
            Vertex clip[3] = {window[0], window[1], window[2]};
            stage::rasterize(RasterInputs{}, window, clip, direct, count);
            queue.push(RasterInputs{}, window, clip, queued);
        }
    }
    expectSameFrameBuffer(direct, queued);
}

}  // namespace
