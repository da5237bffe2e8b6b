// Settle time of kelvara's panel: 50 keys typed fast into "Translate X:", from
// the moment they have all reached the program to its last drawn frame, at the
// panel's own size and at 1600 x 1000. The program's own viewer and panel run
// in this process; the keys are X events sent to the panel's window, so they
// take the same road through GLUT as a user's. Prints a markdown table of the
// median of the runs.
//
// Needs a display; run it as
//   tools/with-xvfb.sh build/kelvara/kelvara_panel_bench [runs]
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "Panel.h"
#include "Viewer.h"

using Clock = std::chrono::steady_clock;

namespace {

long drawnFrames = 0;  // every window
long panelFrames = 0;
Clock::time_point lastFrame;

}  // namespace

// The linker sends every glutSwapBuffers of the program's code here
// (-Wl,--wrap=glutSwapBuffers).
extern "C" void __real_glutSwapBuffers();
extern "C" void __wrap_glutSwapBuffers() {
    __real_glutSwapBuffers();
    ++drawnFrames;
    if (glutGetWindow() == panel) ++panelFrames;
    lastFrame = Clock::now();
}

namespace {

// Where the "Translate X:" text field is in the panel, in window pixels.
constexpr int fieldX = 150;
constexpr int fieldY = 17;

Display* display_ = nullptr;
Window panelWindow = 0;
Time stamp = 1;

void sendKey(KeySym sym, unsigned int state = 0) {
    XKeyEvent e{};
    e.display = display_;
    e.window = panelWindow;
    e.root = DefaultRootWindow(display_);
    e.x = fieldX;
    e.y = fieldY;
    e.state = state;
    e.keycode = XKeysymToKeycode(display_, sym);
    e.same_screen = True;
    e.type = KeyPress;
    e.time = ++stamp;
    XSendEvent(display_, panelWindow, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
    e.type = KeyRelease;
    e.time = ++stamp;
    XSendEvent(display_, panelWindow, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
}

void sendClick(int x, int y) {
    XButtonEvent e{};
    e.display = display_;
    e.window = panelWindow;
    e.root = DefaultRootWindow(display_);
    e.x = x;
    e.y = y;
    e.button = Button1;
    e.same_screen = True;
    e.type = ButtonPress;
    e.time = ++stamp;
    XSendEvent(display_, panelWindow, True, ButtonPressMask, reinterpret_cast<XEvent*>(&e));
    e.type = ButtonRelease;
    e.state = Button1Mask;
    e.time = ++stamp;
    XSendEvent(display_, panelWindow, True, ButtonReleaseMask, reinterpret_cast<XEvent*>(&e));
}

// Serves events and redisplays until a round draws nothing and no event waits:
// then no frame is asked for any more. Every sent event is queued here already
// (XSync before the call).
void runUntilIdle() {
    for (;;) {
        const long before = drawnFrames;
        glutMainLoopEvent();
        if (drawnFrames == before && XPending(display_) == 0) return;
    }
}

// For changes whose events the server sends in its own time (map, resize).
void runFor(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) glutMainLoopEvent();
    runUntilIdle();
}

struct Burst {
    double settleMs;
    double cpuMs;
    long frames;
};

// "5", then "9" and BackSpace 24 times, then "0": 50 keys that leave "50",
// and only when every key arrives in order.
Burst typeFiftyKeys() {
    sendClick(fieldX, fieldY);
    sendKey(XK_a, ControlMask);
    XSync(display_, False);
    runUntilIdle();

    std::vector<KeySym> keys = {XK_5};
    for (int i = 0; i < 24; ++i) {
        keys.push_back(XK_9);
        keys.push_back(XK_BackSpace);
    }
    keys.push_back(XK_0);
    for (KeySym k : keys) sendKey(k);
    XSync(display_, False);

    const long frames = panelFrames;
    const std::clock_t cpu = std::clock();
    const auto start = Clock::now();
    lastFrame = start;
    runUntilIdle();
    const Burst b{std::chrono::duration<double, std::milli>(lastFrame - start).count(),
                  1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC, panelFrames - frames};
    if (liveTranslateX != 50.0f) {
        std::fprintf(stderr, "the field holds %g after the keys, not 50\n", liveTranslateX);
        std::exit(1);
    }
    return b;
}

void measure(int width, int height, int runs) {
    glutSetWindow(panel);
    glutReshapeWindow(width, height);
    runFor(0.5);
    typeFiftyKeys();  // warm-up
    std::vector<Burst> bursts;
    for (int r = 0; r < runs; ++r) bursts.push_back(typeFiftyKeys());
    auto median = [&](auto field) {
        std::vector<double> v;
        for (const Burst& b : bursts) v.push_back(static_cast<double>(field(b)));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("| %d x %d | %.1f | %.1f | %.0f |\n", width, height, median([](const Burst& b) { return b.settleMs; }),
                median([](const Burst& b) { return b.cpuMs; }),
                median([](const Burst& b) { return static_cast<double>(b.frames); }));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(512, 512);
    glutCreateWindow("Kelvara");
    glewInit();

    // One 64 x 64 image, as the viewer would read it.
    imageCount = 1;
    images = new Image[1];
    images[0].width = 64;
    images[0].height = 64;
    images[0].pixels = new unsigned char[64 * 64 * 3];
    for (int i = 0; i < 64 * 64 * 3; ++i) images[0].pixels[i] = i % 3 == 1 ? 200 : 0;
    images[0].createTexture();

    createPanel();
    glutDisplayFunc(::display);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);

    glutSetWindow(panel);
    display_ = glXGetCurrentDisplay();
    panelWindow = glXGetCurrentDrawable();
    runFor(0.5);

    std::printf("Settle after 50 typed keys, median of %d runs\n\n", runs);
    std::printf("| panel | settle ms | CPU ms | panel frames |\n|---|---|---|---|\n");
    measure(316, 154, runs);
    measure(1600, 1000, runs);
    return 0;
}
