#include "view.h"

#include <cfloat>
#include <cmath>

CellGrid::CellGrid(const ViewWindow& view, int gridWidth, int gridHeight)
    : view(view),
      gridWidth(gridWidth),
      gridHeight(gridHeight),
      dx((view.xMax - view.xMin) / static_cast<float>(gridWidth)),
      dy((view.yMax - view.yMin) / static_cast<float>(gridHeight)) {}

float pixelToX(const ViewWindow& view, int gridWidth, float x) {
    return (view.xMax - view.xMin) * x / static_cast<float>(gridWidth) + view.xMin;
}

float pixelToY(const ViewWindow& view, int gridHeight, float y) {
    return (view.yMax - view.yMin) * (1.0f - y / static_cast<float>(gridHeight)) + view.yMin;
}

ViewWindow zoomedIn(const ViewWindow& view, float px, float py) {
    const float spanX = view.xMax - view.xMin;
    const float spanY = view.yMax - view.yMin;
    return {px - spanX / 4.0f, px + spanX / 4.0f, py - spanY / 4.0f, py + spanY / 4.0f};
}

ViewWindow zoomedOut(const ViewWindow& view, float px, float py) {
    const float spanX = view.xMax - view.xMin;
    const float spanY = view.yMax - view.yMin;
    return {px - spanX, px + spanX, py - spanY, py + spanY};
}

namespace {

bool boundOk(float v) { return std::isfinite(v) && std::fabs(v) <= maxViewMagnitude; }

// Samples start + k * step for k = 0 .. cells - 1, computed exactly as the
// drawing computes them. Each cell is drawn from its sample to sample + step;
// the cells tile the window only while every sample and every far edge stays
// within a quarter of a cell of where exact arithmetic would put it. Then
// each pixel's centre, half a cell from the exact edges, lies inside its own
// cell, with room to spare for GL's own rounding. Samples that merely
// increase can still drift apart unevenly and leave stripes between cells.
bool axisResolvable(float start, float end, int cells) {
    if (cells <= 0) return true;
    if (!(end > start)) return false;
    const float step = (end - start) / static_cast<float>(cells);
    // GL flushes subnormal coordinates to zero and its float projection of a
    // span below 2 / FLT_MAX overflows: cells that small are not drawn apart.
    if (!(step >= FLT_MIN)) return false;
    const double exactStep = (static_cast<double>(end) - static_cast<double>(start)) / cells;
    const double slack = exactStep / 4.0;
    for (int k = 0; k < cells; ++k) {
        const float sample = static_cast<float>(k) * step + start;
        const float farEdge = sample + step;
        const double exactSample = static_cast<double>(start) + k * exactStep;
        if (!(std::fabs(sample - exactSample) <= slack)) return false;
        if (!(std::fabs(farEdge - (exactSample + exactStep)) <= slack)) return false;
    }
    return true;
}

}  // namespace

bool viewResolvable(const ViewWindow& view, int gridWidth, int gridHeight) {
    return boundOk(view.xMin) && boundOk(view.xMax) && boundOk(view.yMin) && boundOk(view.yMax) &&
           axisResolvable(view.xMin, view.xMax, gridWidth) && axisResolvable(view.yMin, view.yMax, gridHeight);
}

ViewWindow resolvableView(const ViewWindow& view, int gridWidth, int gridHeight) {
    ViewWindow v = view;
    // A bounded number of doublings: from the smallest float span to the
    // largest allowed one is well under 200 of them.
    for (int n = 0; n < 256 && !viewResolvable(v, gridWidth, gridHeight); ++n) {
        const float cx = v.xMin / 2.0f + v.xMax / 2.0f;
        const float cy = v.yMin / 2.0f + v.yMax / 2.0f;
        const ViewWindow wider = zoomedOut(v, cx, cy);
        if (!viewResolvable(wider, 1, 1)) break;
        v = wider;
    }
    return v;
}
