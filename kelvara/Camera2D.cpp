#include "Camera2D.h"

#include <cmath>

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
    } else if (panning && leftUp) {
        panning = false;
    } else if (leftDown && (modifiers & input::ctrl)) {
        zooming = true;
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
        left -= static_cast<float>(dx) * s;
        bottom -= static_cast<float>(dy) * s;
        acted = true;
    } else if (zooming) {
        const float cx = left + viewWidth / 2.0f;
        const float cy = bottom + viewHeight / 2.0f;
        float f = 1.0f + std::fabs(static_cast<float>(dy) / static_cast<float>(windowHeight));
        if (dy < 0) f = 1.0f / f;
        const float newWidth = viewWidth * f;
        const float newHeight = viewHeight * f;
        // A view that collapses to zero or overflows could never be zoomed
        // back, so such a step is refused.
        if (std::isnormal(newWidth) && std::isnormal(newHeight)) {
            viewWidth = newWidth;
            viewHeight = newHeight;
            left = cx - viewWidth / 2.0f;
            bottom = cy - viewHeight / 2.0f;
            acted = true;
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
    // At the zoom limits the new size could overflow or vanish, and such a
    // view could never be zoomed back; it keeps its size for this window.
    if (std::isnormal(newWidth) && std::isnormal(newHeight)) {
        bottom -= newHeight - viewHeight;
        viewWidth = newWidth;
        viewHeight = newHeight;
    }
    windowWidth = w;
    windowHeight = h;
}
