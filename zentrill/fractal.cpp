/*
 * Runs one escape loop for both sets, which differ only in the starting z and in what serves as c,
 * and colours the result.
 */
#include "fractal.h"

#include <cmath>

namespace {

void iterate(Complex z, Complex c, int& its, float& R) {
    float rSqr = 0.0f;
    its = 0;
    while (its < maxIterations) {
        z = z * z + c;
        rSqr = z.re * z.re + z.im * z.im;
        // Leaves before the increment: c = 1 from z = 0 gives 1, 2, 5, so its is 2 and R is 5.
        if (rSqr > 4.0f) break;
        ++its;
    }
    R = std::sqrt(rSqr);
}

}  // namespace

void mandelbrot(Complex p, int& its, float& R) { iterate(Complex(0.0f, 0.0f), p, its, R); }

void julia(Complex z, Complex c, int& its, float& R) { iterate(z, c, its, R); }

CellColour cellColour(int its, float R) {
    if (its == maxIterations) return {};
    return {R / 3.0f, static_cast<float>(its) / 128.0f, R / static_cast<float>(its + 1)};
}
