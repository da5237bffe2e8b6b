// What the explorer's window must show, computed for the tests on their own:
// a plain scalar loop over the cells with the escape-time and colour formulas
// written out again, sharing no code with the program.
#pragma once

#include "harness.h"

struct PlaneRect {
    float xMin, xMax, yMin, yMax;
};

struct FractalScene {
    PlaneRect view;
    int width, height;  // grid = window size
    bool julia;
    float cRe, cIm;     // Julia constant
};

// Pixel (j, r) of the window, r counted from the top, shows cell
// (j, height - 1 - r). Channels are the colour clamped to [0, 1], to 8 bits.
e2e::Picture expectedPicture(const FractalScene& scene);

// The view after a click at window pixel (x, y), with the zoom formulas
// written out again: zoomIn halves the spans, otherwise they double.
PlaneRect clickedView(const PlaneRect& v, int width, int height, int x, int y, bool zoomIn);
