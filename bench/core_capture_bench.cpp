// Cost of the renderer core per captured face. Run under Xvfb:
//   tools/with-xvfb.sh build/renderer/core_capture_bench
#include "GLRenderer.h"
#include "gl_window.h"

#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kWidth = 640, kHeight = 480;

void openWindow() {
    if (!openGLWindow("core_capture_bench", kWidth, kHeight, GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH)) return;
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60, static_cast<double>(kWidth) / kHeight, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -3);
}

// captureState with the window size read by this frame's glClear (the normal
// case) against asking GLUT at every glBegin.
void BM_CaptureState(benchmark::State& state) {
    GLRenderer r;
    const bool cached = state.range(0) != 0;
    if (cached) {
        r.windowWidth = kWidth;
        r.windowHeight = kHeight;
    }
    for (auto _ : state) r.captureState();
    state.SetLabel(cached ? "size from glClear" : "size from glutGet");
}
BENCHMARK(BM_CaptureState)->Arg(1)->Arg(0);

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
