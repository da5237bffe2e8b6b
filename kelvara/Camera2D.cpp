#include "Camera2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// True when single precision still draws the view along one axis: the far
// edge is finite and every pixel is at least one float step at either edge,
// so the edges stay apart (GL refuses a projection whose edges coincide) and
// each pixel keeps a place of its own.
bool axisDrawable(float start, float size, int pixels) {
    const float end = start + size;
    if (!std::isnormal(size) || !std::isfinite(end) || !(end > start) || pixels <= 0) return false;
    const float edge = std::max(std::fabs(start), std::fabs(end));
    return size / static_cast<float>(pixels) >= std::nextafter(edge, INFINITY) - edge;
}

// Both axes of a view drawable in a window of the given size. Every change of
// the view is held to this, so none can leave one that could not be drawn or
// brought back.
bool viewDrawable(float left, float bottom, float width, float height, int windowWidth, int windowHeight) {
    return axisDrawable(left, width, windowWidth) && axisDrawable(bottom, height, windowHeight);
}

// One line per drag: the pointer goes on moving past the limit.
void reportLimit(bool& reported, const char* line) {
    if (reported) return;
    std::printf("%s\n", line);
    std::fflush(stdout);
    reported = true;
}

}  // namespace

Camera2D::Camera2D(float left, float bottom, float viewWidth, float viewHeight)
    : left(left),
      bottom(bottom),
      viewWidth(viewWidth),
      viewHeight(viewHeight),
      windowWidth(static_cast<int>(viewWidth)),
      windowHeight(static_cast<int>(viewHeight)),
      panning(false),
      zooming(false) {}

bool Camera2D::handleMouse(int button, int state, int x, int y, int modifiers) {
    lastX = x;
    lastY = y;
    const bool leftDown = button == input::leftButton && state == input::down;
    const bool leftUp = button == input::leftButton && state == input::up;
    // Shift wins when both modifiers are held.
    if (leftDown && (modifiers & input::shift)) {
        panning = true;
        limitReported = false;
    } else if (panning && leftUp) {
        panning = false;
    } else if (leftDown && (modifiers & input::ctrl)) {
        zooming = true;
        limitReported = false;
    } else if (zooming && leftUp) {
        zooming = false;
    } else {
        return false;
    }
    return true;
}

bool Camera2D::handleMotion(int x, int y) {
    const int dx = x - lastX;
    const int dy = lastY - y;  // positive when the pointer moves up
    bool acted = false;
    if (panning) {
        const float s = viewWidth / static_cast<float>(windowWidth);
        const float newLeft = left - static_cast<float>(dx) * s;
        const float newBottom = bottom - static_cast<float>(dy) * s;
        if (viewDrawable(newLeft, newBottom, viewWidth, viewHeight, windowWidth, windowHeight)) {
            left = newLeft;
            bottom = newBottom;
            acted = true;
        } else {
            reportLimit(limitReported, "Pan limit: the view cannot be drawn in single precision any further out.");
        }
    } else if (zooming) {
        const float cx = left + viewWidth / 2.0f;
        const float cy = bottom + viewHeight / 2.0f;
        float f = 1.0f + std::fabs(static_cast<float>(dy) / static_cast<float>(windowHeight));
        if (dy < 0) f = 1.0f / f;
        const float newWidth = viewWidth * f;
        const float newHeight = viewHeight * f;
        const float newLeft = cx - newWidth / 2.0f;
        const float newBottom = cy - newHeight / 2.0f;
        // A view single precision cannot draw is refused: it would collapse
        // against its edge (GL then refuses the projection and shows the wrong
        // part of the world) or overflow, and could never be zoomed back.
        if (viewDrawable(newLeft, newBottom, newWidth, newHeight, windowWidth, windowHeight)) {
            viewWidth = newWidth;
            viewHeight = newHeight;
            left = newLeft;
            bottom = newBottom;
            acted = true;
        } else if (f != 1.0f) {
            reportLimit(limitReported, f < 1.0f ? "Zoom limit: a smaller view cannot be drawn in single precision."
                                                : "Zoom limit: a wider view would overflow single precision.");
        }
    }
    lastX = x;
    lastY = y;
    return acted;
}

void Camera2D::handleReshape(int w, int h) {
    if (w <= 0 || h <= 0) return;
    const float s = viewWidth / static_cast<float>(windowWidth);
    const float newWidth = static_cast<float>(w) * s;
    const float newHeight = static_cast<float>(h) * s;
    const float newBottom = bottom - (newHeight - viewHeight);
    // At the zoom limits the new size could overflow or vanish, and such a
    // view could never be zoomed back; it keeps its size for this window.
    if (viewDrawable(left, newBottom, newWidth, newHeight, w, h)) {
        bottom = newBottom;
        viewWidth = newWidth;
        viewHeight = newHeight;
    }
    windowWidth = w;
    windowHeight = h;
}
