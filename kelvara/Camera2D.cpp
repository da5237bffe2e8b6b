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

bool Camera2D::handleWheel(int direction, int x, int y) {
    if (direction == 0 || windowWidth <= 0 || windowHeight <= 0) return false;
    const float f = direction > 0 ? 1.0f / kWheelStep : kWheelStep;
    // The pointer's world point, from the view before the change; pixel rows
    // count down from the top, the world up from the bottom.
    const float px = static_cast<float>(x) / static_cast<float>(windowWidth);
    const float py = static_cast<float>(windowHeight - y) / static_cast<float>(windowHeight);
    const float wx = left + px * viewWidth;
    const float wy = bottom + py * viewHeight;
    const float newWidth = viewWidth * f;
    const float newHeight = viewHeight * f;
    const float newLeft = wx - px * newWidth;
    const float newBottom = wy - py * newHeight;
    if (!viewDrawable(newLeft, newBottom, newWidth, newHeight, windowWidth, windowHeight)) {
        reportLimit(limitReported, f < 1.0f ? "Zoom limit: a smaller view cannot be drawn in single precision."
                                            : "Zoom limit: a wider view would overflow single precision.");
        return false;
    }
    left = newLeft;
    bottom = newBottom;
    viewWidth = newWidth;
    viewHeight = newHeight;
    limitReported = false;
    return true;
}

bool Camera2D::fit(float minX, float minY, float maxX, float maxY) {
    if (windowWidth <= 0 || windowHeight <= 0 || !(maxX > minX) || !(maxY > minY)) return false;
    const float w = static_cast<float>(windowWidth), h = static_cast<float>(windowHeight);
    const float s = std::max((maxX - minX) / w, (maxY - minY) / h);  // world units per pixel
    const float newWidth = w * s, newHeight = h * s;
    const float newLeft = (minX + maxX) / 2.0f - newWidth / 2.0f;
    const float newBottom = (minY + maxY) / 2.0f - newHeight / 2.0f;
    if (!viewDrawable(newLeft, newBottom, newWidth, newHeight, windowWidth, windowHeight)) return false;
    left = newLeft;
    bottom = newBottom;
    viewWidth = newWidth;
    viewHeight = newHeight;
    return true;
}

void Camera2D::handleReshape(int w, int h) {
    if (w <= 0 || h <= 0) return;
    float s = viewWidth / static_cast<float>(windowWidth);
    // At most as many doublings as single precision has exponents.
    for (int tries = 0; tries < 300 && std::isnormal(s); ++tries, s *= 2.0f) {
        const float newWidth = static_cast<float>(w) * s;
        const float newHeight = static_cast<float>(h) * s;
        if (!std::isfinite(newWidth) || !std::isfinite(newHeight)) break;  // keep the size, as below
        const float newBottom = bottom - (newHeight - viewHeight);  // the top edge stays
        if (viewDrawable(left, newBottom, newWidth, newHeight, w, h)) {
            bottom = newBottom;
            viewWidth = newWidth;
            viewHeight = newHeight;
            break;
        }
        // A pixel too small for single precision here: try one twice as large.
    }
    // Otherwise (an overflow at the widest zoom) the view keeps its size for
    // this window.
    windowWidth = w;
    windowHeight = h;
}
