#include "DepthReadBack.h"

#include <algorithm>

void DepthReadBack::hardwareDrew() {
    stale_ = true;
    read_ = PixelRect{};
}

void DepthReadBack::depthMatches() {
    stale_ = false;
    read_ = PixelRect{};
}

std::array<PixelRect, 4> DepthReadBack::toRead(const PixelRect& r) {
    if (!stale_ || r.width <= 0 || r.height <= 0) return {};
    const PixelRect have = read_;
    if (have.width <= 0) {
        read_ = r;
        return {r};
    }
    // Grow the rectangle read so far to take in r, reading only the part
    // that is new: the bands below and above it, the strips beside it.
    const int x0 = std::min(have.x, r.x), y0 = std::min(have.y, r.y);
    const int x1 = std::max(have.x + have.width, r.x + r.width), y1 = std::max(have.y + have.height, r.y + r.height);
    const int haveX1 = have.x + have.width, haveY1 = have.y + have.height;
    read_ = {x0, y0, x1 - x0, y1 - y0};
    return {PixelRect{x0, y0, x1 - x0, have.y - y0}, PixelRect{x0, haveY1, x1 - x0, y1 - haveY1},
            PixelRect{x0, have.y, have.x - x0, have.height}, PixelRect{haveX1, have.y, x1 - haveX1, have.height}};
}
