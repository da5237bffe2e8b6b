// The demonstration's quad and polygon drawn through the full software path
// (all four stages on) and through the hardware, in one GLUT window of this
// process, then compared pixel by pixel. The software path samples pixels at
// their corners and takes pixels within a tolerance of an edge, so the rims
// of shapes differ by design; the interiors must agree.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Sorvex.h"
#include "gl_window.h"

namespace {

constexpr int kWindow = 512;
constexpr int kLevelsTolerance = 4;  // of 255, per channel

struct View {
    bool lighting = false;
    bool texturing = false;
    bool perspective = false;
    bool depthTest = false;
    bool culling = false;
    bool specular = true;  // the demonstration's material; false: no highlight
    float spinY = 0, spinZ = 0;
    int scene = 1;  // 1 quad, 2 quad then polygon, 3 polygon
};

GLuint brickTexture = 0;

// A 64 x 32 brick pattern made here: rows of bricks with mortar lines.
void makeTexture() {
    const int w = 64, h = 32;
    std::vector<unsigned char> rgb(w * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int shift = (y / 8) % 2 ? 8 : 0;
            const bool mortar = y % 8 == 0 || (x + shift) % 16 == 0;
            unsigned char* p = &rgb[(y * w + x) * 3];
            p[0] = mortar ? 200 : static_cast<unsigned char>(150 + (x * 7 + y * 3) % 40);
            p[1] = mortar ? 200 : 60;
            p[2] = mortar ? 190 : 40;
        }
    }
    glGenTextures(1, &brickTexture);
    glBindTexture(GL_TEXTURE_2D, brickTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
}

void openWindow() {
    if (!openGLWindow("Sorvex", kWindow, kWindow, GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH)) return;
    glutPositionWindow(0, 0);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    const GLfloat noAmbient[4] = {0, 0, 0, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    glEnable(GL_NORMALIZE);
    makeTexture();
}

void drawQuad(Sorvex& r, const View& v) {
    if (v.texturing) {
        glBindTexture(GL_TEXTURE_2D, brickTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glEnable(GL_TEXTURE_2D);
    }
    if (v.lighting) glEnable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(-0.3f, -0.3f, -0.1f);
    glRotatef(v.spinY, 0, 1, 0);
    glRotatef(v.spinZ, 0, 0, 1);
    glScalef(0.5f, 0.5f, 0.5f);
    r.glBegin(GL_QUADS);
    r.glNormal3f(0, 0, 1);
    const float corners[4][8] = {{1, 1, 0, 1, 0, 1, -1, -1},
                                 {0, 0, 1, 1, 1, 1, 1, -1},
                                 {1, 0, 1, 1, 1, 0, 1, 1},
                                 {1, 0, 0, 1, 0, 0, -1, 1}};
    for (const auto& c : corners) {
        r.glColor4f(c[0], c[1], c[2], c[3]);
        r.glTexCoord2f(c[4], c[5]);
        r.glVertex4f(c[6], c[7], 0, 1);
    }
    r.glEnd();
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
}

void drawPolygon(Sorvex& r) {
    r.glColor4f(1, 0, 0, 1);
    r.glBegin(GL_POLYGON);
    r.glNormal3f(0, 0, 1);
    const float points[5][2] = {{-1.2f, -1.2f}, {0.7f, -1.1f}, {1.2f, 0.1f}, {0.1f, 0.6f}, {-0.5f, 0.4f}};
    for (const auto& p : points) r.glVertex4f(p[0], p[1], 0, 1);
    r.glEnd();
}

// One frame as the demonstration draws it (with the same background tint on
// both paths, so that only the scene differs), read back before the swap.
std::vector<unsigned char> drawFrame(Sorvex& r, const View& v) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    glViewport(100, 100, w - 200, h - 200);
    glClearColor(0, 0, 0, 1);
    r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r.glColor4f(0.2f, 0.2f, 0.2f, 1);
    r.glBegin(GL_QUADS);
    r.glVertex4f(-1, -1, -1, 1);
    r.glVertex4f(1, -1, -1, 1);
    r.glVertex4f(1, 1, -1, 1);
    r.glVertex4f(-1, 1, -1, 1);
    r.glEnd();
    if (v.culling) {
        glFrontFace(GL_CCW);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (v.perspective) {
        const float d = 1.0f / std::tan(float(M_PI) / 6.0f);
        glMatrixMode(GL_PROJECTION);
        gluPerspective(60, double(w) / h, d - 1, d + 1);
        glMatrixMode(GL_MODELVIEW);
        gluLookAt(0, 0, d, 0, 0, 0, 0, 1, 0);
    } else {
        glMatrixMode(GL_PROJECTION);
        glScalef(1, 1, -1);
        glMatrixMode(GL_MODELVIEW);
    }
    if (v.depthTest) glEnable(GL_DEPTH_TEST);
    glPushMatrix();
    glLoadIdentity();
    const GLfloat position[4] = {1, 1, 1, 0}, ambient[4] = {0.1f, 0.1f, 0.1f, 1}, white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glEnable(GL_LIGHT0);
    glPopMatrix();
    const GLfloat material[4] = {0.4f, 0.8f, 0.2f, 1};
    const GLfloat specular[4] = {v.specular ? 0.4f : 0, v.specular ? 0.4f : 0, v.specular ? 0.4f : 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 32);
    glMaterialfv(GL_BACK, GL_EMISSION, white);

    if (v.scene <= 2) drawQuad(r, v);
    if (v.scene >= 2) drawPolygon(r);
    glDisable(GL_DEPTH_TEST);
    r.displayFrameBuffer(false);
    glFinish();

    std::vector<unsigned char> pixels(size_t(w) * h * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glutSwapBuffers();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return pixels;
}

void writePPM(const std::string& path, const std::vector<unsigned char>& rgb, int w, int h) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (int y = h - 1; y >= 0; --y) std::fwrite(&rgb[size_t(y) * w * 3], 1, size_t(w) * 3, f);
        std::fclose(f);
    }
}

struct DisplayCase {
    const char* name;
    View view;
    double floor;  // least share of scene pixels that must agree; 0: report only
};

class StagesSoftwareAgainstHardware : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(StagesSoftwareAgainstHardware, SceneAgrees) {
    const DisplayCase& c = GetParam();
    openWindow();
    static Sorvex sorvex;
    sorvex.lightingStageOn = sorvex.clippingStageOn = sorvex.triangulationStageOn =
        sorvex.rasterizationStageOn = true;
    sorvex.rasterOptions.perspectiveTexturing = c.view.perspective;

    sorvex.softwareRendering = false;
    const std::vector<unsigned char> hardware = drawFrame(sorvex, c.view);
    sorvex.softwareRendering = true;
    sorvex.numRasterized = 0;
    const std::vector<unsigned char> software = drawFrame(sorvex, c.view);
    sorvex.softwareRendering = false;
    sorvex.rasterOptions.perspectiveTexturing = false;
    EXPECT_GT(sorvex.numRasterized, 2) << "the scene went through the software rasterizer";

    // Scene pixels: those that are not the background (or the black border)
    // in either picture.
    auto background = [](const unsigned char* p) {
        return (p[0] == 51 && p[1] == 51 && p[2] == 51) || (p[0] == 0 && p[1] == 0 && p[2] == 0);
    };
    size_t scene = 0, agree = 0;
    std::vector<unsigned char> diff(hardware.size(), 0);
    for (size_t i = 0; i < hardware.size(); i += 3) {
        if (background(&hardware[i]) && background(&software[i])) continue;
        ++scene;
        bool same = true;
        for (int k = 0; k < 3; ++k) same &= std::abs(int(hardware[i + k]) - int(software[i + k])) <= kLevelsTolerance;
        agree += same;
        diff[i] = same ? 0 : 255;
    }
    ASSERT_GT(scene, 1000u);
    const double share = double(agree) / double(scene);
    std::printf("%s: %zu scene pixels, %.2f%% agree within %d/255\n", c.name, scene, 100 * share, kLevelsTolerance);
    RecordProperty("agreeing_share", std::to_string(share));
    if (share < c.floor) {
        const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
        const std::string base = std::string(SUITE_ARTIFACT_DIR) + "/stages_" + c.name;
        std::system(("mkdir -p '" + std::string(SUITE_ARTIFACT_DIR) + "'").c_str());
        writePPM(base + "_hardware.ppm", hardware, w, h);
        writePPM(base + "_software.ppm", software, w, h);
        writePPM(base + "_diff.ppm", diff, w, h);
    }
    EXPECT_GE(share, c.floor) << "pictures in " << SUITE_ARTIFACT_DIR;
}

View view(int scene, bool lighting, bool perspective, bool texturing = false, bool depth = false, float spinY = 0,
          float spinZ = 0, bool culling = false, bool specular = true) {
    View v;
    v.specular = specular;
    v.scene = scene;
    v.lighting = lighting;
    v.perspective = perspective;
    v.texturing = texturing;
    v.depthTest = depth;
    v.spinY = spinY;
    v.spinZ = spinZ;
    v.culling = culling;
    return v;
}

// Floors sit a little under the measured shares (the rims of the shapes make
// up most of the rest). Two kinds of case only report their share:
// - Specular light: OpenGL's fixed-function highlight uses the half vector
//   (Blinn), this pipeline reflects the light (Phong), so with shininess 32
//   the highlights differ by design; the same views without a specular
//   colour hold the lighting to its floor.
// - Textures: this pipeline takes texel trunc(s * (W - 1)) at pixel corners,
//   OpenGL texel floor(s * W) at pixel centres, so texel seams shift.
const DisplayCase kCases[] = {
    {"quad_flat", view(1, false, false), 0.96},
    {"quad_flat_lit_diffuse", view(1, true, false, false, false, 0, 0, false, false), 0.96},
    {"quad_perspective_lit_diffuse_spun", view(1, true, true, false, false, 35, 20, false, false), 0.96},
    {"quad_culled_polygon_kept", view(2, false, true, false, false, 180, 0, true), 0.98},
    {"polygon_flat", view(3, false, false), 0.98},
    {"polygon_perspective", view(3, false, true), 0.98},
    // Colours follow planes linear in window space, OpenGL's are
    // perspective-correct, so across a turned quad the gradients drift by a
    // few levels; the depth order along the intersection must still match.
    {"quad_and_polygon_depth", view(2, false, true, false, true, 25, 0), 0.90},
    {"quad_flat_lit_specular", view(1, true, false), 0},
    {"quad_perspective_lit_specular_spun", view(1, true, true, false, false, 35, 20), 0},
    {"quad_textured_flat", view(1, false, false, true), 0},
    {"quad_textured_perspective", view(1, true, true, true, true, 40, 10), 0},
};

INSTANTIATE_TEST_SUITE_P(Demonstration, StagesSoftwareAgainstHardware, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

}  // namespace
