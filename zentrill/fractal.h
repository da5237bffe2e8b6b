// Escape-time iteration and colouring of the Julia and Mandelbrot sets.
//
// Everything is single precision, evaluated strictly in the order written
// (the build forbids fused multiply-add), so the results are exactly those of
// the formulas below on any x86-64 compiler:
//   z = z * z + c          product first, then the sum
//   rSqr = re * re + im * im
// A point has escaped when rSqr > 4.
#pragma once

struct Complex {
    float re = 0.0f;
    float im = 0.0f;

    constexpr Complex() = default;
    constexpr Complex(float re, float im) : re(re), im(im) {}

    constexpr Complex operator*(const Complex& b) const {
        return Complex(re * b.re - im * b.im, re * b.im + im * b.re);
    }
    constexpr Complex operator+(const Complex& b) const { return Complex(re + b.re, im + b.im); }
    constexpr bool operator==(const Complex&) const = default;
};

constexpr int maxIterations = 256;
constexpr Complex startJuliaC(0.109f, 0.603f);

// its: completed steps that stayed within |z| <= 2 (maxIterations when the
// point never escapes); R: |z| after the last step computed.
void mandelbrot(Complex p, int& its, float& R);
void julia(Complex z, Complex c, int& its, float& R);

struct CellColour {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    bool operator==(const CellColour&) const = default;
};

// Components may exceed 1; GL clamps them when the colour is set.
CellColour cellColour(int its, float R);
