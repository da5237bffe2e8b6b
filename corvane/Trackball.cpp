// The trackball's arithmetic: a drag step to a turn, turns composed and kept
// unit length, a turn to a matrix.
#include "Trackball.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

Turn normalised(const Turn& q) {
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    // A product of unit quaternions is never near zero; this only guards
    // against a NaN reaching the matrix.
    if (!(n > 0) || !std::isfinite(n)) return Turn{};
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

}  // namespace

Turn dragTurn(double dx, double dy, int viewportSide) {
    const double length = std::hypot(dx, dy);
    if (!(length > 0) || !std::isfinite(length)) return Turn{};
    const double angle = std::numbers::pi * length / std::max(viewportSide, 1);
    // The window's y grows downwards: a drag down turns the near side down,
    // which is a positive turn about the view's x axis.
    const double s = std::sin(angle / 2) / length;
    return {std::cos(angle / 2), dy * s, dx * s, 0};
}

Turn compose(const Turn& a, const Turn& b) {
    // b * a: a applied first.
    return normalised({b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z, b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
                       b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x, b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w});
}

void turnMatrix(const Turn& q, float m[16]) {
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double r[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
        {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
        {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)},
    };
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            m[col * 4 + row] = row < 3 && col < 3 ? static_cast<float>(r[row][col]) : (row == col ? 1.0f : 0.0f);
}

double turnAngle(const Turn& q) { return 2 * std::acos(std::clamp(q.w, -1.0, 1.0)); }

void Trackball::press(int x, int y) {
    dragging_ = true;
    lastX_ = x;
    lastY_ = y;
}

bool Trackball::moveTo(int x, int y, int viewportSide) {
    if (!dragging_ || (x == lastX_ && y == lastY_)) return false;
    turn_ = compose(turn_, dragTurn(double(x) - lastX_, double(y) - lastY_, viewportSide));
    lastX_ = x;
    lastY_ = y;
    return true;
}
