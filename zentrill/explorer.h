// The explorer's state and what its mouse, keys and window resizes do to it.
// No GL here: the GLUT callbacks forward to these and redraw when told to.
#pragma once

#include "fractal.h"
#include "view.h"

extern int gridWidth;    // columns of cells, the window width
extern int gridHeight;   // rows of cells, the window height
extern bool juliaMode;   // Julia set (true) or Mandelbrot set (false)
extern Complex juliaC;   // the Julia constant c
extern ViewWindow view;  // the region of the plane shown

// The values the program starts with.
void resetExplorerState();

// Window coordinates (y down from the top) to plane coordinates in the view.
float pixelToX(float x);
float pixelToY(float y);

// Button and state numbers as GLUT reports them.
enum MouseButton { leftButton = 0, middleButton = 1, rightButton = 2 };
constexpr int buttonDown = 0;

// Each returns true when the picture changed and must be drawn again.
bool handleMouse(int button, int state, int x, int y);
// "q" and Esc end the program with status 0.
bool handleKey(unsigned char key);
// The grid follows the window. The view is kept unless the larger grid can no
// longer resolve it, in which case it is widened about its centre.
void handleReshape(int w, int h);

// The grid the next frame is drawn on.
CellGrid currentGrid();
