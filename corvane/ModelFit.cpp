// The bounding sphere and the scale that fits it to the view.
#include "ModelFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

double boundingRadius(const std::vector<Point3>& positions, const Point3& centre) {
    double radius = 0;
    for (const Point3& p : positions) {
        // hypot, not a sum of squares: a box of 1e200 still has a radius.
        const double d = std::hypot(p.x - centre.x, p.y - centre.y, p.z - centre.z);
        if (!std::isfinite(d)) return 0;
        radius = std::max(radius, d);
    }
    return radius;
}

double viewRadius(const FitCamera& camera, double fill) {
    if (!camera.perspective) return fill;
    // As the camera sets itself up: the eye at 1 / tan 30 degrees, 60 degrees
    // high, the window's aspect across (1 for a window with no height).
    const double tanHalf = std::tan(std::numbers::pi / 6.0);
    const double eye = 1.0 / tanHalf;
    const double aspect =
        camera.windowHeight > 0 && camera.windowWidth > 0 ? double(camera.windowWidth) / camera.windowHeight : 1.0;
    // The outline's tangent on the narrower side; a sphere at distance `eye`
    // has an outline of half angle a when its radius is eye * sin a.
    const double t = fill * tanHalf * std::min(aspect, 1.0);
    return eye * t / std::sqrt(1 + t * t);
}

float fitScale(double radius, const FitCamera& camera) {
    if (!(radius > 0) || !std::isfinite(radius)) return 1.0f;
    const double scale = viewRadius(camera, kFitFill) / radius;
    return static_cast<float>(
        std::clamp(scale, double(std::numeric_limits<float>::min()), double(std::numeric_limits<float>::max())));
}
