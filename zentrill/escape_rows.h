// Escape times of whole grid rows: what a frame needs before it draws a row.
#pragma once

#include "fractal.h"
#include "view.h"

// What decides a frame's escape times.
struct FrameSetup {
    CellGrid grid;
    bool juliaMode = true;
    Complex juliaC;
};

// Row i (0 is the bottom row) of the grid: its[j] and R[j] for every column j,
// each exactly what julia() or mandelbrot() gives for the cell's sample point.
// Several cells are iterated at once in SIMD lanes.
void escapeRow(const FrameSetup& frame, int i, int* its, float* R);

// The same, one cell at a time through julia() and mandelbrot(): the reference
// the fast path must match bit for bit.
void escapeRowScalar(const FrameSetup& frame, int i, int* its, float* R);
