#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "fractal.h"

namespace {

TEST(ZentrillComplex, ProductAndSumFollowTheTextbookFormulas) {
    const Complex a(1.5f, -2.0f), b(0.25f, 3.0f);
    EXPECT_EQ(a * b, Complex(1.5f * 0.25f - -2.0f * 3.0f, 1.5f * 3.0f + -2.0f * 0.25f));
    EXPECT_EQ(a + b, Complex(1.75f, 1.0f));
    EXPECT_EQ(Complex(0.0f, 1.0f) * Complex(0.0f, 1.0f), Complex(-1.0f, 0.0f));
}

struct EscapeCase {
    const char* name;
    bool juliaSet;
    Complex z;  // start point (Julia) or c (Mandelbrot)
    Complex c;  // Julia constant
    int its;
    float R;
};

// Test names carry the case; this keeps ctest from printing the raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class ZentrillEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(ZentrillEscape, CountsStepsAndKeepsLastRadius) {
    const EscapeCase& e = GetParam();
    int its = -1;
    float R = -1.0f;
    if (e.juliaSet)
        julia(e.z, e.c, its, R);
    else
        mandelbrot(e.z, its, R);
    EXPECT_EQ(its, e.its);
    EXPECT_EQ(R, e.R);  // exact: single precision in the written order
}

INSTANTIATE_TEST_SUITE_P(Cases, ZentrillEscape,
                         testing::Values(
                             // The origin is a fixed point: never escapes, |z| stays 0.
                             EscapeCase{"mandelbrot_origin_never_escapes", false, {0, 0}, {}, 256, 0.0f},
                             // 1+i, then 1+3i (|z|^2 = 10): one step stayed inside.
                             EscapeCase{"mandelbrot_one_one", false, {1, 1}, {}, 1, std::sqrt(10.0f)},
                             // |z|^2 = 4 is not an escape; the next step reaches 6.
                             EscapeCase{"mandelbrot_two_zero_boundary", false, {2, 0}, {}, 1, 6.0f},
                             // -2 maps to 2 and stays there: never escapes, R = 2 exactly.
                             EscapeCase{"mandelbrot_minus_two_stays_on_circle", false, {-2, 0}, {}, 256, 2.0f},
                             EscapeCase{"mandelbrot_escapes_at_first_step", false, {3, 0}, {}, 0, 3.0f},
                             EscapeCase{"mandelbrot_one_escapes_at_third_step", false, {1, 0}, {}, 2, 5.0f},
                             EscapeCase{"julia_c0_inside_unit_disk", true, {0.5f, 0}, {0, 0}, 256, 0.0f},
                             EscapeCase{"julia_c0_on_unit_circle", true, {0, 1}, {0, 0}, 256, 1.0f},
                             EscapeCase{"julia_c0_escapes_at_first_step", true, {2, 0}, {0, 0}, 0, 4.0f},
                             // z0 = 0 with c = 1: the Julia orbit of 0 is Mandelbrot's orbit of c.
                             EscapeCase{"julia_origin_matches_mandelbrot", true, {0, 0}, {1, 0}, 2, 5.0f}),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST(ZentrillEscapeStart, StartConstantIsTheSinglePrecisionPair) { EXPECT_EQ(startJuliaC, Complex(0.109f, 0.603f)); }

struct ColourCase {
    const char* name;
    int its;
    float R;
    CellColour want;
};

// Test names carry the case; this keeps ctest from printing the raw bytes.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ZentrillColour : public testing::TestWithParam<ColourCase> {};

TEST_P(ZentrillColour, FollowsTheColourRule) {
    const ColourCase& c = GetParam();
    EXPECT_EQ(cellColour(c.its, c.R), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZentrillColour,
    testing::Values(ColourCase{"inside_is_black_whatever_R", 256, 2.0f, {0, 0, 0}},
                    // (2, 0) in Mandelbrot mode: components above 1 are left for GL to clamp.
                    ColourCase{"mandelbrot_two_zero", 1, 6.0f, {2.0f, 1.0f / 128.0f, 3.0f}},
                    ColourCase{"first_step_escape", 0, 3.0f, {1.0f, 0.0f, 3.0f}},
                    ColourCase{"last_escaping_count", 255, 2.5f, {2.5f / 3.0f, 255.0f / 128.0f, 2.5f / 256.0f}},
                    ColourCase{"mandelbrot_one_one",
                               1,
                               std::sqrt(10.0f),
                               {std::sqrt(10.0f) / 3.0f, 1.0f / 128.0f, std::sqrt(10.0f) / 2.0f}}),
    [](const testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

}  // namespace
