// Renderer core logic that needs no window: the records, glEnd's cutting of a
// recording into polygons, and the driver's contract with its stages.
//
// A declining stage hands its vertices to passVerticesToGL; without a current
// context libGL's dispatch turns those calls into no-ops, so the hand-off
// itself is checked in core_display_test.
#include "GLRenderer.h"
#include "Sorvex.h"
#include "VertexCache.h"
#include "test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The error checkGLError reads next. This definition takes the place of
// libGL's for the whole test binary, so any error code can be reported
// without a context; every other caller gets GL_NO_ERROR, as libGL gives
// without a context.
static GLenum nextGLError = GL_NO_ERROR;
extern "C" GLenum glGetError() {
    const GLenum error = nextGLError;
    nextGLError = GL_NO_ERROR;
    return error;
}

namespace {

using test_support::vertexAt;

TEST(CoreMatrix4, ColumnMajorAndSummedLeftToRight) {
    Matrix4 m;
    // Row r, column c at index c * 4 + r.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) m.m[c * 4 + r] = static_cast<float>(10 * r + c);
    const float in[4] = {1, 2, 3, 4};
    float out[4];
    m.transform(in, out);
    for (int r = 0; r < 4; ++r) {
        const float want = static_cast<float>((10 * r) * 1 + (10 * r + 1) * 2 + (10 * r + 2) * 3 + (10 * r + 3) * 4);
        EXPECT_EQ(out[r], want) << "row " << r;
    }

    // 1e8 + 1 rounds back to 1e8 in single precision, so only the written
    // order ((1e8 + 1) - 1e8) + 1 gives exactly 1.
    Matrix4 order;
    order.m[0] = 1e8f;
    order.m[4] = 1;
    order.m[8] = -1e8f;
    order.m[12] = 1;
    const float ones[4] = {1, 1, 1, 1};
    order.transform(ones, out);
    EXPECT_EQ(out[0], 1.0f);

    // In place: every output row still reads the original input.
    Matrix4 translate;
    translate.m[12] = 5;
    translate.m[13] = -3;
    float p[4] = {1, 2, 3, 1};
    translate.transform(p, p);
    EXPECT_EQ(p[0], 6);
    EXPECT_EQ(p[1], -1);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(p[3], 1);
}

TEST(CoreVertexList, AppendingAnElementOfTheSameListSurvivesGrowth) {
    VertexList list(1, vertexAt(1, 2, 3, 4));
    list.shrink_to_fit();  // the next append must reallocate under the element it copies
    for (int i = 0; i < 40; ++i) list.push_back(list[0]);
    for (const Vertex& v : list) {
        EXPECT_EQ(v.position[0], 1);
        EXPECT_EQ(v.position[3], 4);
    }
    const std::size_t capacity = list.capacity();
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.capacity(), capacity);
}

TEST(CoreRenderer, FreshRendererState) {
    Sorvex s;
    EXPECT_EQ(s.frameBuffer.width, 256);
    EXPECT_EQ(s.frameBuffer.height, 256);
    ASSERT_EQ(s.frameBuffer.color.size(), 256u * 256u * 4u);
    ASSERT_EQ(s.frameBuffer.depth.size(), 256u * 256u);
    EXPECT_EQ(s.frameBuffer.color[1000], 0.0f);
    EXPECT_EQ(s.frameBuffer.depth[1000], 1.0f);
    const Matrix4 identity;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.projectionMatrix.m[i], identity.m[i]);
        EXPECT_EQ(s.modelviewMatrix.m[i], identity.m[i]);
    }
    EXPECT_EQ(s.cachedTextureName, -1);
    EXPECT_EQ(s.texture.levelCount, 0);
    EXPECT_TRUE(s.texture.levels.empty());
    EXPECT_FALSE(s.softwareRendering);
    EXPECT_FALSE(s.recording);
    EXPECT_EQ(s.primitiveType, 0);
    EXPECT_FALSE(s.lightingStageOn || s.clippingStageOn || s.triangulationStageOn || s.rasterizationStageOn);
    EXPECT_EQ(s.windowWidth, -1);
    EXPECT_EQ(s.windowHeight, -1);
}

TEST(CoreFrameBuffer, ResizeKeepsContentsOnlyAtTheSameSize) {
    FrameBuffer fb;
    fb.resize(3, 2);
    ASSERT_EQ(fb.color.size(), 24u);
    ASSERT_EQ(fb.depth.size(), 6u);
    fb.color[5] = 0.5f;
    fb.depth[4] = 0.25f;
    fb.resize(3, 2);
    EXPECT_EQ(fb.color[5], 0.5f);
    EXPECT_EQ(fb.depth[4], 0.25f);

    for (auto [w, h] : {std::pair{2, 3}, std::pair{3, 3}, std::pair{1, 1}}) {
        fb.color.assign(fb.color.size(), 0.5f);
        fb.depth.assign(fb.depth.size(), 0.25f);
        fb.resize(w, h);
        int gw = 0, gh = 0;
        fb.getSize(gw, gh);
        EXPECT_EQ(gw, w);
        EXPECT_EQ(gh, h);
        EXPECT_EQ(fb.color, std::vector<float>(static_cast<std::size_t>(w * h * 4), 0.0f));
        EXPECT_EQ(fb.depth, std::vector<float>(static_cast<std::size_t>(w * h), 1.0f));
    }
}

// Flags of an 8 x 6 buffer drawn as text, top row first: '#' colour, 'd'
// depth, 'b' both, '.' nothing.
FrameBuffer flaggedBuffer(const std::vector<std::string>& rows) {
    FrameBuffer fb;
    fb.resize(8, 6);
    for (int row = 0; row < 6; ++row) {
        const int y = 5 - row;
        for (int x = 0; x < 8; ++x) {
            const char c = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)];
            unsigned char flags = 0;
            if (c == '#' || c == 'b') flags |= ColorWritten;
            if (c == 'd' || c == 'b') flags |= DepthWritten;
            if (!flags) continue;
            fb.written[static_cast<std::size_t>(y * 8 + x)] = flags;
            fb.addPending(x, y, x, y);
        }
    }
    return fb;
}

TEST(CoreFrameBuffer, WrittenRectsCoverExactlyTheFlaggedPixels) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::size_t colorRects, depthRects;
    };
    const std::vector<Case> cases = {
        {"nothing", {"........", "........", "........", "........", "........", "........"}, 0, 0},
        {"one_pixel", {"........", "........", "...#....", "........", "........", "........"}, 1, 0},
        {"block_is_one_rect", {"........", ".####...", ".####...", ".####...", "........", "........"}, 1, 0},
        {"whole_buffer", {"########", "########", "########", "########", "########", "########"}, 1, 0},
        {"two_blocks_side_by_side", {"........", "##..###.", "##..###.", "........", "........", "........"}, 2, 0},
        {"triangle_row_by_row", {"#.......", "##......", "###.....", "####....", "........", "........"}, 4, 0},
        {"hole_splits_rows", {"........", "######..", "##..##..", "##..##..", "######..", "........"}, 4, 0},
        {"depth_flags_apart", {"........", ".bbbb...", ".bb##...", ".dd##...", "........", "........"}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameBuffer fb = flaggedBuffer(c.rows);
        for (const unsigned char flag : {ColorWritten, DepthWritten}) {
            std::vector<PixelRect> rects;
            writtenRects(fb, flag, rects);
            EXPECT_EQ(rects.size(), flag == ColorWritten ? c.colorRects : c.depthRects) << "flag " << int(flag);
            std::vector<int> covered(48, 0);
            for (const PixelRect& r : rects)
                for (int y = r.y; y < r.y + r.height; ++y)
                    for (int x = r.x; x < r.x + r.width; ++x) ++covered[static_cast<std::size_t>(y * 8 + x)];
            int x0 = 8, y0 = 6, x1 = 0, y1 = 0;  // the flagged pixels' bounds, exclusive at the top
            for (int i = 0; i < 48; ++i) {
                EXPECT_EQ(covered[static_cast<std::size_t>(i)],
                          (fb.written[static_cast<std::size_t>(i)] & flag) ? 1 : 0)
                    << "pixel " << i % 8 << "," << i / 8 << " flag " << int(flag);
                if (fb.written[static_cast<std::size_t>(i)] & flag) {
                    x0 = std::min(x0, i % 8);
                    y0 = std::min(y0, i / 8);
                    x1 = std::max(x1, i % 8 + 1);
                    y1 = std::max(y1, i / 8 + 1);
                }
            }
            const PixelRect bounds = boundingRect(rects);
            const PixelRect want = rects.empty() ? PixelRect{} : PixelRect{x0, y0, x1 - x0, y1 - y0};
            EXPECT_EQ(std::vector<int>({bounds.x, bounds.y, bounds.width, bounds.height}),
                      std::vector<int>({want.x, want.y, want.width, want.height}))
                << "bounds, flag " << int(flag);
        }
    }
}

// One colour under every written pixel lets the display fill instead of
// copying pixels; a single pixel that differs, anywhere in any rectangle,
// must rule that out. Pixels outside the rectangles do not count.
TEST(CoreFrameBuffer, SharedColorIsFoundOnlyWhenEveryWrittenPixelHasIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int x, y;        // the one pixel given `other`
        float other[4];  // its colour; the rest is (0.2, 0.4, 0.6, 1)
        bool shared;
    };
    const Case cases[] = {
        {"all_alike", 0, 0, {0.2f, 0.4f, 0.6f, 1}, true},
        {"differs_outside_the_rects", 7, 0, {1, 0, 0, 1}, true},
        {"block_corner_differs_in_alpha", 6, 2, {0.2f, 0.4f, 0.6f, 0.5f}, false},
        {"bottom_left_pixel_differs", 4, 1, {0.25f, 0.4f, 0.6f, 1}, false},
        {"row_differs_by_one_step_of_blue", 0, 4, {0.2f, 0.4f, 0.6000001f, 1}, false},
        {"nan_is_never_shared", 3, 4, {nan, 0.4f, 0.6f, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameBuffer fb = flaggedBuffer({"........", "####....", "........", "....###.", "....###.", "........"});
        for (std::size_t i = 0; i < fb.color.size(); i += 4) {
            const float base[4] = {0.2f, 0.4f, 0.6f, 1};
            std::copy(base, base + 4, &fb.color[i]);
        }
        std::copy(c.other, c.other + 4, &fb.color[static_cast<std::size_t>(c.y * 8 + c.x) * 4]);
        std::vector<PixelRect> rects;
        writtenRects(fb, ColorWritten, rects);
        ASSERT_EQ(rects.size(), 2u);
        const float* shared = sharedColor(fb, rects);
        EXPECT_EQ(shared != nullptr, c.shared);
        if (shared) {
            EXPECT_EQ(std::vector<float>(shared, shared + 4), std::vector<float>({0.2f, 0.4f, 0.6f, 1}));
        }
    }
    // A NaN everywhere is not one colour either, and no rectangle is none.
    FrameBuffer fb = flaggedBuffer({"##......", "........", "........", "........", "........", "........"});
    std::fill(fb.color.begin(), fb.color.end(), nan);
    std::vector<PixelRect> rects;
    writtenRects(fb, ColorWritten, rects);
    EXPECT_EQ(sharedColor(fb, rects), nullptr);
    EXPECT_EQ(sharedColor(fb, {}), nullptr);
}

TEST(CoreFrameBuffer, ClearWrittenForgetsEveryFlag) {
    FrameBuffer fb = flaggedBuffer({"........", ".bbbb...", ".bb##...", ".dd##...", "........", "#......d"});
    ASSERT_TRUE(fb.hasPending());
    EXPECT_EQ(std::vector<int>({fb.pendingX0, fb.pendingY0, fb.pendingX1, fb.pendingY1}),
              std::vector<int>({0, 0, 7, 4}));
    fb.clearWritten();
    EXPECT_FALSE(fb.hasPending());
    EXPECT_EQ(fb.written, std::vector<unsigned char>(48, 0));
    // A new size starts with nothing written.
    fb = flaggedBuffer({"########", "........", "........", "........", "........", "........"});
    fb.resize(3, 3);
    EXPECT_FALSE(fb.hasPending());
    EXPECT_EQ(fb.written, std::vector<unsigned char>(9, 0));
}

// Records what each stage receives; every stage runs unless told to decline.
class RecordingRenderer : public GLRenderer {
public:
    struct Triangle {
        Vertex window[3];
        Vertex clip[3];
    };

    bool lightVertices(VertexList& polygon) override {
        lit.push_back(polygon);
        if (declineLighting) return false;
        for (Vertex& v : polygon) v.color[0] = 0.75f;  // the "lit" colour
        return true;
    }
    bool clipPolygon(const VertexList& in, VertexList& out) override {
        clipInputs.push_back(in);
        if (declineClipping) return false;
        out = in;
        return true;
    }
    bool triangulate(const VertexList& in, VertexList& out) override {
        triangulateInputs.push_back(in);
        if (declineTriangulation) return false;
        if (triangleOutput) {
            out = *triangleOutput;
            return true;
        }
        for (std::size_t i = 1; i + 1 < in.size(); ++i) {
            out.push_back(in[0]);
            out.push_back(in[i]);
            out.push_back(in[i + 1]);
        }
        return true;
    }
    bool rasterizeTriangle(const Vertex* windowTriangle, const Vertex* clipTriangle) override {
        Triangle t;
        for (int i = 0; i < 3; ++i) {
            t.window[i] = windowTriangle[i];
            t.clip[i] = clipTriangle[i];
        }
        rasterized.push_back(t);
        const bool accepted = static_cast<int>(rasterized.size()) != declineRasterizingAt;
        if (accepted && writesPixels) {  // as a real rasterizer that covered pixel (1, 2)
            frameBuffer.written[2 * static_cast<std::size_t>(frameBuffer.width) + 1] |= ColorWritten;
            frameBuffer.addPending(1, 2, 1, 2);
        }
        return accepted;
    }
    // The snapshot is set by the test itself; no GL here.
    void captureState() override { ++captures; }

    bool declineLighting = false, declineClipping = false, declineTriangulation = false;
    int declineRasterizingAt = 0;  // 1-based call that returns false; 0: none
    bool writesPixels = true;      // false: every triangle is culled or covers no pixel
    const VertexList* triangleOutput = nullptr;

    int captures = 0;
    std::vector<VertexList> lit, clipInputs, triangulateInputs;
    std::vector<Triangle> rasterized;
};

// glEnd cuts the recording; the clipping stage sees every polygon that
// processPolygon accepts, in order.
TEST(CoreCapture, GlEndCutsTheRecordingIntoPolygons) {
    struct Case {
        const char* name;
        unsigned type;
        int vertexCount;
        std::vector<std::size_t> polygons;
        int refusals;
    };
    const std::vector<Case> cases = {
        {"triangles_five_vertices", GL_TRIANGLES, 5, {3}, 1},
        {"triangles_six_vertices", GL_TRIANGLES, 6, {3, 3}, 0},
        {"quads_seven_vertices", GL_QUADS, 7, {4, 3}, 0},
        {"quads_five_vertices", GL_QUADS, 5, {4}, 1},
        {"polygon_five_vertices", GL_POLYGON, 5, {5}, 0},
        {"polygon_two_vertices", GL_POLYGON, 2, {}, 1},
        {"empty_polygon", GL_POLYGON, 0, {}, 0},
        {"empty_triangles", GL_TRIANGLES, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r;
        r.softwareRendering = true;
        r.glBegin(c.type);
        EXPECT_TRUE(r.recording);
        EXPECT_EQ(r.primitiveType, static_cast<int>(c.type));
        for (int i = 0; i < c.vertexCount; ++i) r.glVertex4f(static_cast<float>(i), 0, 0, 1);
        testing::internal::CaptureStdout();
        r.glEnd();
        const std::string out = testing::internal::GetCapturedStdout();

        std::string want;
        for (int i = 0; i < c.refusals; ++i) want += "GLRenderer::processPolygon() - Not enough vertices.\n";
        EXPECT_EQ(out, want);
        ASSERT_EQ(r.clipInputs.size(), c.polygons.size());
        float next = 0;
        for (std::size_t p = 0; p < c.polygons.size(); ++p) {
            ASSERT_EQ(r.clipInputs[p].size(), c.polygons[p]);
            for (const Vertex& v : r.clipInputs[p]) EXPECT_EQ(v.position[0], next++);
        }
        EXPECT_FALSE(r.recording);
        EXPECT_EQ(r.vertices.size(), static_cast<std::size_t>(c.vertexCount));
    }
}

TEST(CoreCapture, RecordsAttributesAsOpenGLWouldAndKeepsTheRecording) {
    RecordingRenderer r;
    r.softwareRendering = true;
    r.modelviewMatrix.m[12] = 10;  // the driver moves its copies, not the recording
    r.glBegin(GL_TRIANGLES);
    r.glColor4f(1, 0, 0, 1);
    r.glNormal3f(0, 0, 1);
    r.glTexCoord2f(0.25f, 0.5f);
    r.glVertex4f(0, 0, 0, 1);
    r.glColor4f(0, 1, 0, 1);
    r.glVertex4f(1, 0, 0, 1);
    r.glTexCoord2f(1, 1);
    r.glVertex4f(0, 1, 0, 1);
    r.glEnd();

    ASSERT_EQ(r.vertices.size(), 3u);
    EXPECT_EQ(r.vertices[0].color[0], 1);
    EXPECT_EQ(r.vertices[1].color[1], 1);
    EXPECT_EQ(r.vertices[1].color[0], 0);
    EXPECT_EQ(r.vertices[2].color[1], 1);
    EXPECT_EQ(r.vertices[1].texCoord[0], 0.25f);
    EXPECT_EQ(r.vertices[2].texCoord[0], 1);
    for (const Vertex& v : r.vertices) EXPECT_EQ(v.normal[2], 1);
    EXPECT_EQ(r.vertices[1].position[0], 1);  // not moved by the modelview
    ASSERT_EQ(r.clipInputs.size(), 1u);
    EXPECT_EQ(r.clipInputs[0][1].position[0], 11);
}

// A held state is snapshot whole at the first glBegin only; releasing it,
// or holding it anew, brings back the snapshot at the next glBegin.
TEST(CoreCapture, HeldStateIsSnapshotOnceUntilReleased) {
    RecordingRenderer r;
    r.softwareRendering = true;
    auto triangle = [&] {
        r.glBegin(GL_TRIANGLES);
        for (int i = 0; i < 3; ++i) r.glVertex4f(static_cast<float>(i == 1), static_cast<float>(i == 2), 0, 1);
        r.glEnd();
    };
    r.holdCapturedState(true);
    for (int i = 0; i < 3; ++i) triangle();
    EXPECT_EQ(r.captures, 1);
    r.holdCapturedState(true);
    triangle();
    EXPECT_EQ(r.captures, 2);
    r.holdCapturedState(false);
    triangle();
    triangle();
    EXPECT_EQ(r.captures, 4);
    EXPECT_EQ(r.clipInputs.size(), 6u);
}

// The held snapshot knows GL's current attributes only from what it was told
// since the hold began; a hold, its end, or an attribute sent to GL unseen
// makes the next glBegin ask GL again.
TEST(CoreHeldSnapshot, KnowsTheCurrentAttributesOnlyUntilGLMayHaveChanged) {
    HeldSnapshot held;
    EXPECT_TRUE(held.needsWholeSnapshot());
    held.wholeSnapshotTaken();
    EXPECT_TRUE(held.needsWholeSnapshot()) << "outside a hold every glBegin takes it all";
    held.hold(true);
    EXPECT_TRUE(held.needsWholeSnapshot());
    held.wholeSnapshotTaken();
    EXPECT_FALSE(held.needsWholeSnapshot());

    Vertex sent = vertexAt(7, 8, 9);
    sent.color[2] = 0.5f;
    sent.normal[1] = -1;
    sent.texCoord[0] = 3;
    held.currentAttributesAre(sent);
    ASSERT_TRUE(held.knowsCurrentAttributes());
    Vertex current = vertexAt(1, 2, 3);
    held.copyCurrentAttributesTo(current);
    EXPECT_EQ(current.position[0], 1) << "the position is not an attribute";
    EXPECT_EQ(current.color[2], 0.5f);
    EXPECT_EQ(current.normal[1], -1);
    EXPECT_EQ(current.texCoord[0], 3);

    held.currentAttributesChanged();
    EXPECT_FALSE(held.knowsCurrentAttributes());
    held.currentAttributesAre(sent);
    held.hold(true);  // held anew
    EXPECT_FALSE(held.knowsCurrentAttributes());
    EXPECT_TRUE(held.needsWholeSnapshot());
    held.hold(false);
    EXPECT_FALSE(held.isHeld());
}

// What the software must read of the window's depth: the parts of each
// wanted rectangle not read since the hardware last drew, each pixel once.
TEST(CoreDepthReadBack, ReadsEachPixelOnceWhereTheSoftwareNeedsIt) {
    constexpr int kSize = 64;
    DepthReadBack readBack;
    std::vector<int> reads(kSize * kSize, 0);
    auto want = [&](const PixelRect& r) {
        for (const PixelRect& part : readBack.toRead(r)) {
            if (part.width <= 0 || part.height <= 0) continue;
            for (int y = part.y; y < part.y + part.height; ++y)
                for (int x = part.x; x < part.x + part.width; ++x) ++reads[static_cast<std::size_t>(y * kSize + x)];
        }
    };
    auto readCount = [&](const PixelRect& r) {
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) n += reads[static_cast<std::size_t>(y * kSize + x)];
        return n;
    };
    auto total = [&] { return readCount({0, 0, kSize, kSize}); };

    want({10, 10, 5, 5});
    EXPECT_EQ(total(), 0) << "nothing to read before the hardware drew";
    readBack.hardwareDrew();
    want({0, 0, 0, 4});
    EXPECT_EQ(total(), 0) << "an empty rectangle reads nothing";

    // Grown to the right and below, to the left and above, one inside, and
    // one that grows every side at once: what is read is the rectangle
    // around them all, each pixel exactly once.
    const PixelRect steps[] = {{20, 20, 10, 8}, {25, 12, 15, 10}, {8, 24, 16, 20}, {21, 21, 3, 3}, {4, 6, 50, 45}};
    for (const PixelRect& step : steps) want(step);
    const PixelRect around{4, 6, 50, 45};
    EXPECT_EQ(readCount(around), around.width * around.height);
    EXPECT_EQ(total(), around.width * around.height);
    EXPECT_EQ(*std::max_element(reads.begin(), reads.end()), 1);

    // The hardware draws again: the next rectangle is read anew.
    readBack.hardwareDrew();
    want({30, 30, 2, 2});
    EXPECT_EQ(readCount({30, 30, 2, 2}), 8);
    // A clear of both depths makes them match: nothing more to read.
    readBack.depthMatches();
    want({0, 0, kSize, kSize});
    EXPECT_EQ(total(), around.width * around.height + 4);
}

TEST(CoreCapture, SecondBeginDiscardsTheRecordingAndSnapshotsAgain) {
    RecordingRenderer r;
    r.softwareRendering = true;
    r.glBegin(GL_QUADS);
    r.glVertex4f(9, 9, 9, 1);
    r.glVertex4f(9, 9, 9, 1);
    r.glBegin(GL_TRIANGLES);
    r.glVertex4f(0, 0, 0, 1);
    r.glVertex4f(1, 0, 0, 1);
    r.glVertex4f(0, 1, 0, 1);
    r.glEnd();
    EXPECT_EQ(r.captures, 2);
    ASSERT_EQ(r.clipInputs.size(), 1u);
    EXPECT_EQ(r.clipInputs[0][0].position[0], 0);
}

TEST(CoreCapture, UnknownPrimitiveTypeAtGlEndIsReported) {
    RecordingRenderer r;
    r.softwareRendering = true;
    r.glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) r.glVertex4f(0, 0, 0, 1);
    r.primitiveType = GL_TRIANGLE_STRIP;
    testing::internal::CaptureStdout();
    r.glEnd();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GLRenderer::glEnd() - Unknown primitive type.\n");
    EXPECT_TRUE(r.clipInputs.empty());
}

class CoreDriver : public ::testing::Test {
protected:
    void SetUp() override {
        r.viewport[0] = 10;
        r.viewport[1] = 20;
        r.viewport[2] = 200;
        r.viewport[3] = 100;
    }
    RecordingRenderer r;
};

TEST_F(CoreDriver, EyeSpaceAndUnitNormalsReachTheLightingStage) {
    r.lightingEnabled = 1;
    // Uniform scale 2, then a translation: positions move, normals come out unit.
    for (int i : {0, 5, 10}) r.modelviewMatrix.m[i] = 2;
    r.modelviewMatrix.m[12] = 1;
    r.modelviewMatrix.m[14] = -5;
    r.projectionMatrix.m[0] = 0.5f;

    VertexList polygon = {vertexAt(1, 2, 3), vertexAt(0, 0, 0), vertexAt(-1, 0, 1)};
    polygon[0].normal[2] = 1;
    polygon[1].normal[0] = 3;
    polygon[1].normal[1] = 4;
    // polygon[2] keeps a zero normal, which stays zero.
    r.processPolygon(polygon);

    ASSERT_EQ(r.lit.size(), 1u);
    const VertexList& eye = r.lit[0];
    EXPECT_EQ(eye[0].position[0], 3);
    EXPECT_EQ(eye[0].position[1], 4);
    EXPECT_EQ(eye[0].position[2], 1);
    EXPECT_EQ(eye[0].position[3], 1);
    EXPECT_EQ(eye[0].normal[2], 1);
    EXPECT_FLOAT_EQ(eye[1].normal[0], 0.6f);
    EXPECT_FLOAT_EQ(eye[1].normal[1], 0.8f);
    EXPECT_EQ(eye[2].normal[0], 0);
    EXPECT_EQ(eye[2].normal[1], 0);
    EXPECT_EQ(eye[2].normal[2], 0);

    // Clip space is projection x eye, and the lit colours go on.
    ASSERT_EQ(r.clipInputs.size(), 1u);
    EXPECT_EQ(r.clipInputs[0][0].position[0], 1.5f);
    EXPECT_EQ(r.clipInputs[0][0].color[0], 0.75f);
    // The caller's list ends in clip space.
    EXPECT_EQ(polygon[0].position[0], 1.5f);
    EXPECT_EQ(polygon[0].normal[2], 1);
}

TEST_F(CoreDriver, NotANumberNormalIsLeftAsItIs) {
    r.lightingEnabled = 1;
    VertexList polygon = {vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0)};
    polygon[0].normal[0] = std::numeric_limits<float>::quiet_NaN();
    polygon[1].normal[0] = 1e30f;  // its square overflows: length is infinite
    r.processPolygon(polygon);
    ASSERT_EQ(r.lit.size(), 1u);
    EXPECT_TRUE(std::isnan(r.lit[0][0].normal[0]));
    EXPECT_EQ(r.lit[0][1].normal[0], 0);
}

TEST_F(CoreDriver, LightingStageSkippedWhenLightingIsDisabled) {
    r.lightingEnabled = 0;
    VertexList polygon = {vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0)};
    polygon[0].color[0] = 0.25f;
    r.processPolygon(polygon);
    EXPECT_TRUE(r.lit.empty());
    ASSERT_EQ(r.clipInputs.size(), 1u);
    EXPECT_EQ(r.clipInputs[0][0].color[0], 0.25f);
}

TEST_F(CoreDriver, WindowMappingKeepsWZeroAndClipCopyPrecedesTheDivide) {
    const VertexList triangles = {vertexAt(1, -1, 0.5f, 2), vertexAt(1, 1, 0.5f, 0), vertexAt(-2, 4, -4, 4),
                                  vertexAt(0, 0, 0, 1),     vertexAt(0, 0, 0, 1),    vertexAt(0, 0, 0, 1),
                                  vertexAt(0, 0, 0, 1),     vertexAt(0, 0, 0, 1)};  // the last two are no triangle
    r.triangleOutput = &triangles;
    VertexList polygon = {vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0)};
    r.processPolygon(polygon);

    ASSERT_EQ(r.rasterized.size(), 2u);
    const RecordingRenderer::Triangle& t = r.rasterized[0];
    // hw = 100, hh = 50; x = x * (hw / w) + (hw + X), and so on.
    struct Want {
        float x, y, z, w;
    };
    const Want want[3] = {{160, 45, 0.625f, 1}, {210, 120, 0.75f, 0}, {60, 120, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.window[i].position[0], want[i].x);
        EXPECT_EQ(t.window[i].position[1], want[i].y);
        EXPECT_EQ(t.window[i].position[2], want[i].z);
        EXPECT_EQ(t.window[i].position[3], want[i].w);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(t.clip[i].position[k], triangles[static_cast<std::size_t>(i)].position[k]);
    }
    EXPECT_TRUE(r.frameHasContent);
}

TEST_F(CoreDriver, ViewportMappingRoundsInSinglePrecision) {
    // A viewport whose half sizes are not exact in binary: every step is a
    // float operation, with (hw / w) rounded before it multiplies x.
    r.viewport[0] = 3;
    r.viewport[1] = 7;
    r.viewport[2] = 333;
    r.viewport[3] = 77;
    const VertexList triangles = {vertexAt(0.3f, 0.7f, 0.1f, 3), vertexAt(-0.9f, 0.2f, 0.6f, 7),
                                  vertexAt(0.1f, -0.4f, 0.9f, 1.1f)};
    r.triangleOutput = &triangles;
    VertexList polygon = {vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0)};
    r.processPolygon(polygon);
    ASSERT_EQ(r.rasterized.size(), 1u);
    const float hw = 333.0f * 0.5f, hh = 77.0f * 0.5f;
    const float ox = hw + 3.0f, oy = hh + 7.0f;
    for (int i = 0; i < 3; ++i) {
        const float* p = triangles[static_cast<std::size_t>(i)].position;
        const volatile float sx = hw / p[3], sy = hh / p[3], sz = 0.5f / p[3];
        const volatile float px = p[0] * sx, py = p[1] * sy, pz = p[2] * sz;
        EXPECT_EQ(r.rasterized[0].window[i].position[0], px + ox);
        EXPECT_EQ(r.rasterized[0].window[i].position[1], py + oy);
        EXPECT_EQ(r.rasterized[0].window[i].position[2], pz + 0.5f);
    }
}

// The frame holds software pixels only when the rasterizer wrote some. This
// once pinned the opposite: a polygon clipped away marked the frame as drawn,
// and the empty software picture then covered the hardware's.
TEST_F(CoreDriver, ContentOnlyWhenTheRasterizerWritesPixels) {
    const VertexList none;
    r.triangleOutput = &none;
    VertexList polygon = {vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0)};
    r.processPolygon(polygon);
    EXPECT_TRUE(r.rasterized.empty());
    EXPECT_FALSE(r.frameHasContent) << "clipped away: no triangle";

    RecordingRenderer culled;
    culled.writesPixels = false;
    VertexList triangle = {vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0)};
    culled.processPolygon(triangle);
    EXPECT_EQ(culled.rasterized.size(), 1u);
    EXPECT_FALSE(culled.frameHasContent) << "accepted, but no pixel written";

    r.triangleOutput = nullptr;
    r.processPolygon(triangle);
    EXPECT_TRUE(r.frameHasContent);
}

TEST_F(CoreDriver, DecliningStagesStopThePipelineThere) {
    struct Case {
        const char* name;
        bool lighting, declineL, declineC, declineT;
        std::size_t lit, clipped, triangulated;
    };
    const std::vector<Case> cases = {
        {"lighting_declines", true, true, false, false, 1, 0, 0},
        {"clipping_declines", true, false, true, false, 1, 1, 0},
        {"triangulation_declines", false, false, false, true, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer s;
        s.lightingEnabled = c.lighting;
        s.declineLighting = c.declineL;
        s.declineClipping = c.declineC;
        s.declineTriangulation = c.declineT;
        VertexList polygon = {vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0)};
        s.processPolygon(polygon);
        EXPECT_EQ(s.lit.size(), c.lit);
        EXPECT_EQ(s.clipInputs.size(), c.clipped);
        EXPECT_EQ(s.triangulateInputs.size(), c.triangulated);
        EXPECT_TRUE(s.rasterized.empty());
        EXPECT_FALSE(s.frameHasContent);
    }
}

TEST_F(CoreDriver, RasterizerDecliningStopsAtItsFirstFalse) {
    struct Case {
        const char* name;
        int declineAt;
        bool contentBefore;
        std::size_t calls;
        bool contentAfter;
    };
    const std::vector<Case> cases = {
        {"first_triangle_declines", 1, false, 1, false},
        // The first triangle's pixels are in the frame buffer (and are
        // brought onto the window before the hardware draws them again).
        {"second_triangle_declines", 2, false, 2, true},
        {"decline_keeps_earlier_content", 1, true, 1, true},
        {"all_accepted", 0, false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer s;
        s.viewport[2] = 100;
        s.viewport[3] = 100;
        s.declineRasterizingAt = c.declineAt;
        s.frameHasContent = c.contentBefore;
        VertexList pentagon = {vertexAt(0, 0, 0), vertexAt(0.5f, 0, 0), vertexAt(0.6f, 0.5f, 0),
                               vertexAt(0.2f, 0.8f, 0), vertexAt(-0.2f, 0.4f, 0)};
        s.processPolygon(pentagon);
        EXPECT_EQ(s.rasterized.size(), c.calls);
        EXPECT_EQ(s.frameHasContent, c.contentAfter);
    }
}

TEST_F(CoreDriver, TooFewVerticesAreRefusedOnce) {
    VertexList two = {vertexAt(0, 0, 0), vertexAt(1, 0, 0)};
    testing::internal::CaptureStdout();
    r.processPolygon(two);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GLRenderer::processPolygon() - Not enough vertices.\n");
    EXPECT_TRUE(r.clipInputs.empty());
    EXPECT_FALSE(r.frameHasContent);
}

// The driver's working lists live from polygon to polygon. Whatever came
// before, a polygon must reach the rasterizer exactly as it does in a fresh
// renderer: a big polygon (clipped at two edges, many triangles) followed by
// a small one, and the small one followed by the big one, through the real
// clipping and triangulation stages, with lighting and glEnd's cutting.
class TriangleRecorder : public Sorvex {
public:
    TriangleRecorder() {
        clippingStageOn = triangulationStageOn = lightingStageOn = rasterizationStageOn = true;
        lightingEnabled = light0Enabled = 1;
        lightPosition[2] = 1;
        for (int i = 0; i < 3; ++i) materialDiffuse[i] = lightDiffuse[i] = 0.8f;
        viewport[2] = 64;
        viewport[3] = 48;
    }
    bool rasterizeTriangle(const Vertex* windowTriangle, const Vertex* clipTriangle) override {
        for (int i = 0; i < 3; ++i) {
            window.push_back(windowTriangle[i]);
            clip.push_back(clipTriangle[i]);
        }
        return true;
    }
    void captureState() override {}
    VertexList window, clip;
};

bool sameBits(const VertexList& a, const VertexList& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0);
}

TEST(CoreDriverScratch, EachPolygonDrawsAsInAFreshRenderer) {
    VertexList big;  // a 12-gon reaching past the right and top edges
    for (int k = 0; k < 12; ++k) {
        const float a = static_cast<float>(k) * 0.5235988f;
        Vertex v = vertexAt(0.4f + 1.1f * std::cos(a), 0.3f + 0.9f * std::sin(a), 0.1f * static_cast<float>(k % 3));
        v.normal[2] = 1;
        v.color[0] = 0.1f * static_cast<float>(k);
        v.texCoord[0] = 0.05f * static_cast<float>(k);
        big.push_back(v);
    }
    VertexList small = {vertexAt(-0.5f, -0.5f, 0), vertexAt(-0.3f, -0.5f, 0.2f), vertexAt(-0.4f, -0.2f, -0.1f)};
    for (Vertex& v : small) v.normal[1] = 1;

    auto drawn = [](std::initializer_list<const VertexList*> polygons, TriangleRecorder& r) {
        for (const VertexList* p : polygons) {
            r.softwareRendering = true;
            r.glBegin(GL_POLYGON);
            for (const Vertex& v : *p) {
                r.glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
                r.glColor4f(v.color[0], v.color[1], v.color[2], v.color[3]);
                r.glTexCoord2f(v.texCoord[0], v.texCoord[1]);
                r.glVertex4f(v.position[0], v.position[1], v.position[2], v.position[3]);
            }
            r.glEnd();
        }
    };
    TriangleRecorder freshBig, freshSmall;
    drawn({&big}, freshBig);
    drawn({&small}, freshSmall);
    ASSERT_GE(freshBig.window.size(), 3 * 6u) << "the big polygon is clipped into many triangles";
    ASSERT_EQ(freshSmall.window.size(), 3u);

    struct Case {
        const char* name;
        const VertexList* first;
        const VertexList* second;
        const TriangleRecorder* want;  // what the second polygon alone gives
    };
    const Case cases[] = {{"big then small", &big, &small, &freshSmall}, {"small then big", &small, &big, &freshBig}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriangleRecorder once, twice;
        drawn({c.first}, once);
        drawn({c.first, c.second}, twice);
        const auto from = static_cast<std::ptrdiff_t>(once.window.size());
        const VertexList window(twice.window.begin() + from, twice.window.end());
        const VertexList clip(twice.clip.begin() + from, twice.clip.end());
        EXPECT_TRUE(sameBits(window, c.want->window))
            << window.size() << " window vertices, want " << c.want->window.size();
        EXPECT_TRUE(sameBits(clip, c.want->clip)) << clip.size() << " clip vertices, want " << c.want->clip.size();
    }
}

// A held mesh's shared corners are taken to clip space once and found again;
// what reaches the rasterizer must be what every polygon computed anew gives,
// bit for bit: with lighting on and off, under both rule sets, for corners
// that differ only in a sign of zero or hold a NaN, and for a polygon that
// names one corner twice.
TEST(CoreHeldVertices, ReusedCornersReachTheRasterizerAsComputedAnew) {
    constexpr int kSide = 12;  // a grid of kSide x kSide quads, two triangles each
    auto corner = [](int i, int j) {
        Vertex v = vertexAt(-0.9f + 0.15f * static_cast<float>(i), -0.8f + 0.14f * static_cast<float>(j),
                            0.05f * static_cast<float>((i * j) % 5) - 0.1f);
        v.normal[0] = 0.2f * static_cast<float>(i % 3);
        v.normal[1] = -0.1f * static_cast<float>(j % 4);
        v.normal[2] = 1;
        v.color[0] = 0.05f * static_cast<float>(i);
        v.color[1] = 0.07f * static_cast<float>(j);
        v.color[3] = 1;
        v.texCoord[0] = static_cast<float>(i) / kSide;
        v.texCoord[1] = static_cast<float>(j) / kSide;
        if (i == 3 && j == 3) v.position[2] = -0.0f;  // beside (3, 4)'s +0 in the same slot's sense
        if (i == 7 && j == 2) v.normal[0] = std::numeric_limits<float>::quiet_NaN();
        return v;
    };
    std::vector<VertexList> triangles;
    for (int i = 0; i < kSide; ++i) {
        for (int j = 0; j < kSide; ++j) {
            triangles.push_back({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)});
            triangles.push_back({corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)});
        }
    }
    triangles.push_back({corner(2, 2), corner(2, 2), corner(5, 9)});  // a corner named twice
    auto draw = [&](bool lighting, bool openGL, bool held, bool reuse) {
        auto r = std::make_unique<TriangleRecorder>();
        r->lightingEnabled = lighting;
        r->rules.openGL = openGL;
        r->materialShininess = 12;
        for (int i = 0; i < 3; ++i) r->materialSpecular[i] = r->lightSpecular[i] = 0.6f;
        r->lightPosition[0] = 0.5f;
        r->lightPosition[3] = 1;
        r->modelviewMatrix.m[14] = -2;
        r->projectionMatrix.m[11] = -1;  // a perspective divide by -z
        r->projectionMatrix.m[15] = 0;
        r->reuseHeldVertices = reuse;
        r->softwareRendering = true;
        if (held) r->holdCapturedState(true);
        for (const VertexList& t : triangles) {
            r->glBegin(GL_TRIANGLES);
            for (const Vertex& v : t) {
                r->glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
                r->glColor4f(v.color[0], v.color[1], v.color[2], v.color[3]);
                r->glTexCoord2f(v.texCoord[0], v.texCoord[1]);
                r->glVertex4f(v.position[0], v.position[1], v.position[2], v.position[3]);
            }
            r->glEnd();
        }
        if (held) r->holdCapturedState(false);
        return r;
    };
    for (const bool lighting : {false, true}) {
        for (const bool openGL : {false, true}) {
            SCOPED_TRACE(std::string(lighting ? "lit" : "unlit") + (openGL ? ", OpenGL's rules" : ", designed rules"));
            const auto plain = draw(lighting, openGL, false, true);
            const auto heldFresh = draw(lighting, openGL, true, false);
            const auto reused = draw(lighting, openGL, true, true);
            ASSERT_GT(plain->window.size(), 3 * triangles.size() / 2) << "most triangles reach the rasterizer";
            EXPECT_TRUE(sameBits(heldFresh->window, plain->window));
            EXPECT_TRUE(sameBits(reused->window, plain->window)) << "window coordinates and colours";
            EXPECT_TRUE(sameBits(reused->clip, plain->clip)) << "clip coordinates";
        }
    }
}

// Stage L switched off while a mesh is held: the polygon goes to the
// hardware in eye space, as it does without the cache, even after corners
// were reused lit.
TEST(CoreHeldVertices, LightingThatDeclinesHandsOverInEyeSpace) {
    RecordingRenderer r;
    r.lightingEnabled = 1;
    r.softwareRendering = true;
    r.holdCapturedState(true);
    auto triangle = [&r] {
        r.glBegin(GL_TRIANGLES);
        r.glVertex4f(0, 0, 0, 1);
        r.glVertex4f(0.5f, 0, 0, 1);
        r.glVertex4f(0, 0.5f, 0, 1);
        r.glEnd();
    };
    triangle();
    triangle();
    EXPECT_EQ(r.lit.size(), 1u) << "the second triangle's corners were found again";
    EXPECT_EQ(r.clipInputs.size(), 2u);
    r.declineLighting = true;
    r.glBegin(GL_TRIANGLES);
    r.glVertex4f(0, 0, 0, 1);
    r.glVertex4f(0.5f, 0, 0, 1);
    r.glVertex4f(0.25f, 0.5f, 0, 1);  // a corner not seen: stage L is asked, and declines
    r.glEnd();
    EXPECT_EQ(r.clipInputs.size(), 2u) << "handed over in eye space, not clipped";
    // The polygon stage L declined is the recording, not its corners found
    // lit in the cache.
    ASSERT_EQ(r.lit.back().size(), 3u);
    for (const Vertex& v : r.lit.back()) EXPECT_EQ(v.color[0], 0.0f) << "a lit corner reached the hand-over";
    // The rest of the hold goes the driver's own way: stage L is asked once
    // a polygon, not once for the table and again for the hand-over.
    const size_t asked = r.lit.size();
    triangle();
    EXPECT_EQ(r.lit.size(), asked + 1);
    EXPECT_EQ(r.clipInputs.size(), 2u);
    // Stage L on again: a new hold reuses the corners again.
    r.declineLighting = false;
    r.holdCapturedState(true);
    triangle();
    triangle();
    EXPECT_EQ(r.lit.size(), asked + 2) << "the second triangle's corners were found again";
    EXPECT_EQ(r.clipInputs.size(), 4u);
    r.holdCapturedState(false);
}

// The cache never gives one vertex's result for another: many vertices
// share its slots, and a slot holds only the last.
TEST(CoreVertexCache, FindsOnlyWhatWasInsertedForTheSameBits) {
    VertexCache cache;
    Vertex plusZero = vertexAt(0.25f, 0, 0), minusZero = vertexAt(0.25f, -0.0f, 0);
    Vertex done = vertexAt(1, 2, 3, 4);
    EXPECT_EQ(cache.find(plusZero), nullptr);
    cache.insert(plusZero, done);
    ASSERT_NE(cache.find(plusZero), nullptr);
    EXPECT_EQ(cache.find(plusZero)->position[3], 4.0f);
    EXPECT_EQ(cache.find(minusZero), nullptr) << "-0 is a key of its own";
    Vertex nan = vertexAt(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    cache.insert(nan, done);
    EXPECT_NE(cache.find(nan), nullptr) << "a NaN finds its own bits";
    cache.clear();
    EXPECT_EQ(cache.find(plusZero), nullptr);
    EXPECT_EQ(cache.find(nan), nullptr);

    constexpr int kMany = 50000;  // several times the slots
    auto numbered = [](int k) { return vertexAt(static_cast<float>(k), 0.5f, -static_cast<float>(k), 1); };
    for (int k = 0; k < kMany; ++k) cache.insert(numbered(k), vertexAt(0, 0, 0, static_cast<float>(k)));
    int found = 0;
    for (int k = 0; k < kMany; ++k) {
        const Vertex* v = cache.find(numbered(k));
        if (!v) continue;
        ++found;
        ASSERT_EQ(v->position[3], static_cast<float>(k)) << "vertex " << k << " got another's result";
    }
    EXPECT_GT(found, 1000) << "the last vertices inserted stay";
}

TEST(CoreErrorReport, CodesWithoutGluTextAreReportedByNumber) {
    struct Case {
        GLenum error;
        const char* want;
    };
    const Case cases[] = {
        {GL_NO_ERROR, ""},
        {GL_INVALID_VALUE, "OpenGL ERROR: invalid value: label\n"},
        {GL_CONTEXT_LOST, "OpenGL ERROR: unknown error 0x0507: label\n"},
        {0x9999, "OpenGL ERROR: unknown error 0x9999: label\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        nextGLError = c.error;
        testing::internal::CaptureStderr();
        checkGLError("label");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want);
    }
}

}  // namespace
