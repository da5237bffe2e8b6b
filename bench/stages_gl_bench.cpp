// The triangles of stages_bench drawn by the display's OpenGL (llvmpipe
// under tools/with-xvfb.sh), for comparison with the software rasterizer:
//   tools/with-xvfb.sh build/renderer/stages_gl_bench
// Each iteration draws a batch of triangles and waits for them with glFinish,
// so the figure includes llvmpipe's set-up and its worker threads
// (LP_NUM_THREADS chooses how many).
#include "gl_window.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kFrame = 640;
constexpr float kShape[3][2] = {{0.1f, 0.2f}, {1.0f, 0.35f}, {0.4f, 0.95f}};
constexpr float kShapeArea = 0.315f;

enum Mode { Untextured, Affine, Perspective };

GLuint texture = 0;

void openWindow() {
    if (!openGLWindow("stages_gl_bench", kFrame, kFrame, GLUT_RGBA | GLUT_DEPTH | GLUT_SINGLE)) return;
    glViewport(0, 0, kFrame, kFrame);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kFrame, 0, kFrame, 0, -1);  // window coordinates, depth 0 near
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<float> texels(256 * 256 * 4, 0.5f);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_FLOAT, texels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

// Args: pixels, mode, depth test.
void BM_GLTriangle(benchmark::State& state) {
    openWindow();
    const int pixels = static_cast<int>(state.range(0));
    const Mode mode = static_cast<Mode>(state.range(1));
    const bool depth = state.range(2) != 0;
    const int batch = std::max(8, 200000 / pixels);  // amortise glFinish over about 200,000 pixels
    const float scale = std::sqrt(pixels / kShapeArea);
    const float w[3] = {1.0f, 2.0f, 3.0f};
    const float st[3][2] = {{0, 0}, {1, 0.2f}, {0.3f, 1}};

    if (mode != Untextured) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);  // same depth every time: passes and writes, like the software case
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    for (auto _ : state) {
        glBegin(GL_TRIANGLES);
        for (int n = 0; n < batch; ++n) {
            for (int i = 0; i < 3; ++i) {
                const float ww = mode == Perspective ? w[i] : 1.0f;
                glColor4f(0.2f * i, 0.5f, 1 - 0.3f * i, 1);
                glTexCoord2f(st[i][0], st[i][1]);
                const float x = 8.3f + kShape[i][0] * scale, y = 8.6f + kShape[i][1] * scale;
                glVertex4f(x * ww, y * ww, 0.5f * ww, ww);
            }
        }
        glEnd();
        glFinish();
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    state.counters["pixels/s"] =
        benchmark::Counter(double(pixels) * batch * state.iterations(), benchmark::Counter::kIsRate);
    const char* modes[] = {"untextured", "affine", "perspective"};
    state.SetLabel(std::string(modes[mode]) + (depth ? " depth" : ""));
}
BENCHMARK(BM_GLTriangle)
    ->ArgsProduct({{10, 1000, 100000}, {Untextured, Affine, Perspective}, {0, 1}})
    ->ArgNames({"px", "mode", "depth"})
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
