/*
 * Keeps the explorer's state in five globals and changes it in answer to clicks, keys and window
 * sizes. A click is mapped to the plane with the current view and grid, and the view it leads to
 * is stored only if it passes the resolution check, so a refused click leaves the state as it was.
 * A resize instead takes the new grid as given and adapts the view to it.
 */
#include "explorer.h"

#include <cstdio>
#include <cstdlib>

int gridWidth = 512;
int gridHeight = 512;
bool juliaMode = true;
Complex juliaC = startJuliaC;
ViewWindow view = juliaHomeView;

void resetExplorerState() {
    gridWidth = 512;
    gridHeight = 512;
    juliaMode = true;
    juliaC = startJuliaC;
    view = juliaHomeView;
}

float pixelToX(float x) { return pixelToX(view, gridWidth, x); }

float pixelToY(float y) { return pixelToY(view, gridHeight, y); }

CellGrid currentGrid() { return CellGrid(view, gridWidth, gridHeight); }

bool handleMouse(int button, int state, int x, int y) {
    if (state != buttonDown || (button != leftButton && button != rightButton)) return false;
    const float px = pixelToX(static_cast<float>(x));
    const float py = pixelToY(static_cast<float>(y));
    // On the starting 512 x 512 grid, pixel (0, 0) is the plane point (-1, 1), so a left click
    // there gives [-1.5, -0.5] x [0.5, 1.5].
    const ViewWindow next = button == leftButton ? zoomedIn(view, px, py) : zoomedOut(view, px, py);
    if (!viewResolvable(next, gridWidth, gridHeight)) {
        if (button == leftButton)
            std::printf("Zoom limit: cells any smaller cannot be told apart in single precision.\n");
        else
            std::printf("Zoom limit: a wider view would overflow single precision.\n");
        std::fflush(stdout);  // seen at once even when standard output is a pipe
        return false;
    }
    view = next;
    return true;
}

bool handleKey(unsigned char key) {
    switch (key) {
        case 'r':
        case 'R':
            if (juliaMode) {
                juliaC = startJuliaC;
                view = juliaHomeView;
            } else {
                // juliaC is kept, so a later switch to Julia mode still uses the same constant.
                view = mandelbrotHomeView;
            }
            return true;
        case 'c':
        case 'C':
            // The mode is not touched: in Mandelbrot mode this changes the view at once, and the
            // new constant shows only after a switch.
            juliaC = Complex(0.0f, 0.0f);
            view = juliaHomeView;
            return true;
        case ' ':
            juliaMode = !juliaMode;
            return true;
        case 'q':
        case 27:  // Esc
            std::exit(0);  // flushes standard output; nothing else is left to save
        default:
            return false;
    }
}

void handleReshape(int w, int h) {
    gridWidth = w;
    gridHeight = h;
    const ViewWindow fitted = resolvableView(view, w, h);
    // Equality means nothing had to be widened, so an ordinary resize prints nothing.
    if (!(fitted == view)) {
        std::printf("Zoom limit: view widened so the larger window can still resolve it.\n");
        std::fflush(stdout);
    }
    view = fitted;
}
