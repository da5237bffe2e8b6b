// Cost of the renderer core per captured face. Run under Xvfb:
//   tools/with-xvfb.sh build/renderer/core_capture_bench
#include "GLRenderer.h"
#include "gl_window.h"

#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

void openWindow() {
    if (!openGLWindow("core_capture_bench", kWidth, kHeight, GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH)) return;
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60, static_cast<double>(kWidth) / kHeight, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -3);
}

// A 256 x 256 mipmapped texture, bound, as corvane's bricks.
void bindTexture() {
    static unsigned name = 0;
    if (name == 0) {
        std::vector<unsigned char> rgb(256 * 256 * 3, 128);
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }
    glBindTexture(GL_TEXTURE_2D, name);
}

// captureState alone, as at every captured glBegin: with the window size read
// by this frame's glClear (the normal case) against asking GLUT each time;
// and with lighting and texturing on, where it also reads the material, the
// light and the bound texture's parameters (the texels only once, as the
// name does not change).
void BM_CaptureState(benchmark::State& state) {
    GLRenderer r;
    const bool cached = state.range(0) != 0;
    const bool litTextured = state.range(1) != 0;
    if (cached) {
        r.windowWidth = kWidth;
        r.windowHeight = kHeight;
    }
    if (litTextured) {
        bindTexture();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_TEXTURE_2D);
    }
    r.captureState();  // the texture copy, made once
    for (auto _ : state) r.captureState();
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_TEXTURE_2D);
    state.SetLabel(std::string(cached ? "size from glClear" : "size from glutGet") +
                   (litTextured ? ", lit, textured" : ", plain"));
}
BENCHMARK(BM_CaptureState)->Args({1, 0})->Args({0, 0})->Args({1, 1});

// One frame of 2000 small triangles, each its own captured glBegin, through
// the base renderer (every face handed to GL in clip space), against the same
// frame with software rendering off.
void BM_Frame2000Faces(benchmark::State& state) {
    GLRenderer r;
    r.softwareRendering = state.range(0) != 0;
    for (auto _ : state) {
        r.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int face = 0; face < 2000; ++face) {
            const float a = static_cast<float>(face) * 0.00314f;
            const float x = std::cos(a) * (static_cast<float>(face % 40) / 40.0f);
            const float y = std::sin(a) * (static_cast<float>(face % 40) / 40.0f);
            r.glBegin(GL_TRIANGLES);
            r.glColor4f(1, 0.5f, 0.25f, 1);
            r.glVertex4f(x, y, 0, 1);
            r.glVertex4f(x + 0.05f, y, 0, 1);
            r.glVertex4f(x, y + 0.05f, 0, 1);
            r.glEnd();
        }
        r.displayFrameBuffer(false);
        glFinish();
    }
    state.SetLabel(r.softwareRendering ? "software on, stages declining" : "software off");
}
BENCHMARK(BM_Frame2000Faces)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    openWindow();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
