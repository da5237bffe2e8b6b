#include "TextureFit.h"

#include <algorithm>
#include <cstddef>
#include <new>

bool fitsWithin(int width, int height, int maxSide) { return width <= maxSide && height <= maxSide; }

PixelCopy halve(const unsigned char* pixels, int width, int height, int channels, bool alongX, bool alongY) {
    PixelCopy out;
    out.width = alongX ? (width + 1) / 2 : width;
    out.height = alongY ? (height + 1) / 2 : height;
    // Sizes of up to INT_MAX bytes: indices in size_t.
    const std::size_t c = static_cast<std::size_t>(channels);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * c;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * c);
    unsigned char* to = out.pixels.data();
    for (int j = 0; j < out.height; ++j) {
        const int y0 = alongY ? 2 * j : j;
        const int y1 = alongY ? std::min(y0 + 1, height - 1) : y0;
        const unsigned char* row0 = pixels + static_cast<std::size_t>(y0) * rowBytes;
        const unsigned char* row1 = pixels + static_cast<std::size_t>(y1) * rowBytes;
        for (int i = 0; i < out.width; ++i) {
            const int x0 = alongX ? 2 * i : i;
            const int x1 = alongX ? std::min(x0 + 1, width - 1) : x0;
            const unsigned count = static_cast<unsigned>((x1 - x0 + 1) * (y1 - y0 + 1));
            const std::size_t a = static_cast<std::size_t>(x0) * c;
            const std::size_t b = static_cast<std::size_t>(x1) * c;
            for (std::size_t k = 0; k < c; ++k) {
                // An odd side's last pixel has fewer beside it: each source
                // pixel is summed once and count says how many there are.
                unsigned sum = row0[a + k];
                if (x1 != x0) sum += row0[b + k];
                if (y1 != y0) {
                    sum += row1[a + k];
                    if (x1 != x0) sum += row1[b + k];
                }
                *to++ = static_cast<unsigned char>((sum + count / 2) / count);
            }
        }
    }
    return out;
}

PixelCopy fitWithin(const unsigned char* pixels, int width, int height, int channels, int maxSide) {
    maxSide = std::max(maxSide, 1);  // halving stops at 1 pixel
    if (!pixels || width <= 0 || height <= 0) return {};
    // The image itself may take most of the memory there is: a copy that
    // cannot be made is an empty one, for the caller to report.
    try {
        PixelCopy copy;
        if (fitsWithin(width, height, maxSide)) {
            copy.width = width;
            copy.height = height;
            copy.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                                    static_cast<std::size_t>(channels));
            return copy;
        }
        copy = halve(pixels, width, height, channels, width > maxSide, height > maxSide);
        while (!fitsWithin(copy.width, copy.height, maxSide))
            copy = halve(copy.pixels.data(), copy.width, copy.height, channels, copy.width > maxSide,
                         copy.height > maxSide);
        return copy;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
