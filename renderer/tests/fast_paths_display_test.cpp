// corvane's own frames drawn with its fast paths (stage R on a thread of its
// own; a held mesh's vertices taken to clip space once) against the same
// frames drawn on one thread with every vertex computed anew: the window's
// picture and depth, the software frame buffer (colour, depth, written flags)
// and numRasterized must be identical, bit for bit, over the scenes, the
// stage switches (mixed frames hand polygons to the hardware between queued
// triangles), depth, culling, textures, and under both rule sets.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Corvane.h"
#include "corvane_window.h"

namespace {

constexpr int kWindow = 256;

using corvane_window::apply;
using corvane_window::Settings;

struct ThreadsCase {
    const char* name;
    Settings settings;
};

void PrintTo(const ThreadsCase& c, std::ostream* os) { *os << c.name; }

void openWindow() { corvane_window::open(kWindow); }

// What one frame leaves: the window (colour and depth, read before the
// swap), the software's frame buffer and its count.
struct Drawn {
    std::vector<unsigned char> rgb;
    std::vector<float> windowDepth;
    FrameBuffer software;
    int numRasterized = 0;
};

Drawn drawWith(int threads, bool reuseHeldVertices = true) {
    theSorvex.threads = threads;
    theSorvex.reuseHeldVertices = reuseHeldVertices;
    theSorvex.numRasterized = 0;
    drawFrame();
    glFinish();
    Drawn d;
    d.numRasterized = theSorvex.numRasterized;
    d.rgb.resize(3 * kWindow * kWindow);
    d.windowDepth.resize(kWindow * kWindow);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWindow, kWindow, GL_RGB, GL_UNSIGNED_BYTE, d.rgb.data());
    glReadPixels(0, 0, kWindow, kWindow, GL_DEPTH_COMPONENT, GL_FLOAT, d.windowDepth.data());
    glutSwapBuffers();
    d.software = theSorvex.frameBuffer;
    return d;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class FastPaths : public ::testing::TestWithParam<ThreadsCase> {
protected:
    void TearDown() override {
        corvane_window::reset();
        theSorvex.threads = 1;
        theSorvex.reuseHeldVertices = true;
        theSorvex.rules.openGL = false;
    }
};

TEST_P(FastPaths, FrameIsThePlainFrame) {
    const ThreadsCase& c = GetParam();
    openWindow();
    apply(c.settings);
    theSorvex.softwareRendering = true;
    // All stages, then each of L, C, T off (mixed frames); R off draws
    // nothing on the worker and is left out.
    const bool stageSets[][3] = {{true, true, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const bool openGL : {false, true}) {
        for (const auto& stages : stageSets) {
            theSorvex.rules.openGL = openGL;
            theSorvex.lightingStageOn = stages[0];
            theSorvex.clippingStageOn = stages[1];
            theSorvex.triangulationStageOn = stages[2];
            theSorvex.rasterizationStageOn = true;
            const std::string where = std::string(openGL ? "OpenGL's rules" : "designed rules") + ", stages " +
                                      (stages[0] ? "L" : "-") + (stages[1] ? "C" : "-") + (stages[2] ? "T" : "-") +
                                      "R";
            SCOPED_TRACE(where);
            // The plain path: one thread, every vertex computed anew.
            const Drawn one = drawWith(1, false);
            for (const int threads : {1, 2, 3}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, vertices reused");
                const Drawn fast = drawWith(threads);
                EXPECT_EQ(fast.numRasterized, one.numRasterized);
                EXPECT_TRUE(fast.rgb == one.rgb) << "window colour";
                EXPECT_TRUE(sameBits(fast.windowDepth, one.windowDepth)) << "window depth";
                EXPECT_TRUE(sameBits(fast.software.color, one.software.color)) << "software colour";
                EXPECT_TRUE(sameBits(fast.software.depth, one.software.depth)) << "software depth";
                EXPECT_TRUE(fast.software.written == one.software.written) << "written flags";
            }
            if (stages[0] && stages[1] && stages[2] && c.settings.scene != 2) {
                EXPECT_GT(one.numRasterized, 0) << "the frame went through stage R";
            }
        }
    }
}

// Inside a held state (as a mesh draws) nothing captures the state between
// polygons, so the switches to the hardware must draw the queued triangles
// first: a line the hardware draws after a software triangle lies over it,
// and a polygon handed over after it too.
TEST(RasterThreadsHeld, HardwareDrawsOverQueuedTriangles) {
    openWindow();
    glViewport(0, 0, kWindow, kWindow);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    theSorvex.softwareRendering = true;
    theSorvex.lightingStageOn = theSorvex.clippingStageOn = theSorvex.triangulationStageOn = true;
    std::vector<unsigned char> pictures[2];
    for (const int threads : {1, 2}) {
        theSorvex.threads = threads;
        theSorvex.rasterizationStageOn = true;
        glClearColor(0, 0, 0, 1);
        theSorvex.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        theSorvex.holdCapturedState(true);
        for (int i = 0; i < 600; ++i) {  // more than one batch, all on the same pixels
            theSorvex.glColor4f(0, static_cast<float>(i) / 600.0f, 1, 1);
            theSorvex.glBegin(GL_TRIANGLES);
            theSorvex.glVertex4f(-0.9f, -0.9f, 0, 1);
            theSorvex.glVertex4f(0.9f, -0.8f, 0, 1);
            theSorvex.glVertex4f(0, 0.9f, 0, 1);
            theSorvex.glEnd();
        }
        theSorvex.glColor4f(1, 0, 0, 1);
        theSorvex.glBegin(GL_LINES);
        theSorvex.glVertex4f(-1, 0.1f, 0, 1);
        theSorvex.glVertex4f(1, 0.1f, 0, 1);
        theSorvex.glEnd();
        theSorvex.glColor4f(1, 1, 0, 1);
        for (int i = 0; i < 300; ++i) {
            theSorvex.glBegin(GL_TRIANGLES);
            theSorvex.glVertex4f(-0.5f, -0.5f, 0, 1);
            theSorvex.glVertex4f(-0.2f, -0.5f, 0, 1);
            theSorvex.glVertex4f(-0.3f, -0.2f, 0, 1);
            theSorvex.glEnd();
        }
        theSorvex.rasterizationStageOn = false;  // handed to the hardware over the queued ones
        theSorvex.glColor4f(1, 0, 1, 1);
        theSorvex.glBegin(GL_TRIANGLES);
        theSorvex.glVertex4f(0.1f, -0.6f, 0, 1);
        theSorvex.glVertex4f(0.4f, -0.6f, 0, 1);
        theSorvex.glVertex4f(0.3f, -0.3f, 0, 1);
        theSorvex.glEnd();
        theSorvex.holdCapturedState(false);
        theSorvex.displayFrameBuffer(false);
        glFinish();
        std::vector<unsigned char>& rgb = pictures[threads - 1];
        rgb.resize(3 * kWindow * kWindow);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWindow, kWindow, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glutSwapBuffers();
    }
    theSorvex.threads = 1;
    theSorvex.softwareRendering = theSorvex.lightingStageOn = theSorvex.clippingStageOn =
        theSorvex.triangulationStageOn = theSorvex.rasterizationStageOn = false;
    auto at = [&](int t, int x, int y) {
        const unsigned char* p = &pictures[t][3 * (static_cast<size_t>(y) * kWindow + x)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const int lineY = kWindow / 2 + kWindow / 20;  // y = 0.1
    EXPECT_EQ(at(0, kWindow / 2, lineY), (std::vector<int>{255, 0, 0})) << "the line over the triangle, one thread";
    EXPECT_EQ(at(0, 164, 70), (std::vector<int>{255, 0, 255})) << "the handed-over triangle, one thread";
    EXPECT_TRUE(pictures[1] == pictures[0]) << "two threads draw the one thread's picture";
}

const ThreadsCase kCases[] = {
    {"quad_flat", {.scene = 1}},
    {"quad_lit_perspective_turned", {.scene = 1, .lighting = true, .perspective = true, .spinY = 35}},
    {"quad_textured_perspective_depth",
     {.scene = 1, .lighting = true, .texturing = true, .perspective = true, .depthTest = true,
      .perspectiveTexturing = true, .spinY = 40}},
    {"quad_and_polygon_depth", {.scene = 2, .perspective = true, .depthTest = true, .spinY = 25}},
    {"quad_and_polygon_lit_depth_culled",
     {.scene = 2, .lighting = true, .perspective = true, .depthTest = true, .culling = true, .spinY = 160}},
    {"polygon_perspective", {.scene = 3, .perspective = true}},
    {"mesh_flat", {.scene = 4}},
    {"mesh_lit_perspective_depth", {.scene = 4, .lighting = true, .perspective = true, .depthTest = true}},
    {"mesh_lit_depth_culled", {.scene = 4, .lighting = true, .depthTest = true, .culling = true, .spinY = 30}},
};

INSTANTIATE_TEST_SUITE_P(Demonstration, FastPaths, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ThreadsCase>& info) { return info.param.name; });

// The thread count from CORVANE_THREADS: a whole number from 1 to 64, else
// the processors up to 2, with one line for a setting that cannot be used.
TEST(SorvexThreads, SettingOrProcessors) {
    struct Row {
        const char* setting;
        unsigned processors;
        int threads;
        bool message;
    };
    const Row rows[] = {
        {nullptr, 8, 2, false}, {nullptr, 1, 1, false}, {nullptr, 0, 1, false}, {"1", 8, 1, false},
        {"3", 2, 3, false},     {"64", 2, 64, false},   {"65", 2, 2, true},     {"0", 2, 2, true},
        {"-2", 1, 1, true},     {"", 2, 2, true},       {"2x", 2, 2, true},     {" 2", 2, 2, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.setting ? r.setting : "(not set)");
        std::string message;
        EXPECT_EQ(sorvexThreads(r.setting, r.processors, message), r.threads);
        EXPECT_EQ(!message.empty(), r.message) << message;
        if (r.message) {
            EXPECT_EQ(message.find('\n'), std::string::npos);
            EXPECT_NE(message.find("CORVANE_THREADS="), std::string::npos);
        }
    }
    std::string message;
    sorvexThreads(std::string(5000, '7').c_str(), 2, message);
    EXPECT_LT(message.size(), 120u) << "a long setting is cut short in the message";
}

}  // namespace
