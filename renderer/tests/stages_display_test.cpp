// corvane's own frame drawn through the full software path (all four stages
// on) and through the hardware, in one GLUT window of this process, then held
// against each other with the gallery's agreement measure. Each case sets the
// program's settings and calls its real frame (drawFrame, display() without
// the swap), so a change to the scenes, the camera, the light or the material
// reaches these pictures. The software path samples pixels at their corners
// and takes pixels within a tolerance of an edge, so the rims of shapes
// differ by design; the floors sit a little under the measured shares.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "Agreement.h"
#include "Corvane.h"
#include "corvane_window.h"
#include "e2e_corvane.h"

namespace {

using corvane_pictures::kSoftwareBackground;
using corvane_pictures::kTolerance;

constexpr int kWindow = 512;

using corvane_window::apply;
using corvane_window::Settings;

void openWindow() { corvane_window::open(kWindow); }

// One frame of the program, read from the back buffer before the swap, top
// row first as the harness's pictures are.
e2e::Picture drawnFrame() {
    drawFrame();
    glFinish();
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    e2e::Picture bottomUp(w, h);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.rgb.data());
    glutSwapBuffers();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    e2e::Picture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.set(x, h - 1 - y, bottomUp.at(x, y));
    return picture;
}

struct DisplayCase {
    const char* name;
    Settings settings;
    double floor;  // least share of drawn pixels that must agree
};

// Failure messages name the case, not its bytes.
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class StagesSoftwareAgainstHardware : public ::testing::TestWithParam<DisplayCase> {
protected:
    void TearDown() override {
        corvane_window::reset();
    }
};

TEST_P(StagesSoftwareAgainstHardware, FrameAgrees) {
    const DisplayCase& c = GetParam();
    openWindow();
    apply(c.settings);
    theSorvex.lightingStageOn = theSorvex.clippingStageOn = theSorvex.triangulationStageOn =
        theSorvex.rasterizationStageOn = true;

    theSorvex.softwareRendering = false;
    const e2e::Picture hardware = drawnFrame();
    theSorvex.softwareRendering = true;
    theSorvex.numRasterized = 0;
    const e2e::Picture software = drawnFrame();
    EXPECT_GT(theSorvex.numRasterized, 2) << "the scene went through the software rasterizer";
    EXPECT_EQ(software.at(corvane_pictures::kProbeX, corvane_pictures::kProbeY), kSoftwareBackground)
        << "the software frame shows its own background";

    const corvane_pictures::Agreement a = corvane_pictures::compare(hardware, software);
    ASSERT_GT(a.drawn, 1000);
    std::printf("%s: %ld of %ld drawn pixels agree (%.2f %%) within %d/255\n", c.name, a.agreed, a.drawn,
                100 * a.share(), kTolerance);
    RecordProperty("agreeing_share", std::to_string(a.share()));
    corvane_e2e::expectAgreementFloor(a, hardware, software, c.floor, std::string("stages_") + c.name);
}

// Floors sit a little under the measured shares; the rims of the shapes make
// up most of the rest, and three differences by design take more:
// - Specular light: OpenGL's fixed-function highlight uses the half vector
//   (Blinn), this pipeline reflects the light (Phong), so with shininess 32 the
//   highlights of the lit cases differ.
// - Colours follow planes linear in window space, OpenGL's are
//   perspective-correct, so across a turned quad the gradients drift by a few
//   levels; the depth order along the intersection must still match.
// - Textures: this pipeline takes texel trunc(s * (W - 1)) at pixel corners,
//   OpenGL texel floor(s * W) at pixel centres, so texel seams shift.
const DisplayCase kCases[] = {
    {"quad_flat", {.scene = 1}, 0.94},
    {"quad_flat_lit", {.scene = 1, .lighting = true}, 0.15},
    {"quad_perspective_lit_turned",
     {.scene = 1, .lighting = true, .perspective = true, .spinY = 35, .spinZ = 20},
     0.195},
    {"quad_culled_polygon_kept", {.scene = 2, .perspective = true, .culling = true, .spinY = 180}, 0.98},
    {"polygon_flat", {.scene = 3}, 0.98},
    {"polygon_perspective", {.scene = 3, .perspective = true}, 0.98},
    {"quad_and_polygon_depth", {.scene = 2, .perspective = true, .depthTest = true, .spinY = 25}, 0.90},
    {"quad_textured_flat", {.scene = 1, .texturing = true}, 0.29},
    {"quad_textured_perspective",
     {.scene = 1,
      .lighting = true,
      .texturing = true,
      .perspective = true,
      .depthTest = true,
      .perspectiveTexturing = true,
      .spinY = 40,
      .spinZ = 10},
     0.30},
    {"mesh_flat", {.scene = 4}, 0.95},
    {"mesh_lit_perspective", {.scene = 4, .lighting = true, .perspective = true}, 0.84},
};

INSTANTIATE_TEST_SUITE_P(Demonstration, StagesSoftwareAgainstHardware, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

// The rasterizer under OpenGL's rules, on the scenes' unlit polygons (stage L
// off hands lit ones to the hardware): pixel centres, the tie rule, the
// sub-pixel grid, perspective-correct colour and the texture's own filters
// leave (almost) nothing to tell the two apart, also within 1/255.
class StagesRasterizerUnderOpenGLRules : public StagesSoftwareAgainstHardware {
protected:
    void TearDown() override {
        StagesSoftwareAgainstHardware::TearDown();
        theSorvex.rules.openGL = false;
    }
};

TEST_P(StagesRasterizerUnderOpenGLRules, FrameAgreesWithinOneLevel) {
    const DisplayCase& c = GetParam();
    openWindow();
    apply(c.settings);
    theSorvex.clippingStageOn = theSorvex.triangulationStageOn = theSorvex.rasterizationStageOn = true;
    theSorvex.rules.openGL = true;

    theSorvex.softwareRendering = false;
    const e2e::Picture hardware = drawnFrame();
    theSorvex.softwareRendering = true;
    theSorvex.numRasterized = 0;
    const e2e::Picture software = drawnFrame();
    EXPECT_EQ(software.at(corvane_pictures::kProbeX, corvane_pictures::kProbeY), kSoftwareBackground);

    const corvane_pictures::Agreement a = corvane_pictures::compare(hardware, software);
    ASSERT_GT(a.drawn, 1000);
    const PictureAgreement close =
        measureAgreement({hardware.width, hardware.height, hardware.rgb.data()},
                         {software.width, software.height, software.rgb.data()}, 1, corvaneBackgrounds);
    std::printf("%s under OpenGL's rules: %.3f %% within %d/255, %.3f %% within 1/255 of %ld drawn pixels\n", c.name,
                100 * a.share(), kTolerance, 100 * close.share(), a.drawn);
    corvane_e2e::expectAgreementFloor(a, hardware, software, c.floor, std::string("stages_gl_") + c.name);
    EXPECT_GE(close.share(), c.floor) << "within 1/255";
}

// Measured at 100 % within 1/255 on llvmpipe, but for a handful of pixels
// whose texel or mipmap weight rounds the other way.
const DisplayCase kOpenGLRulesCases[] = {
    {"quad_flat", {.scene = 1}, 0.999},
    {"quad_lit_by_the_hardware_over_software_background", {.scene = 2, .lighting = true}, 0.999},
    {"polygon_perspective", {.scene = 3, .perspective = true}, 0.999},
    {"quad_and_polygon_depth_turned", {.scene = 2, .perspective = true, .depthTest = true, .spinY = 25}, 0.999},
    {"quad_textured_perspective_turned",
     {.scene = 1, .texturing = true, .perspective = true, .depthTest = true, .spinY = 30, .spinZ = 10},
     0.999},
    {"quad_textured_bilinear_near",
     {.scene = 2, .texturing = true, .perspective = true, .spinY = 20, .bilinear = true, .offsetZ = 0.5f},
     0.999},
    {"quad_textured_mipmapped_far",
     {.scene = 1, .texturing = true, .perspective = true, .spinY = 50, .mipmapping = true, .offsetZ = -0.6f},
     0.999},
    {"mesh_perspective_depth", {.scene = 4, .perspective = true, .depthTest = true, .spinY = 15}, 0.999},
};

INSTANTIATE_TEST_SUITE_P(Demonstration, StagesRasterizerUnderOpenGLRules, ::testing::ValuesIn(kOpenGLRulesCases),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

}  // namespace
