#include "image_limits.h"

#include <cstdio>

bool refuseImageSize(const char* name, unsigned long long width, unsigned long long height, int channels,
                     long long maxBytes) {
    // Each side is held to kMaxImageSide first, so the products cannot wrap.
    const bool fits = width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
                      width * height <= kMaxImagePixels &&
                      width * height * static_cast<unsigned>(channels) <= static_cast<unsigned long long>(maxBytes);
    if (fits) return false;
    std::printf("Image too large in %s: %llu x %llu pixels.\n", name, width, height);
    std::fflush(stdout);
    return true;
}
