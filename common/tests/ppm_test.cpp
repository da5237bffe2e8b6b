#include "ppm.h"
#include <gtest/gtest.h>
TEST(PpmReader, Placeholder) {}
