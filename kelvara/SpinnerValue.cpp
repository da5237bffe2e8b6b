/*
 * Limits an edited value to its range, testing for NaN first because std::clamp would pass it
 * through.
 */
#include "SpinnerValue.h"

#include <algorithm>
#include <cmath>

float spinnerValue(float edited, float previous, float low, float high) {
    if (std::isnan(edited)) return previous;
    return std::clamp(edited, low, high);
}
