/*
 * Judges a picture by its claimed size alone: two tests refuse it and print the reason through one
 * shared line, which also serves sides of 0, while the reduction search only computes a factor and
 * leaves the printing to a separate call.
 */
#include "image_limits.h"

#include <algorithm>
#include <cstdio>

void reportImageTooLarge(const char* name, unsigned long long width, unsigned long long height) {
    std::printf("Image too large in %s: %llu x %llu pixels.\n", name, width, height);
    std::fflush(stdout);
}

bool refuseImageSize(const char* name, unsigned long long width, unsigned long long height, int channels,
                     long long maxBytes) {
    // Each side is held to kMaxImageSide first, so the products cannot wrap.
    const bool fits = width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
                      width * height <= kMaxImagePixels &&
                      width * height * static_cast<unsigned>(channels) <= static_cast<unsigned long long>(maxBytes);
    if (fits) return false;
    reportImageTooLarge(name, width, height);
    return true;
}

bool refuseImageSides(const char* name, unsigned long long width, unsigned long long height) {
    if (width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide) return false;
    reportImageTooLarge(name, width, height);
    return true;
}

int reductionFactor(unsigned long long width, unsigned long long height, int channels, long long maxBytes) {
    // Raising maxBytes to 1 before the cast keeps a negative limit from becoming a huge unsigned
    // one.
    const unsigned long long budget =
        std::min<unsigned long long>(kMaxImagePixels, static_cast<unsigned long long>(std::max(maxBytes, 1LL)) /
                                                          static_cast<unsigned>(std::max(channels, 1)));
    // Ends at the latest when k reaches the longer side: the copy is then a single pixel, and the
    // budget counts as at least 1.
    for (unsigned long long k = 1;; ++k) {
        // Rounded up, since a short last box still makes a pixel; 5 wide at k = 2 gives 3.
        const unsigned long long w = (width + k - 1) / k, h = (height + k - 1) / k;
        if (w * h <= std::max(budget, 1ULL)) return static_cast<int>(k);
    }
}

void reportReduced(const char* name, int width, int height, int keptWidth, int keptHeight) {
    std::printf("%s is %d x %d; shown from a %d x %d copy.\n", name, width, height, keptWidth, keptHeight);
    std::fflush(stdout);
}
