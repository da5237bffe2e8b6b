// Whole frames of the explorer in a real GLUT window: from the key press that
// asks for a picture to its last row flushed and finished by GL. Run it under
// tools/with-xvfb.sh (or any X display); it opens a 512 x 512 window.
#include <benchmark/benchmark.h>

#include <GL/freeglut.h>

#include "callbacks.h"
#include "explorer.h"

namespace {

// One frame per iteration through the keyboard callback, which calls display()
// directly; glFinish waits until GL has drawn every row that was flushed.
void runKey(benchmark::State& state, bool julia, unsigned char key) {
    resetExplorerState();
    juliaMode = julia;
    for (auto _ : state) {
        keyboard(key, 0, 0);
        glFinish();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameJuliaStart(benchmark::State& state) { runKey(state, true, 'r'); }
void BM_FrameMandelbrotHome(benchmark::State& state) { runKey(state, false, 'r'); }
void BM_FrameJuliaUnitDisk(benchmark::State& state) { runKey(state, true, 'c'); }

BENCHMARK(BM_FrameJuliaStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameMandelbrotHome)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameJuliaUnitDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

bool shown = false;
void firstDisplay() {
    display();
    shown = true;
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(gridWidth, gridHeight);
    glutCreateWindow("Quillon");
    glutDisplayFunc(firstDisplay);
    glutMouseFunc(mouse);
    glutKeyboardFunc(keyboard);
    glutReshapeFunc(reshape);
    // Let the window map and draw once, as the program does at start.
    while (!shown) glutMainLoopEvent();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
