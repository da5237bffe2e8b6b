// Renderer core against a real GL context: the state snapshot, the hand-off
// at every pipeline stage, the frame buffer on screen, the renderer's clear,
// the texture read-back and the error report. Every test opens its own GLUT
// window in this process (one Xvfb per test) and reads the back buffer.
#include "GLRenderer.h"
#include "Sorvex.h"
#include "harness.h"
#include "gl_window.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 160, kHeight = 120;

void ensureWindow() { openGLWindow("core_display_test", kWidth, kHeight, GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH); }

// The back buffer as the screen shows it: top row first.
e2e::Picture readPicture() {
    ::glFinish();
    ::glReadBuffer(GL_BACK);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> rows(static_cast<std::size_t>(kWidth * kHeight * 3));
    ::glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    e2e::Picture picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = &rows[static_cast<std::size_t>(((kHeight - 1 - y) * kWidth + x) * 3)];
            picture.set(x, y, {p[0], p[1], p[2]});
        }
    return picture;
}

// Everything a draw can disturb, to check that it was put back.
struct GLStateSnapshot {
    float projection[16], modelview[16];
    int viewport[4];
    int matrixMode, projectionDepth, modelviewDepth;
    bool lighting, depthTest, texturing;

    static GLStateSnapshot take() {
        GLStateSnapshot s;
        ::glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
        ::glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
        ::glGetIntegerv(GL_VIEWPORT, s.viewport);
        ::glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        ::glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
        ::glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
        s.lighting = ::glIsEnabled(GL_LIGHTING);
        s.depthTest = ::glIsEnabled(GL_DEPTH_TEST);
        s.texturing = ::glIsEnabled(GL_TEXTURE_2D);
        return s;
    }
};

void expectSameState(const GLStateSnapshot& a, const GLStateSnapshot& b) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.projection[i], b.projection[i]) << "projection " << i;
        EXPECT_EQ(a.modelview[i], b.modelview[i]) << "modelview " << i;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.viewport[i], b.viewport[i]) << "viewport " << i;
    EXPECT_EQ(a.matrixMode, b.matrixMode);
    EXPECT_EQ(a.projectionDepth, b.projectionDepth);
    EXPECT_EQ(a.modelviewDepth, b.modelviewDepth);
    EXPECT_EQ(a.lighting, b.lighting);
    EXPECT_EQ(a.depthTest, b.depthTest);
    EXPECT_EQ(a.texturing, b.texturing);
}

class CoreGL : public ::testing::Test {
protected:
    void SetUp() override {
        ensureWindow();
        while (::glGetError() != GL_NO_ERROR) {
        }
        ::glViewport(0, 0, kWidth, kHeight);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
        for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST, GL_TEXTURE_2D, GL_CULL_FACE, GL_NORMALIZE})
            ::glDisable(cap);
        ::glClearColor(0, 0, 0, 0);
        ::glClearDepth(1);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ::glColor4f(1, 1, 1, 1);
        ::glNormal3f(0, 0, 1);
        ::glTexCoord4f(0, 0, 0, 1);
    }
    void TearDown() override { EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    // A pictures comparison that leaves got/want/diff images when it fails.
    static void expectSamePicture(const e2e::Picture& got, const e2e::Picture& want, const std::string& name,
                                  int tolerance = 1, long allowedEdgePixels = 0) {
        const e2e::Comparison c = e2e::comparePictures(got, want, tolerance, name);
        EXPECT_LE(c.mismatched, allowedEdgePixels) << c.message;
    }
};

// Draws a mipmapped texture of w x h, texel (x, y) = (4x, 8y, 100 + level, 255).
GLuint makeTexture(int w, int h, bool mipmapped = true, int base = 0) {
    GLuint name = 0;
    ::glGenTextures(1, &name);
    ::glBindTexture(GL_TEXTURE_2D, name);
    std::vector<unsigned char> texels(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* t = &texels[static_cast<std::size_t>((y * w + x) * 4)];
            t[0] = static_cast<unsigned char>((base + 4 * x) % 256);
            t[1] = static_cast<unsigned char>((8 * y) % 256);
            t[2] = 100;
            t[3] = 255;
        }
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmapped)
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    else
        ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return name;
}

TEST_F(CoreGL, CaptureStateTakesTheSnapshot) {
    GLRenderer r;
    ::glViewport(5, 6, 100, 80);
    ::glMatrixMode(GL_PROJECTION);
    ::glFrustum(-1, 1, -0.75, 0.75, 1, 10);
    ::glMatrixMode(GL_MODELVIEW);
    ::glLightfv(GL_LIGHT0, GL_POSITION, std::vector<float>{1, 2, 3, 0}.data());  // eye coordinates
    ::glTranslatef(1, 2, -5);
    ::glRotatef(30, 0, 1, 0);
    ::glEnable(GL_LIGHTING);
    ::glEnable(GL_LIGHT0);
    ::glEnable(GL_DEPTH_TEST);
    ::glEnable(GL_CULL_FACE);
    ::glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    ::glNormal3f(0, 1, 0);
    ::glTexCoord4f(0.25f, 0.5f, 0.75f, 2);  // r and q are not kept, and s, t are not divided by q
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1}, diffuse[4] = {0.4f, 0.5f, 0.6f, 1},
                specular[4] = {0.7f, 0.8f, 0.9f, 1};
    ::glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    ::glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    ::glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    ::glMaterialf(GL_FRONT, GL_SHININESS, 17);
    ::glLightfv(GL_LIGHT0, GL_AMBIENT, specular);
    ::glLightfv(GL_LIGHT0, GL_DIFFUSE, ambient);
    ::glLightfv(GL_LIGHT0, GL_SPECULAR, diffuse);
    // What only OpenGL's lighting rules read: the front emission (not the
    // back's) and the light model.
    const float emission[4] = {0.05f, 0.1f, 0.15f, 0.5f}, modelAmbient[4] = {0.3f, 0.2f, 0.1f, 1};
    ::glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    ::glMaterialfv(GL_BACK, GL_EMISSION, specular);
    ::glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    ::glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);

    r.captureState();
    EXPECT_EQ(std::vector<float>(r.materialEmission, r.materialEmission + 4),
              std::vector<float>(emission, emission + 4));
    EXPECT_EQ(std::vector<float>(r.lightModelAmbient, r.lightModelAmbient + 4),
              std::vector<float>(modelAmbient, modelAmbient + 4));
    EXPECT_EQ(r.lightModelLocalViewer, 1);
    EXPECT_EQ(r.lightingEnabled, 1);
    EXPECT_EQ(r.depthTestEnabled, 1);
    EXPECT_EQ(r.texture2DEnabled, 0);
    EXPECT_EQ(r.cullFaceEnabled, 1);
    EXPECT_EQ(std::vector<int>(r.viewport, r.viewport + 4), (std::vector<int>{5, 6, 100, 80}));
    const GLStateSnapshot gl = GLStateSnapshot::take();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(r.projectionMatrix.m[i], gl.projection[i]);
        EXPECT_EQ(r.modelviewMatrix.m[i], gl.modelview[i]);
    }
    EXPECT_EQ(std::vector<float>(r.currentVertex.color, r.currentVertex.color + 4),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(r.currentVertex.normal[1], 1);
    EXPECT_EQ(r.currentVertex.texCoord[0], 0.25f);
    EXPECT_EQ(r.currentVertex.texCoord[1], 0.5f);
    EXPECT_EQ(std::vector<float>(r.materialAmbient, r.materialAmbient + 4),
              std::vector<float>(ambient, ambient + 4));
    EXPECT_EQ(r.materialDiffuse[2], 0.6f);
    EXPECT_EQ(r.materialSpecular[0], 0.7f);
    EXPECT_EQ(r.materialShininess, 17);
    EXPECT_EQ(std::vector<float>(r.lightPosition, r.lightPosition + 4), (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(r.lightAmbient[0], 0.7f);
    EXPECT_EQ(r.lightDiffuse[1], 0.2f);
    EXPECT_EQ(r.lightSpecular[2], 0.6f);
    EXPECT_EQ(r.light0Enabled, 1);
    // No glClear yet: the frame buffer takes the window size from GLUT.
    EXPECT_EQ(r.frameBuffer.width, kWidth);
    EXPECT_EQ(r.frameBuffer.height, kHeight);

    // Lighting off: material and light items keep the last lit capture.
    ::glDisable(GL_LIGHTING);
    ::glDisable(GL_LIGHT0);
    ::glMaterialfv(GL_FRONT, GL_AMBIENT, specular);
    ::glMaterialf(GL_FRONT, GL_SHININESS, 3);
    ::glLightfv(GL_LIGHT0, GL_DIFFUSE, specular);
    r.captureState();
    EXPECT_EQ(r.lightingEnabled, 0);
    EXPECT_EQ(r.materialAmbient[0], 0.1f);
    EXPECT_EQ(r.materialShininess, 17);
    EXPECT_EQ(r.lightDiffuse[1], 0.2f);
    EXPECT_EQ(r.light0Enabled, 1);
    EXPECT_EQ(r.lightModelLocalViewer, 1);
    // GL's defaults again for the tests that follow.
    const float none[4] = {0, 0, 0, 1}, defaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    ::glLightModelfv(GL_LIGHT_MODEL_AMBIENT, defaultAmbient);
    ::glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);

    // Once a glClear has read the window size, the capture reuses it.
    r.windowWidth = 50;
    r.windowHeight = 40;
    r.captureState();
    EXPECT_EQ(r.frameBuffer.width, 50);
    EXPECT_EQ(r.frameBuffer.height, 40);
}

TEST_F(CoreGL, ColourSetBeforeACapturedBeginReachesTheFirstVertex) {
    GLRenderer r;
    r.softwareRendering = true;
    r.glColor4f(0.5f, 0.25f, 1, 1);  // no primitive open: goes to GL
    ::glTexCoord4f(0.25f, 0.5f, 0.75f, 2);
    r.glBegin(GL_POLYGON);
    r.glVertex4f(1, 2, 3, 1);
    EXPECT_EQ(r.vertices.at(0).color[1], 0.25f);
    EXPECT_EQ(r.vertices.at(0).texCoord[0], 0.25f);
    EXPECT_EQ(r.vertices.at(0).texCoord[1], 0.5f);
    testing::internal::CaptureStdout();
    r.glEnd();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GLRenderer::processPolygon() - Not enough vertices.\n");
}

// Which diagonal cuts a quad: the hardware here (llvmpipe) cuts (0 1 2)
// (0 2 3) while the quad lies in the clip volume, and (0 1 3) (1 2 3) once a
// vertex lies outside it, near plane and window edges alike. Corners black
// but the third, which is white, show it: on the first diagonal the quad's
// centre is half white, on the second black. This checks the hardware still
// does what OpenGL's rules in glEnd follow.
struct QuadCut {
    const char* name;
    float corners[4][3];  // x, y, z in clip coordinates (identity matrices)
    bool cutSecondDiagonal;
};

// Square in pixels (40 x 40), centred on pixel corner (80, 60) unless moved.
const QuadCut kQuadCuts[] = {
    {"inside", {{-0.25f, -1 / 3.0f, 0}, {0.25f, -1 / 3.0f, 0}, {0.25f, 1 / 3.0f, 0}, {-0.25f, 1 / 3.0f, 0}}, false},
    // A plane through the quad cuts the first corner off at the near plane.
    {"near_plane_cuts_a_corner",
     {{-0.25f, -1 / 3.0f, -1.5f}, {0.25f, -1 / 3.0f, -0.5f}, {0.25f, 1 / 3.0f, 0.5f}, {-0.25f, 1 / 3.0f, -0.5f}},
     true},
    {"window_edge_cuts_it", {{-0.25f, -1 / 3.0f, 0}, {1.5f, -1 / 3.0f, 0}, {1.5f, 1 / 3.0f, 0}, {-0.25f, 1 / 3.0f, 0}}, true},
    // On a plane is inside: not cut.
    {"touching_the_edge", {{-0.25f, -1 / 3.0f, 0}, {1, -1 / 3.0f, 0}, {1, 1 / 3.0f, 0}, {-0.25f, 1 / 3.0f, 0}}, false},
};

// The pixel at the centre of a quad of kQuadCuts, where its diagonals cross.
int quadCentreRed(const QuadCut& q, const e2e::Picture& p) {
    const float cx = (q.corners[0][0] + q.corners[1][0]) * 0.5f, cy = (q.corners[0][1] + q.corners[3][1]) * 0.5f;
    const int x = static_cast<int>((cx + 1) * 0.5f * kWidth), y = static_cast<int>((cy + 1) * 0.5f * kHeight);
    return p.at(x, kHeight - 1 - y).r;
}

TEST_F(CoreGL, TheHardwareCutsAQuadAlongTheDiagonalThatGLRulesFollow) {
    for (const QuadCut& q : kQuadCuts) {
        SCOPED_TRACE(q.name);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ::glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            const float c = i == 2 ? 1.0f : 0.0f;
            ::glColor4f(c, c, c, 1);
            ::glVertex3fv(q.corners[i]);
        }
        ::glEnd();
        const int red = quadCentreRed(q, readPicture());
        if (q.cutSecondDiagonal)
            EXPECT_LT(red, 32);
        else
            EXPECT_NEAR(red, 128, 16);
    }
    ::glColor4f(1, 1, 1, 1);
}

// Under OpenGL's rules glEnd hands the clipping stage what the hardware
// clips: a primitive with a vertex outside the clip volume as triangles,
// quads cut (0 1 3) (1 2 3) and polygons into their fan, every quad of the
// primitive alike; otherwise, and always under the designed rules, the
// polygons as recorded.
TEST_F(CoreGL, GLRulesCutQuadsAndPolygonsBeforeClippingAsTheHardwareDoes) {
    struct ClipSpy : Sorvex {
        bool clipPolygon(const VertexList& in, VertexList& out) override {
            std::vector<int> ids;  // each vertex's index in the recording, carried in its s
            for (const Vertex& v : in) ids.push_back(static_cast<int>(v.texCoord[0]));
            inputs.push_back(ids);
            return Sorvex::clipPolygon(in, out);
        }
        std::vector<std::vector<int>> inputs;
    };
    using Polygons = std::vector<std::vector<int>>;
    struct Case {
        std::string name;
        unsigned int primitive;
        std::vector<std::array<float, 3>> vertices;
        Polygons openGL;    // what reaches stage C under OpenGL's rules
        Polygons designed;  // and under the designed rules
    };
    const auto quad = [](const QuadCut& q) {
        std::vector<std::array<float, 3>> v;
        for (const auto& c : q.corners) v.push_back({c[0], c[1], c[2]});
        return v;
    };
    std::vector<std::array<float, 3>> twoQuads = quad(kQuadCuts[0]);
    for (const auto& c : kQuadCuts[2].corners) twoQuads.push_back({c[0], c[1] * 0.5f, c[2]});
    const Polygons whole = {{0, 1, 2, 3}};
    const Polygons cut = {{0, 1, 3}, {1, 2, 3}};
    const std::vector<std::array<float, 3>> pentagon = {
        {-0.5f, -0.5f, 0}, {1.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0.75f, 0}, {-0.5f, 0.25f, 0}};
    const Case cases[] = {
        {"quad_inside", GL_QUADS, quad(kQuadCuts[0]), whole, whole},
        {"quad_cut_at_near", GL_QUADS, quad(kQuadCuts[1]), cut, whole},
        {"quad_cut_by_window_edge", GL_QUADS, quad(kQuadCuts[2]), cut, whole},
        {"quad_touching_edge", GL_QUADS, quad(kQuadCuts[3]), whole, whole},
        // The first quad lies inside, but the primitive needs clipping.
        {"two_quads_one_outside", GL_QUADS, twoQuads, {{0, 1, 3}, {1, 2, 3}, {4, 5, 7}, {5, 6, 7}},
         {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        {"polygon_inside", GL_POLYGON, quad(kQuadCuts[0]), whole, whole},
        {"polygon_cut_into_its_fan", GL_POLYGON, pentagon, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}, {{0, 1, 2, 3, 4}}},
        {"triangles_as_they_are", GL_TRIANGLES, {{-0.5f, -0.5f, 0}, {1.5f, -0.5f, 0}, {0, 0.5f, 0}}, {{0, 1, 2}},
         {{0, 1, 2}}},
    };
    for (const Case& c : cases) {
        for (bool openGL : {true, false}) {
            SCOPED_TRACE(c.name + (openGL ? " under OpenGL's rules" : " under the designed rules"));
            ClipSpy r;
            r.softwareRendering = true;
            r.clippingStageOn = r.triangulationStageOn = r.rasterizationStageOn = true;
            r.rules.openGL = openGL;
            r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            r.glBegin(c.primitive);
            for (size_t i = 0; i < c.vertices.size(); ++i) {
                r.glTexCoord2f(static_cast<float>(i), 0);
                r.glVertex4f(c.vertices[i][0], c.vertices[i][1], c.vertices[i][2], 1);
            }
            r.glEnd();
            EXPECT_EQ(r.inputs, openGL ? c.openGL : c.designed);
            r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    }
}

// Under a held state each face starts from GL's current attributes, as it
// would after a full snapshot: not from what the face before recorded, and,
// after a hand-off (which leaves its last vertex's attributes in GL), from
// those.
TEST_F(CoreGL, HeldFacesStartFromGLsCurrentAttributes) {
    struct ClipSpy : Sorvex {
        bool clipPolygon(const VertexList& in, VertexList& out) override {
            inputs.push_back(in);
            return Sorvex::clipPolygon(in, out);
        }
        std::vector<VertexList> inputs;
    };
    struct Case {
        const char* name;
        bool clippingOn;           // off: the first face is handed to the hardware
        float secondFaceColour[4];  // what the second face's corners carry
    };
    const Case cases[] = {
        {"drawn_in_software", true, {0.25f, 0.5f, 0.75f, 1}},
        {"handed_to_the_hardware", false, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::glColor4f(0.25f, 0.5f, 0.75f, 1);
        ClipSpy r;
        r.softwareRendering = true;
        r.clippingStageOn = c.clippingOn;
        r.triangulationStageOn = r.rasterizationStageOn = true;
        r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        r.holdCapturedState(true);
        for (int face = 0; face < 2; ++face) {
            r.glBegin(GL_TRIANGLES);
            if (face == 0) r.glColor4f(1, 0, 0, 1);
            r.glVertex4f(-0.5f, -0.5f, 0, 1);
            r.glVertex4f(0.5f, -0.5f, 0, 1);
            r.glVertex4f(0, 0.5f, 0, 1);
            r.glEnd();
        }
        r.holdCapturedState(false);
        ASSERT_EQ(r.inputs.size(), 2u);
        for (const Vertex& v : r.inputs[1])
            for (int i = 0; i < 4; ++i) EXPECT_EQ(v.color[i], c.secondFaceColour[i]) << "channel " << i;
        r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

TEST_F(CoreGL, CaptureWithTexturingOffLeavesTheTextureCopy) {
    GLRenderer r;
    const GLuint first = makeTexture(8, 4);
    ::glEnable(GL_TEXTURE_2D);
    r.captureState();
    ASSERT_EQ(r.texture.name, static_cast<int>(first));
    ASSERT_EQ(r.texture.levelCount, 4);
    const float* level0 = r.texture.levels[0];

    ::glDisable(GL_TEXTURE_2D);
    makeTexture(16, 16);  // bound now, but texturing is off
    r.captureState();
    EXPECT_EQ(r.texture2DEnabled, 0);
    EXPECT_EQ(r.texture.name, static_cast<int>(first));
    EXPECT_EQ(r.texture.levelCount, 4);
    EXPECT_EQ(r.texture.levels[0], level0);
    EXPECT_EQ(r.cachedTextureName, static_cast<int>(first));
}

TEST_F(CoreGL, ReadBackOfAMipmappedTextureGivesEveryLevel) {
    GLRenderer r;
    const GLuint name = makeTexture(64, 32);
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    r.readBackTexture(r.texture);

    const TextureCopy& t = r.texture;
    EXPECT_EQ(t.name, static_cast<int>(name));
    EXPECT_EQ(r.cachedTextureName, static_cast<int>(name));
    EXPECT_EQ(t.wrapS, GL_CLAMP);
    EXPECT_EQ(t.wrapT, GL_REPEAT);
    EXPECT_EQ(t.minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(t.magFilter, GL_NEAREST);
    EXPECT_EQ(t.width, 64);
    EXPECT_EQ(t.height, 32);
    ASSERT_EQ(t.levelCount, 7);
    ASSERT_EQ(t.levels.size(), 7u);
    // One block, the levels one after another: 64x32, 32x16, ..., 2x1, 1x1.
    const int sizes[7][2] = {{64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
    std::size_t offset = 0;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t.levels[static_cast<std::size_t>(i)], t.block.data() + offset) << "level " << i;
        offset += static_cast<std::size_t>(sizes[i][0] * sizes[i][1] * 4);
    }
    EXPECT_EQ(t.block.size(), offset);
    // Level 0 is the image as uploaded, row 0 first, as floats.
    for (int y : {0, 5, 31})
        for (int x : {0, 7, 63}) {
            const float* texel = t.levels[0] + (y * 64 + x) * 4;
            EXPECT_FLOAT_EQ(texel[0], static_cast<float>(4 * x % 256) / 255.0f);
            EXPECT_FLOAT_EQ(texel[1], static_cast<float>(8 * y % 256) / 255.0f);
            EXPECT_FLOAT_EQ(texel[2], 100.0f / 255.0f);
            EXPECT_FLOAT_EQ(texel[3], 1.0f);
        }
    // Every level was fetched: the smallest one is not the zero fill.
    EXPECT_GT(t.levels[6][2], 0.0f);
}

// The sampling state beside the four parameters: the texture's border colour
// and the texture environment, read at every call like the parameters, even
// when the images come from the cache.
TEST_F(CoreGL, ReadBackTakesTheBorderAndTheEnvironmentEveryTime) {
    GLRenderer r;
    makeTexture(4, 4);
    const float border[4] = {0.25f, 0.5f, 0.75f, 1.0f}, envColor[4] = {1.0f, 0.0f, 0.5f, 0.25f};
    ::glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    ::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    ::glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColor);
    r.readBackTexture(r.texture);
    EXPECT_EQ(r.texture.envMode, GL_DECAL);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(r.texture.borderColor[k], border[k]) << "channel " << k;
        EXPECT_FLOAT_EQ(r.texture.envColor[k], envColor[k]) << "channel " << k;
    }
    ::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
    r.readBackTexture(r.texture);
    EXPECT_EQ(r.texture.envMode, GL_BLEND);

    const float noColor[4] = {0, 0, 0, 0};
    ::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);  // GL's defaults again
    ::glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, noColor);
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CoreGL, ReadBackIsCachedByTextureName) {
    GLRenderer r;
    const GLuint a = makeTexture(4, 4, false, 0);
    r.readBackTexture(r.texture);
    ASSERT_EQ(r.texture.levelCount, 1);
    EXPECT_FLOAT_EQ(r.texture.levels[0][4], 4 / 255.0f);

    // A new image under the same name is not noticed; the parameters are.
    std::vector<unsigned char> white(4 * 4 * 4, 255);
    ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    r.readBackTexture(r.texture);
    EXPECT_FLOAT_EQ(r.texture.levels[0][4], 4 / 255.0f);
    EXPECT_EQ(r.texture.wrapS, GL_CLAMP);

    // Another name re-reads, and so does the first one after it.
    const GLuint b = makeTexture(2, 2, true, 40);
    r.readBackTexture(r.texture);
    EXPECT_EQ(r.texture.name, static_cast<int>(b));
    ASSERT_EQ(r.texture.levelCount, 2);
    EXPECT_FLOAT_EQ(r.texture.levels[0][0], 40 / 255.0f);
    ::glBindTexture(GL_TEXTURE_2D, a);
    r.readBackTexture(r.texture);
    ASSERT_EQ(r.texture.levelCount, 1);
    EXPECT_FLOAT_EQ(r.texture.levels[0][4], 1.0f);

    // A name without an image: no levels, no texels, and the name is cached.
    GLuint empty = 0;
    ::glGenTextures(1, &empty);
    ::glBindTexture(GL_TEXTURE_2D, empty);
    r.readBackTexture(r.texture);
    EXPECT_EQ(r.texture.name, static_cast<int>(empty));
    EXPECT_EQ(r.texture.levelCount, 0);
    EXPECT_TRUE(r.texture.levels.empty());
    EXPECT_TRUE(r.texture.block.empty());
    EXPECT_EQ(r.cachedTextureName, static_cast<int>(empty));
}

// The camera and the polygon shared by the hand-off comparisons. The polygon
// faces the camera, so screen-linear and perspective-correct colours agree.
void setUpScene(bool lighting) {
    ::glViewport(20, 10, kWidth - 40, kHeight - 20);
    ::glMatrixMode(GL_PROJECTION);
    ::glLoadIdentity();
    gluPerspective(60, static_cast<double>(kWidth - 40) / (kHeight - 20), 1, 10);
    ::glMatrixMode(GL_MODELVIEW);
    ::glLoadIdentity();
    ::glTranslatef(0.2f, -0.1f, -3);
    ::glRotatef(25, 0, 0, 1);
    if (lighting) {
        ::glPushMatrix();
        ::glLoadIdentity();
        const float position[4] = {1, 1, 1, 0}, white[4] = {1, 1, 1, 1}, grey[4] = {0.1f, 0.1f, 0.1f, 1};
        ::glLightfv(GL_LIGHT0, GL_POSITION, position);
        ::glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        ::glLightfv(GL_LIGHT0, GL_SPECULAR, white);
        ::glLightfv(GL_LIGHT0, GL_AMBIENT, grey);
        ::glPopMatrix();
        const float diffuse[4] = {0.8f, 0.5f, 0.2f, 1}, specular[4] = {0.5f, 0.5f, 0.5f, 1};
        ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        ::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        ::glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20);
        ::glEnable(GL_LIGHTING);
        ::glEnable(GL_LIGHT0);
        ::glEnable(GL_NORMALIZE);
    }
}

struct SceneVertex {
    float x, y, color[4], normal[3];
};
const std::vector<SceneVertex> kPentagon = {
    {-1.0f, -0.8f, {1, 0, 0, 1}, {0, 0, 1}},
    {1.0f, -0.9f, {0, 1, 0, 1}, {0.3f, 0, 0.954f}},
    {1.2f, 0.4f, {0, 0, 1, 1}, {0, 0.3f, 0.954f}},
    {0.1f, 1.0f, {1, 1, 0, 1}, {-0.3f, 0.3f, 0.906f}},
    {-1.1f, 0.3f, {0, 1, 1, 1}, {-0.2f, -0.1f, 0.975f}},
};

// Declines at one chosen stage; every other stage passes its input through.
class DecliningRenderer : public GLRenderer {
public:
    explicit DecliningRenderer(int stage) : declineAt(stage) {}
    bool lightVertices(VertexList&) override { return declineAt != 1; }
    bool clipPolygon(const VertexList& in, VertexList& out) override {
        if (declineAt == 2) return false;
        out = in;
        return true;
    }
    bool triangulate(const VertexList& in, VertexList& out) override {
        if (declineAt == 3) return false;
        for (std::size_t i = 1; i + 1 < in.size(); ++i) out.insert(out.end(), {in[0], in[i], in[i + 1]});
        return true;
    }
    bool rasterizeTriangle(const Vertex*, const Vertex*) override { return declineAt != 4; }
    int declineAt;
};

TEST_F(CoreGL, HandOffAtEveryStageDrawsWhatOpenGLDraws) {
    struct Case {
        const char* name;
        int declineAt;  // 0: passVerticesToGL at ObjectSpace directly
        bool lighting;
    };
    const std::vector<Case> cases = {
        {"object_space", 0, false},        {"object_space_lit", 0, true},
        {"eye_space_lit", 1, true},        {"clip_space_from_clipping", 2, false},
        {"clip_space_from_triangulation", 3, false}, {"window_space", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setUpScene(c.lighting);
        ::glBegin(GL_POLYGON);
        for (const SceneVertex& v : kPentagon) {
            ::glColor4fv(v.color);
            ::glNormal3fv(v.normal);
            ::glVertex3f(v.x, v.y, 0);
        }
        ::glEnd();
        const e2e::Picture want = readPicture();

        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DecliningRenderer r(c.declineAt);
        r.captureState();
        VertexList polygon;
        for (const SceneVertex& v : kPentagon) {
            Vertex vertex;
            vertex.position[0] = v.x;
            vertex.position[1] = v.y;
            vertex.position[3] = 1;
            std::copy(v.color, v.color + 4, vertex.color);
            std::copy(v.normal, v.normal + 3, vertex.normal);
            polygon.push_back(vertex);
        }
        const GLStateSnapshot before = GLStateSnapshot::take();
        if (c.declineAt == 0)
            r.passVerticesToGL(polygon, ObjectSpace, false);
        else
            r.processPolygon(polygon);
        expectSameState(GLStateSnapshot::take(), before);
        EXPECT_FALSE(r.frameHasContent);
        // Positions computed in software differ from GL's own in the last bit
        // now and then, which can move a pixel on an edge.
        expectSamePicture(readPicture(), want, std::string("handoff_") + c.name, 2, 4);
    }
}

// A mesh drawn under a held state hands its faces to the hardware in one
// batch (one set-up of the GL state, restored when the hold ends); the
// picture must be the one of each face handed over on its own, to the last
// bit, at every stage, also when software and hardware faces alternate
// within the hold, and the GL state must be as before once the hold ends.
TEST_F(CoreGL, HeldMeshHandedOverInOneBatchDrawsAsFaceByFace) {
    // Declines stage R on every other polygon when asked to, so the software
    // and the hardware take turns within one mesh.
    struct Alternating : Sorvex {
        bool triangulate(const VertexList& in, VertexList& out) override {
            firstTriangle = true;
            return Sorvex::triangulate(in, out);
        }
        bool rasterizeTriangle(const Vertex* window, const Vertex* clip) override {
            if (alternate && std::exchange(firstTriangle, false) && polygonsSeen++ % 2 == 1) return false;
            return Sorvex::rasterizeTriangle(window, clip);
        }
        bool alternate = false;
        bool firstTriangle = false;
        int polygonsSeen = 0;
    };
    struct Case {
        const char* name;
        bool lighting;
        bool stages[4];  // L C T R on
        bool alternate;
        bool depthTest = true;  // off: later faces lie over earlier ones
        bool lines = false;     // a line, which the hardware always draws, after each face
    };
    const Case cases[] = {
        {"stage_L_off_lit", true, {false, true, true, true}, false},
        {"stage_C_off_lit", true, {true, false, true, true}, false},
        {"stage_T_off", false, {true, true, false, true}, false},
        {"stage_R_off", false, {true, true, true, false}, false},
        {"stage_R_off_lit", true, {true, true, true, false}, false},
        {"software_and_hardware_taking_turns", true, {true, true, true, true}, true},
        {"software_and_hardware_taking_turns_in_order", true, {true, true, true, true}, true, false},
        {"lines_between_faces_handed_over", true, {true, false, true, true}, false, true, true},
    };
    // Two overlapping layers of 4 x 3 quads, the second nearer and drawn
    // after, some crossing the view's edge; a colour only on some faces, so
    // the others take the current colour the face before left.
    auto drawMesh = [](Alternating& s, bool lines) {
        int face = 0;
        for (float z : {0.2f, -0.3f}) {
            const float shift = z < 0 ? 0.35f : 0;
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 4; ++col, ++face) {
                    const float x0 = -1.9f + 0.9f * static_cast<float>(col) + shift, y0 = -1.2f + 0.8f * static_cast<float>(row) + shift;
                    s.glBegin(GL_QUADS);
                    if (face % 3 == 0) s.glColor4f(0.2f * static_cast<float>(col), 1 - 0.3f * static_cast<float>(row), 0.5f + z, 1);
                    const float corners[4][2] = {{0, 0}, {0.8f, 0}, {0.8f, 0.7f}, {0, 0.7f}};
                    for (const auto& c : corners) {
                        s.glNormal3f(c[0] - 0.4f, c[1] - 0.35f, 1);
                        s.glVertex4f(x0 + c[0], y0 + c[1], z + 0.3f * c[0], 1);
                    }
                    s.glEnd();
                    if (lines) {
                        s.glBegin(GL_LINES);
                        s.glVertex4f(x0, y0 + 0.1f, z - 0.2f, 1);
                        s.glVertex4f(x0 + 0.8f, y0 + 0.6f, z - 0.2f, 1);
                        s.glEnd();
                    }
                }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Picture pictures[2];
        int rasterized[2] = {0, 0};
        for (bool held : {false, true}) {
            SetUp();
            Alternating s;
            s.softwareRendering = true;
            s.lightingStageOn = c.stages[0];
            s.clippingStageOn = c.stages[1];
            s.triangulationStageOn = c.stages[2];
            s.rasterizationStageOn = c.stages[3];
            s.alternate = c.alternate;
            setUpScene(c.lighting);
            if (c.depthTest) ::glEnable(GL_DEPTH_TEST);
            s.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            s.glColor4f(0.9f, 0.6f, 0.3f, 1);
            const GLStateSnapshot before = GLStateSnapshot::take();
            testing::internal::CaptureStderr();
            if (held) s.holdCapturedState(true);
            drawMesh(s, c.lines);
            if (held) s.holdCapturedState(false);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            expectSameState(GLStateSnapshot::take(), before);
            s.displayFrameBuffer(false);
            ::glDisable(GL_DEPTH_TEST);
            pictures[held] = readPicture();
            rasterized[held] = s.numRasterized;
        }
        expectSamePicture(pictures[true], pictures[false], std::string("held_mesh_") + c.name, 0, 0);
        EXPECT_EQ(rasterized[true], rasterized[false]);
    }
}

// The renderer takes GL's current attributes after a hand-off to be those of
// the last vertex sent, without asking; GL must agree, also for colours
// outside 0 to 1 and a normal that is not of unit length.
TEST_F(CoreGL, HandOffLeavesTheLastVertexsAttributesCurrent) {
    GLRenderer r;
    r.captureState();
    VertexList list(3);
    const float xs[3] = {-0.5f, 0.5f, 0};
    for (int i = 0; i < 3; ++i) {
        Vertex& v = list[static_cast<std::size_t>(i)];
        v.position[0] = xs[i];
        v.position[1] = i == 2 ? 0.5f : -0.5f;
        v.position[3] = 1;
    }
    Vertex& last = list.back();
    const float color[4] = {1.5f, -0.25f, 0.5f, 2}, normal[3] = {0, 3, 4}, texCoord[2] = {2.5f, -1};
    std::copy(color, color + 4, last.color);
    std::copy(normal, normal + 3, last.normal);
    std::copy(texCoord, texCoord + 2, last.texCoord);
    r.passVerticesToGL(list, ClipSpace, false);
    ASSERT_TRUE(r.heldSnapshot().knowsCurrentAttributes());
    const Vertex& known = r.heldSnapshot().currentAttributes();
    float gotColor[4], gotNormal[3], gotTexCoords[4];
    ::glGetFloatv(GL_CURRENT_COLOR, gotColor);
    ::glGetFloatv(GL_CURRENT_NORMAL, gotNormal);
    ::glGetFloatv(GL_CURRENT_TEXTURE_COORDS, gotTexCoords);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gotColor[i], known.color[i]) << "colour " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gotNormal[i], known.normal[i]) << "normal " << i;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(gotTexCoords[i], known.texCoord[i]) << "texture " << i;
    EXPECT_EQ(known.color[0], 1.5f);
}

TEST_F(CoreGL, HandOffAsTrianglesIgnoresAnIncompleteLastTriangle) {
    GLRenderer r;
    r.captureState();
    VertexList list;
    for (auto [x, y] : {std::pair{-1.0f, -1.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.5f}}) {
        Vertex v;
        v.position[0] = x;
        v.position[1] = y;
        v.position[3] = 1;
        v.color[0] = v.color[3] = 1;
        list.push_back(v);
    }
    r.passVerticesToGL(list, ClipSpace, true);
    const e2e::Picture got = readPicture();
    EXPECT_EQ(got.at(5, kHeight - 5), (e2e::Rgb{255, 0, 0}));
    long lit = 0;
    for (int y = 0; y < kHeight / 2 - 2; ++y)
        for (int x = 0; x < kWidth; ++x) lit += got.at(x, y).r != 0;
    EXPECT_EQ(lit, 0) << "the two trailing vertices drew something";
}

TEST_F(CoreGL, CheckGLErrorReportsOneErrorWithItsLabel) {
    testing::internal::CaptureStderr();
    checkGLError("quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    ::glEnable(0x1234);  // not a capability
    testing::internal::CaptureStderr();
    checkGLError("display() - 2");
    checkGLError("after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OpenGL ERROR: invalid enumerant: display() - 2\n");

    // An error left before the hand-off is reported by its opening check.
    GLRenderer r;
    r.captureState();
    ::glEnable(0x1234);
    testing::internal::CaptureStderr();
    r.passVerticesToGL(VertexList(3), ClipSpace, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OpenGL ERROR: invalid enumerant: GLRenderer::passVerticesToGL() - begin\n");
}

// Colour (x / W, y / H, 0.5, 1) and depth (x + y) / (W + H) at pixel (x, y).
void fillGradient(FrameBuffer& fb) {
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) {
            float* c = &fb.color[static_cast<std::size_t>((y * fb.width + x) * 4)];
            c[0] = static_cast<float>(x) / static_cast<float>(fb.width);
            c[1] = static_cast<float>(y) / static_cast<float>(fb.height);
            c[2] = 0.5f;
            c[3] = 1;
            fb.depth[static_cast<std::size_t>(y * fb.width + x)] =
                static_cast<float>(x + y) / static_cast<float>(fb.width + fb.height);
        }
}

e2e::Picture gradientPicture() {
    e2e::Picture p(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int row = kHeight - 1 - y;  // pictures are top row first
            p.set(x, y,
                  {static_cast<int>(std::lround(255.0 * static_cast<float>(x) / kWidth)),
                   static_cast<int>(std::lround(255.0 * static_cast<float>(row) / kHeight)), 128});
        }
    return p;
}

TEST_F(CoreGL, FrameBufferDisplayCoversTheWindowAndRestoresTheState) {
    FrameBuffer fb;
    fb.resize(kWidth, kHeight);
    fillGradient(fb);
    // State an application might leave: a bordered viewport, a camera, the
    // depth test, and a bound red texture that would tint drawn pixels.
    ::glViewport(10, 10, 50, 50);
    ::glMatrixMode(GL_PROJECTION);
    gluPerspective(40, 1, 1, 5);
    ::glMatrixMode(GL_MODELVIEW);
    ::glTranslatef(0, 0, -2);
    ::glEnable(GL_DEPTH_TEST);
    const unsigned char red[4] = {255, 0, 0, 255};
    GLuint name = 0;
    ::glGenTextures(1, &name);
    ::glBindTexture(GL_TEXTURE_2D, name);
    ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    ::glEnable(GL_TEXTURE_2D);

    const GLStateSnapshot before = GLStateSnapshot::take();
    fb.Display(false);
    expectSameState(GLStateSnapshot::take(), before);
    expectSamePicture(readPicture(), gradientPicture(), "framebuffer_display");

    // With depth: the depth array lands in the depth buffer and the colours stay.
    ::glColor4f(1, 0, 1, 1);
    fb.Display(true);
    expectSameState(GLStateSnapshot::take(), before);
    expectSamePicture(readPicture(), gradientPicture(), "framebuffer_display_depth");
    std::vector<float> depth(static_cast<std::size_t>(kWidth * kHeight));
    ::glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    for (int i : {0, 1, kWidth + 3, kWidth * kHeight / 2 + 17, kWidth * kHeight - 1})
        EXPECT_NEAR(depth[static_cast<std::size_t>(i)], fb.depth[static_cast<std::size_t>(i)], 1e-6) << i;
}

// Only the pixels the software wrote are shown: what the window holds
// elsewhere stays, to the last bit. This once pinned the whole buffer
// covering the window as soon as anything had gone through the
// rasterization stage.
// The window before the software's pixels arrive: a pattern of its own,
// with depth 0.75 everywhere.
void windowPattern() {
    FrameBuffer pattern;
    pattern.resize(kWidth, kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        float* c = &pattern.color[static_cast<std::size_t>(i) * 4];
        c[0] = static_cast<float>(i % 7) / 7;
        c[1] = 1 - static_cast<float>(i % 13) / 13;
        c[2] = static_cast<float>(i % 101) / 101;
        c[3] = 1;
    }
    std::fill(pattern.depth.begin(), pattern.depth.end(), 0.75f);
    pattern.Display(true);
}

TEST_F(CoreGL, DisplayFrameBufferShowsOnlyWrittenPixels) {
    // Colour-written shapes: a block and a lone pixel (drawn run by run),
    // and a triangle with a run of its own on each of its 60 rows (drawn as
    // one rectangle holding the window's own colours where not written).
    // Depth is written in part of the shape and at a pixel whose colour was
    // not.
    struct Shape {
        const char* name;
        bool (*colour)(int x, int y);
    };
    const Shape shapes[] = {
        {"block_and_pixel",
         [](int x, int y) { return (x >= 30 && x < 90 && y >= 20 && y < 50) || (x == 150 && y == 100); }},
        {"triangle", [](int x, int y) { return y >= 20 && y < 80 && x >= 30 && x <= 30 + (y - 20); }},
    };
    auto depthFlag = [](int x, int y) { return (x >= 30 && x < 40 && y >= 20 && y < 30) || (x == 6 && y == 6); };
    struct Case {
        bool software, content, shown;
    };
    for (const Shape& shape : shapes) {
        for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(c.software) + std::to_string(c.content));
            ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            windowPattern();
            const e2e::Picture before = readPicture();
            GLRenderer r;
            r.frameBuffer.resize(kWidth, kHeight);
            fillGradient(r.frameBuffer);  // depth below 0.75 everywhere
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    unsigned char& flags = r.frameBuffer.written[static_cast<std::size_t>(y * kWidth + x)];
                    flags = (shape.colour(x, y) ? ColorWritten : 0) | (depthFlag(x, y) ? DepthWritten : 0);
                    if (flags) r.frameBuffer.addPending(x, y, x, y);
                }
            r.softwareRendering = c.software;
            r.frameHasContent = c.content;

            const GLStateSnapshot state = GLStateSnapshot::take();
            r.displayFrameBuffer(true);
            expectSameState(GLStateSnapshot::take(), state);
            EXPECT_EQ(r.frameBuffer.hasPending(), !c.shown) << "what was shown is no longer pending";

            // Written pixels from the gradient (GL may round a float colour
            // to either neighbouring level), every other pixel exactly as
            // the window had it.
            const e2e::Picture got = readPicture(), gradient = gradientPicture();
            long wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int row = kHeight - 1 - y;  // pictures are top row first
                    const bool shown = c.shown && shape.colour(x, y);
                    const e2e::Rgb g = got.at(x, row), w = shown ? gradient.at(x, row) : before.at(x, row);
                    const int tolerance = shown ? 1 : 0;
                    wrong += std::abs(g.r - w.r) > tolerance || std::abs(g.g - w.g) > tolerance ||
                             std::abs(g.b - w.b) > tolerance;
                }
            EXPECT_EQ(wrong, 0);

            std::vector<float> depth(static_cast<std::size_t>(kWidth * kHeight));
            ::glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
            for (int y = 0; y < kHeight; y += 3)
                for (int x = 0; x < kWidth; x += 3) {
                    const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
                    const float want = c.shown && depthFlag(x, y) ? r.frameBuffer.depth[i] : 0.75f;
                    ASSERT_NEAR(depth[i], want, 1e-6) << x << "," << y;
                }
        }
    }
}

// Written pixels that all have one colour are filled rather than copied (a
// few rectangles as quads, a shape of many runs as one bitmap). The window
// must get the very levels a float pixel rectangle gives that colour, also
// on either side of a rounding boundary and out of range, whatever state
// the application left that would colour or clip a primitive; the depth
// drawn after the fill must land where it belongs.
TEST_F(CoreGL, PixelsOfOneColourReachTheWindowAsFloatPixelsWould) {
    const float half = 0.5f / 255;  // half a level: where GL rounds
    const float up = std::nextafter(100.0f / 255 + half, 1.0f), down = std::nextafter(27.0f / 255 + half, 0.0f);
    const float colours[][4] = {
        {0.2f, 0.4f, 0.6f, 1},
        {100.0f / 255 + half, 27.0f / 255 + half, 254.0f / 255 + half, 1},
        {up, down, -0.0f, 1},
        {-0.25f, 1.5f, 1.0f / 255 - half, 1},
    };
    struct Shape {
        const char* name;
        bool (*colour)(int x, int y);
    };
    const Shape shapes[] = {
        {"block", [](int x, int y) { return x >= 30 && x < 90 && y >= 20 && y < 50; }},
        {"blocks_and_pixel",
         [](int x, int y) {
             return (x >= 5 && x < 15 && y >= 5 && y < 15) || (x >= 100 && x < 150 && y >= 60 && y < 70) ||
                    (x == 80 && y == 100);
         }},
        {"triangle", [](int x, int y) { return y >= 20 && y < 80 && x >= 30 && x <= 30 + (y - 20); }},
        {"ring",
         [](int x, int y) {
             const int dx = x - 80, dy = y - 60;
             return dx * dx + dy * dy <= 40 * 40 && dx * dx + dy * dy > 20 * 20;
         }},
    };
    // State a scene may leave that would light, cull, outline, stipple or
    // texture a primitive, and unusual unpacking.
    auto sceneState = [] {
        const float red[4] = {1, 0, 0, 1};
        ::glEnable(GL_LIGHTING);
        ::glEnable(GL_LIGHT0);
        ::glLightfv(GL_LIGHT0, GL_DIFFUSE, red);
        ::glEnable(GL_CULL_FACE);
        ::glCullFace(GL_FRONT_AND_BACK);
        ::glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        const GLubyte none[128] = {};
        ::glPolygonStipple(none);
        ::glEnable(GL_POLYGON_STIPPLE);
        ::glShadeModel(GL_SMOOTH);
        ::glColor4f(0.1f, 0.9f, 0.3f, 1);
        ::glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        ::glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
    };
    for (const float* colour : colours) {
        // The levels a pixel rectangle of this colour gives.
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        FrameBuffer plain;
        plain.resize(kWidth, kHeight);
        for (std::size_t i = 0; i < plain.color.size(); i += 4) std::copy(colour, colour + 4, &plain.color[i]);
        plain.Display(false);
        const e2e::Rgb level = readPicture().at(0, 0);

        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(shape.name) + " colour " + std::to_string(colour[0]));
            ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            windowPattern();
            const e2e::Picture before = readPicture();
            GLRenderer r;
            r.softwareRendering = r.frameHasContent = true;
            r.frameBuffer.resize(kWidth, kHeight);
            r.frameBuffer.color = plain.color;
            std::fill(r.frameBuffer.depth.begin(), r.frameBuffer.depth.end(), 0.25f);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (shape.colour(x, y)) {
                        r.frameBuffer.written[static_cast<std::size_t>(y * kWidth + x)] = ColorWritten | DepthWritten;
                        r.frameBuffer.addPending(x, y, x, y);
                    }

            sceneState();
            const GLStateSnapshot state = GLStateSnapshot::take();
            r.displayFrameBuffer(true);
            expectSameState(GLStateSnapshot::take(), state);
            float current[4];
            ::glGetFloatv(GL_CURRENT_COLOR, current);
            EXPECT_EQ(std::vector<float>(current, current + 4), std::vector<float>({0.1f, 0.9f, 0.3f, 1}));
            GLint modes[2], shadeModel, alignment, lsbFirst;
            ::glGetIntegerv(GL_POLYGON_MODE, modes);
            ::glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
            ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            ::glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsbFirst);
            EXPECT_EQ(std::vector<GLint>({modes[0], modes[1], shadeModel, alignment, lsbFirst}),
                      std::vector<GLint>({GL_LINE, GL_LINE, GL_SMOOTH, 8, GL_TRUE}));
            EXPECT_TRUE(::glIsEnabled(GL_CULL_FACE) && ::glIsEnabled(GL_POLYGON_STIPPLE) && ::glIsEnabled(GL_LIGHT0));
            ::glDisable(GL_POLYGON_STIPPLE);
            ::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            ::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            ::glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
            ::glDisable(GL_LIGHTING);

            const e2e::Picture got = readPicture();
            long wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int row = kHeight - 1 - y;  // pictures are top row first
                    wrong += !(got.at(x, row) == (shape.colour(x, y) ? level : before.at(x, row)));
                }
            EXPECT_EQ(wrong, 0);
            std::vector<float> depth(static_cast<std::size_t>(kWidth * kHeight));
            ::glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_NEAR(depth[static_cast<std::size_t>(y * kWidth + x)], shape.colour(x, y) ? 0.25f : 0.75f,
                                1e-6)
                        << x << "," << y;
        }
    }
}

// One frame in which rectangles take different paths: each is drawn by the
// software (stages C T R) or handed to the hardware after triangulation
// (stage R off). Whatever the mix, the picture must be the one the hardware
// alone draws: later rectangles over earlier ones, or with the depth test
// the nearest one, and the hardware's pixels kept where the software wrote
// none.
TEST_F(CoreGL, FramesMixingThePathsCompositeInOrderAndByDepth) {
    struct Rect {
        float x0, y0, x1, y1, z;  // clip coordinates under identity matrices
        float color[3];
    };
    // A nearest, C farthest, each overlapping the next.
    const Rect rects[3] = {{-0.8f, -0.8f, 0.2f, 0.2f, -0.5f, {1, 0, 0}},
                           {-0.4f, -0.4f, 0.6f, 0.6f, 0.0f, {0, 1, 0}},
                           {-0.1f, -0.1f, 0.9f, 0.9f, 0.5f, {0, 0, 1}}};
    const e2e::Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, clear{0, 0, 0};
    struct Probe {
        float x, y;  // clip coordinates, well inside one region
        e2e::Rgb inOrder, byDepth;
    };
    const Probe probes[] = {
        {-0.6f, -0.6f, red, red},     // A alone
        {-0.3f, -0.3f, green, red},   // A and B
        {0.05f, 0.05f, blue, red},    // all three
        {0.4f, 0.4f, blue, green},    // B and C
        {0.5f, -0.3f, green, green},  // B alone
        {0.75f, 0.75f, blue, blue},   // C alone
        {-0.9f, 0.9f, clear, clear},  // nothing
    };
    Sorvex s;
    s.clippingStageOn = s.triangulationStageOn = true;
    for (bool depth : {false, true}) {
        for (const char* paths : {"SSS", "SHS", "HSH", "SSH", "HHS", "HSS"}) {
            SCOPED_TRACE(std::string(paths) + (depth ? " depth test" : " in order"));
            SetUp();
            s.softwareRendering = true;
            s.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (depth) ::glEnable(GL_DEPTH_TEST);
            for (int i = 0; i < 3; ++i) {
                const Rect& r = rects[i];
                s.rasterizationStageOn = paths[i] == 'S';
                s.glColor4f(r.color[0], r.color[1], r.color[2], 1);
                s.glBegin(GL_QUADS);
                s.glVertex4f(r.x0, r.y0, r.z, 1);
                s.glVertex4f(r.x1, r.y0, r.z, 1);
                s.glVertex4f(r.x1, r.y1, r.z, 1);
                s.glVertex4f(r.x0, r.y1, r.z, 1);
                s.glEnd();
            }
            ::glDisable(GL_DEPTH_TEST);
            s.displayFrameBuffer(false);
            const e2e::Picture got = readPicture();
            for (const Probe& p : probes) {
                const int x = static_cast<int>((p.x + 1) * 0.5f * kWidth);
                const int y = static_cast<int>((1 - p.y) * 0.5f * kHeight);  // pictures are top row first
                EXPECT_EQ(got.at(x, y), depth ? p.byDepth : p.inOrder) << "probe " << p.x << "," << p.y;
            }
        }
    }
}

// After the hardware drew, the software reads the window's depth back only
// where it is about to draw, growing the rectangle read as it goes: what it
// read stays (with what it wrote there since), the rest is read once needed.
TEST_F(CoreGL, DepthIsReadBackOnlyWhereTheSoftwareDraws) {
    GLRenderer r;
    r.softwareRendering = true;
    ::glEnable(GL_DEPTH_TEST);
    r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r.captureState();
    // The hardware covers the window at depth 0.5 (clip z 0).
    VertexList quad;
    for (auto [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
        Vertex v;
        v.position[0] = x;
        v.position[1] = y;
        v.position[3] = 1;
        quad.push_back(v);
    }
    r.passVerticesToGL(quad, ClipSpace, false);
    ::glDisable(GL_DEPTH_TEST);
    std::fill(r.frameBuffer.depth.begin(), r.frameBuffer.depth.end(), 0.25f);  // not read: 0.25
    auto at = [&](int x, int y) -> float& { return r.frameBuffer.depth[static_cast<std::size_t>(y * kWidth + x)]; };

    const PixelRect first{40, 30, 20, 10};
    r.switchToSoftwareDepth(first);
    at(45, 35) = 0.125f;  // the software draws there
    // Grown to the right and below, then to the left and above, then one
    // inside what was read.
    const PixelRect steps[] = {{50, 20, 30, 15}, {10, 35, 35, 40}, {42, 32, 5, 5}};
    for (const PixelRect& step : steps) r.switchToSoftwareDepth(step);
    const PixelRect read{10, 20, 70, 55};  // the rectangle around all four
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= read.x && x < read.x + read.width && y >= read.y && y < read.y + read.height;
            const float want = x == 45 && y == 35 ? 0.125f : inside ? 0.5f : 0.25f;
            ASSERT_NEAR(at(x, y), want, 1e-6) << x << "," << y;
        }

    // The hardware draws again: what the software needs is read anew.
    r.passVerticesToGL(quad, ClipSpace, false);
    r.switchToSoftwareDepth(PixelRect{44, 34, 3, 3});
    EXPECT_NEAR(at(45, 35), 0.5f, 1e-6);
    EXPECT_NEAR(at(5, 5), 0.25f, 1e-6);
}

TEST_F(CoreGL, SoftwareClearResizesAndClearsBothBuffers) {
    GLRenderer r;
    r.softwareRendering = true;
    r.frameHasContent = true;
    ::glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_FALSE(r.frameHasContent);
    EXPECT_EQ(r.windowWidth, kWidth);
    EXPECT_EQ(r.windowHeight, kHeight);
    ASSERT_EQ(r.frameBuffer.width, kWidth);
    ASSERT_EQ(r.frameBuffer.height, kHeight);
    float clear[4];
    ::glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (std::size_t i = 0; i < r.frameBuffer.color.size(); ++i) ASSERT_EQ(r.frameBuffer.color[i], clear[i % 4]) << i;
    EXPECT_EQ(readPicture().at(3, 3), (e2e::Rgb{51, 102, 153}));

    // Colour alone keeps the depth of the previous frame; depth alone keeps
    // the colours; the software depth clears to 1 whatever glClearDepth says.
    std::fill(r.frameBuffer.depth.begin(), r.frameBuffer.depth.end(), 0.25f);
    ::glClearColor(0, 0, 0, 0);
    r.glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(r.frameBuffer.depth[100], 0.25f);
    EXPECT_EQ(r.frameBuffer.color[100], 0.0f);
    r.frameBuffer.color[100] = 0.5f;
    ::glClearDepth(0.5);
    r.glClear(GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(r.frameBuffer.depth[100], 1.0f);
    EXPECT_EQ(r.frameBuffer.color[100], 0.5f);
}

// A clear that leaves the window's colour (or depth) keeps what the software
// wrote there: the pending pixels are brought onto the window first.
TEST_F(CoreGL, PartialClearKeepsPendingSoftwarePixels) {
    for (const unsigned int mask : {static_cast<unsigned int>(GL_DEPTH_BUFFER_BIT),
                                    static_cast<unsigned int>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)}) {
        SCOPED_TRACE(mask);
        ::glClearColor(0, 0, 0, 1);
        GLRenderer r;
        r.softwareRendering = true;
        r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        float* c = &r.frameBuffer.color[static_cast<std::size_t>(10 * kWidth + 20) * 4];
        c[0] = c[3] = 1;
        r.frameBuffer.written[10 * kWidth + 20] = ColorWritten;
        r.frameBuffer.addPending(20, 10, 20, 10);
        r.glClear(mask);
        EXPECT_FALSE(r.frameBuffer.hasPending());
        const bool kept = !(mask & GL_COLOR_BUFFER_BIT);
        const e2e::Rgb want = kept ? e2e::Rgb{255, 0, 0} : e2e::Rgb{};
        EXPECT_EQ(readPicture().at(20, kHeight - 1 - 10), want) << "pixel (20, 10)";
    }
}

TEST_F(CoreGL, ClearWithSoftwareRenderingOffLeavesTheFrameBuffer) {
    GLRenderer r;
    r.frameHasContent = true;
    r.frameBuffer.color[0] = 0.5f;
    ::glClearColor(0, 1, 0, 1);
    r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_FALSE(r.frameHasContent);
    EXPECT_EQ(r.frameBuffer.width, 256);
    EXPECT_EQ(r.frameBuffer.color[0], 0.5f);
    EXPECT_EQ(r.windowWidth, -1);
    EXPECT_EQ(readPicture().at(3, 3), (e2e::Rgb{0, 255, 0}));
}

// A small scene of every kind of primitive, drawn through `gl` calls.
struct Immediate {
    std::function<void(GLenum)> begin;
    std::function<void()> end;
    std::function<void(float, float, float, float)> vertex, color;
    std::function<void(float, float, float)> normal;
    std::function<void(float, float)> texCoord;
};

void drawScene(const Immediate& gl, GLuint texture) {
    setUpScene(false);
    ::glEnable(GL_DEPTH_TEST);
    // Textured quad, tilted away so the texture is seen in perspective.
    ::glPushMatrix();
    ::glRotatef(-50, 1, 0, 0);
    ::glBindTexture(GL_TEXTURE_2D, texture);
    ::glEnable(GL_TEXTURE_2D);
    gl.color(1, 1, 1, 1);
    gl.begin(GL_QUADS);
    gl.texCoord(0, 0);
    gl.vertex(-1, -1, 0, 1);
    gl.texCoord(2, 0);
    gl.vertex(1, -1, 0, 1);
    gl.texCoord(2, 2);
    gl.vertex(1, 1, 0, 1);
    gl.texCoord(0, 2);
    gl.vertex(-1, 1, 0, 1);
    gl.end();
    ::glDisable(GL_TEXTURE_2D);
    ::glPopMatrix();

    // Lit triangles crossing the near plane's neighbourhood and the quad.
    setUpScene(true);
    ::glEnable(GL_DEPTH_TEST);
    gl.begin(GL_TRIANGLES);
    gl.normal(0, 0, 1);
    gl.vertex(-1.5f, -0.5f, 0.5f, 1);
    gl.normal(0.5f, 0, 0.866f);
    gl.vertex(0, -0.3f, -0.2f, 1);
    gl.vertex(-0.8f, 0.9f, 0.3f, 1);
    gl.vertex(9, 9, 9, 1);  // an incomplete triangle: refused, drawn by nobody
    gl.end();
    ::glDisable(GL_LIGHTING);

    // Unlit polygon partly outside the view, and a strip that always goes to GL.
    gl.begin(GL_POLYGON);
    gl.color(1, 0.5f, 0, 1);
    gl.vertex(0.5f, 0.2f, 0.1f, 1);
    gl.color(0, 0.5f, 1, 1);
    gl.vertex(3, 0.5f, 0.1f, 1);
    gl.vertex(2.5f, 2.5f, 0.1f, 1);
    gl.vertex(0.7f, 1.2f, 0.1f, 1);
    gl.end();
    gl.begin(GL_TRIANGLE_STRIP);
    gl.color(0.2f, 0.9f, 0.2f, 1);
    gl.vertex(-1.6f, -1.2f, 0.2f, 1);
    gl.vertex(-1.2f, -1.4f, 0.2f, 1);
    gl.vertex(-1.5f, -0.9f, 0.2f, 1);
    gl.vertex(-1.0f, -1.0f, 0.2f, 1);
    gl.end();
    ::glDisable(GL_DEPTH_TEST);
}

TEST_F(CoreGL, SceneWithEveryStageOffMatchesOpenGL) {
    const GLuint texture = makeTexture(64, 32);
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const Immediate direct{[](GLenum t) { ::glBegin(t); },
                           [] { ::glEnd(); },
                           [](float x, float y, float z, float w) { ::glVertex4f(x, y, z, w); },
                           [](float r, float g, float b, float a) { ::glColor4f(r, g, b, a); },
                           [](float x, float y, float z) { ::glNormal3f(x, y, z); },
                           [](float s, float t) { ::glTexCoord2f(s, t); }};
    drawScene(direct, texture);
    const e2e::Picture want = readPicture();

    Sorvex s;
    const Immediate mirrored{[&](GLenum t) { s.glBegin(t); },
                             [&] { s.glEnd(); },
                             [&](float x, float y, float z, float w) { s.glVertex4f(x, y, z, w); },
                             [&](float r, float g, float b, float a) { s.glColor4f(r, g, b, a); },
                             [&](float x, float y, float z) { s.glNormal3f(x, y, z); },
                             [&](float u, float v) { s.glTexCoord2f(u, v); }};
    for (bool software : {false, true}) {
        SCOPED_TRACE(software ? "software on" : "software off");
        SetUp();
        s.softwareRendering = software;
        s.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        testing::internal::CaptureStdout();
        drawScene(mirrored, texture);
        const std::string out = testing::internal::GetCapturedStdout();
        s.displayFrameBuffer(false);
        EXPECT_FALSE(s.frameHasContent);
        if (software) {
            EXPECT_EQ(out, "GLRenderer::processPolygon() - Not enough vertices.\n");
            expectSamePicture(readPicture(), want, "scene_stages_off", 2, 4);
        } else {
            EXPECT_EQ(out, "");
            expectSamePicture(readPicture(), want, "scene_software_off", 0, 0);
        }
    }
}

}  // namespace
