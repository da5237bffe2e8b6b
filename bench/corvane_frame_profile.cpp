// One setting of corvane's frame drawn a few times with callgrind's
// instrumentation on only around those frames, so a profile shows where an
// all-software frame spends its time and nothing of the start. Scene 4 with
// the 100,000-face sphere of the build, lit, depth-tested, every software
// stage on, at 512 x 512, as in the frame benchmark. Run it as
//   tools/with-xvfb.sh valgrind --tool=callgrind --instr-atstart=no
//     build/corvane/corvane_frame_profile [frames [mesh.obj [textured|plain] [hardware]]]
// (one command line) and read the result with callgrind_annotate
// --inclusive=yes. Outside valgrind it only prints the mean time per frame.
// "plain" draws it unlit and without the depth test. With "hardware" the
// same frame is drawn by the hardware alone, to time a mesh of one's own
// both ways.
#include <GL/freeglut.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Corvane.h"

namespace {

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool shown = false;
void firstDisplay() {
    display();
    shown = true;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 3;
    const char* meshPath = argc > 2 ? argv[2] : "sphere_100k.obj";
    bool textured = false, hardware = false, plain = false;
    for (int i = 3; i < argc; ++i) {
        textured = textured || std::strcmp(argv[i], "textured") == 0;
        plain = plain || std::strcmp(argv[i], "plain") == 0;
        hardware = hardware || std::strcmp(argv[i], "hardware") == 0;
    }
    std::FILE* report = fdopen(dup(1), "w");
    if (!report || !std::freopen("/dev/null", "w", stdout)) return 1;
    if (chdir(CORVANE_DATA_DIR) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", CORVANE_DATA_DIR);
        return 1;
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(512, 512);
    glutCreateWindow("Sorvex");
    glutDisplayFunc(firstDisplay);
    init(meshPath);
    while (!shown) glutMainLoopEvent();

    sceneMode = 4;
    lighting = depthTest = !plain;
    texturing = perspective = textured;
    theSorvex.rasterOptions.perspectiveTexturing = textured;
    theSorvex.softwareRendering = !hardware;
    theSorvex.lightingStageOn = theSorvex.clippingStageOn = true;
    theSorvex.triangulationStageOn = theSorvex.rasterizationStageOn = true;
    display();  // the frame buffer, the texture copy and the caches warm
    glFinish();

    const auto start = std::chrono::steady_clock::now();
    const double threadStart = cpuMs(CLOCK_THREAD_CPUTIME_ID), processStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < frames; ++i) {
        display();
        glFinish();
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double threadMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    const double processMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    // The main thread's processor time is what the frame would take with a
    // processor free for each thread; the wall time depends on the machine's load.
    std::fprintf(report,
                 "%d frames of %s (%zu faces), %s%d thread%s: %.2f ms per frame, "
                 "processor time per frame %.2f ms on the main thread, %.2f ms in all\n",
                 frames, meshPath, mesh->faces.size(), hardware ? "the hardware, the software set to " : "the software on ",
                 theSorvex.threads, theSorvex.threads == 1 ? "" : "s", ms / frames,
                 threadMs / frames, processMs / frames);
    return 0;
}
