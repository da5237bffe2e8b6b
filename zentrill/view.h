// The rectangle of the complex plane shown in the window, and the arithmetic
// that maps window pixels and grid cells onto it.
//
// Plane: real part along x, imaginary part along y, y up. Window coordinates
// from GLUT count y down from the top; grid rows count up from the bottom.
// Single precision throughout, in the order written.
#pragma once

struct ViewWindow {
    float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f;

    constexpr ViewWindow() = default;
    constexpr ViewWindow(float xMin, float xMax, float yMin, float yMax)
        : xMin(xMin), xMax(xMax), yMin(yMin), yMax(yMax) {}
    constexpr bool operator==(const ViewWindow&) const = default;
};

constexpr ViewWindow juliaHomeView(-1.0f, 1.0f, -1.0f, 1.0f);
constexpr ViewWindow mandelbrotHomeView(-2.0f, 2.0f, -2.0f, 2.0f);

// A grid of gridWidth x gridHeight cells laid over a view. Cell (j, i) has its
// sample point, its lower-left corner, at (cellX(j), cellY(i)).
struct CellGrid {
    ViewWindow view;
    int gridWidth = 0;
    int gridHeight = 0;
    float dx = 0.0f;
    float dy = 0.0f;

    CellGrid(const ViewWindow& view, int gridWidth, int gridHeight);
    float cellX(int j) const { return static_cast<float>(j) * dx + view.xMin; }
    float cellY(int i) const { return static_cast<float>(i) * dy + view.yMin; }
};

float pixelToX(const ViewWindow& view, int gridWidth, float x);
float pixelToY(const ViewWindow& view, int gridHeight, float y);

// Both centre the new view on (px, py): zoom in halves the spans, zoom out
// doubles them.
ViewWindow zoomedIn(const ViewWindow& view, float px, float py);
ViewWindow zoomedOut(const ViewWindow& view, float px, float py);

// Largest magnitude a view bound may have. Beyond about 1.8e19 a square no
// longer fits in a float, and a Julia sample whose both coordinates overflow
// turns into NaN and never escapes, so far-out views would show black where
// every point escapes at once.
constexpr float maxViewMagnitude = 1.0e18f;

// True when single precision can still draw the view on this grid: every bound
// finite and within maxViewMagnitude, and along each axis the cell size is a
// normal float and every cell's sample and far edge (x + dx, y + dy) lie
// within a quarter of a cell of their exact places, so that the cells tile the
// window. When this fails, samples drift apart unevenly and stripes of the
// clear colour open between cells, neighbouring cells share one sample and the
// picture turns into stretched blocks, or GL, flushing subnormal coordinates,
// draws them on top of each other.
bool viewResolvable(const ViewWindow& view, int gridWidth, int gridHeight);

// The view itself when the grid resolves it; otherwise the view widened about
// its centre, by factors of two, until the grid does.
ViewWindow resolvableView(const ViewWindow& view, int gridWidth, int gridHeight);
