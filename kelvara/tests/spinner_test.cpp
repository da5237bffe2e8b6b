/*
 * Checks that spinnerValue keeps an edited number within its limits, turns one beyond them into
 * the nearer limit, and answers NaN with the previous value.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

#include "SpinnerValue.h"

namespace {

struct SpinnerCase {
    float edited;
    float expected;
};

void PrintTo(const SpinnerCase& c, std::ostream* os) { *os << c.edited << " -> " << c.expected; }

class KelvaraSpinner : public testing::TestWithParam<SpinnerCase> {};

// Limits of "Scale X:", previous value 2.
TEST_P(KelvaraSpinner, KeepsValueWithinLimits) {
    // Exact equality works because each expected value is the input, a limit or the previous
    // value, not a computed one.
    EXPECT_EQ(spinnerValue(GetParam().edited, 2.0f, 0.1f, 10.0f), GetParam().expected);
}

constexpr float inf = std::numeric_limits<float>::infinity();

// NaN compares false with either limit, so clamping alone would not catch it.
INSTANTIATE_TEST_SUITE_P(Cases, KelvaraSpinner,
                         testing::Values(SpinnerCase{3.5f, 3.5f}, SpinnerCase{0.1f, 0.1f}, SpinnerCase{10.0f, 10.0f},
                                         SpinnerCase{5000.0f, 10.0f}, SpinnerCase{0.0f, 0.1f},
                                         SpinnerCase{-1.0f, 0.1f},  // no mirroring
                                         SpinnerCase{inf, 10.0f}, SpinnerCase{-inf, 0.1f},
                                         SpinnerCase{std::nanf(""), 2.0f}));

}  // namespace
