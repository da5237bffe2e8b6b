// Fitting a model to the view: the sphere that holds it, and the scale at which
// that sphere fills the viewport under either of the program's cameras, so
// that however the model is turned none of it leaves the view.
//
// Conventions: the model is drawn about its box's centre (meshCentre), so the
// sphere is centred there too. The flat camera shows x and y from -1 to 1; the
// perspective camera looks from (0, 0, sqrt 3) at the origin with a vertical
// field of 60 degrees and the window's width / height as its aspect. Plain
// arithmetic in double, the result rounded to float; no GL here.
#pragma once

#include <vector>

#include "Mesh.h"

// The largest distance from `centre` to any of `positions` (0 for none); a
// non-finite position or distance gives 0, so the model is drawn unscaled.
double boundingRadius(const std::vector<Point3>& positions, const Point3& centre);

// What the fit reads of the camera.
struct FitCamera {
    bool perspective = false;
    int windowWidth = 512;  // the perspective camera's aspect is the window's
    int windowHeight = 512;
};

// The share of the view the sphere's outline spans: a margin of a few pixels
// keeps the outline inside the clip planes after rounding, and in sight.
inline constexpr double kFitFill = 0.95;

// The radius, in the camera's units about the origin, of the sphere whose
// outline spans `fill` of the view (1: touches its edges) across its narrower
// side: `fill` for the flat camera; for the perspective one the sphere whose
// cone from the eye has a half angle whose tangent is `fill` times the view's.
double viewRadius(const FitCamera& camera, double fill);

// The scale that makes a sphere of `radius` span kFitFill of the view; 1 for a
// radius that is zero or not finite (a point, an empty mesh), and within the
// float range otherwise.
float fitScale(double radius, const FitCamera& camera);
