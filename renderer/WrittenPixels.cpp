// The frame buffer's plain-data side: its size, the record of the pixels the
// software wrote since they were last brought onto the window, and the
// rectangles that cover exactly them. Plain arithmetic on plain data;
// FrameBufferGL.cpp draws the rectangles.
//
// The rectangles are built for few draw calls in the common frames: a frame
// drawn wholly in software writes the whole viewport (its background), whose
// rows all have the same single run, and that is one rectangle. A shape drawn
// over the hardware's picture gives about one rectangle per row.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Records.h"

void FrameBuffer::resize(int w, int h) {
    if (w == width && h == height) return;
    width = std::max(w, 0);
    height = std::max(h, 0);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Fresh vectors rather than assign(): a smaller window gives the memory back.
    std::vector<float>(pixels * 4, 0.0f).swap(color);
    std::vector<float>(pixels, 1.0f).swap(depth);
    std::vector<unsigned char>(pixels, 0).swap(written);
    pendingX0 = pendingY0 = 0;
    pendingX1 = pendingY1 = -1;
}

// Each bound read and written on its own, as four-byte values (see Records.h).
[[gnu::optimize("no-tree-slp-vectorize")]] void FrameBuffer::addPending(int x0, int y0, int x1, int y1) {
    if (!hasPending()) {
        pendingX0 = x0, pendingY0 = y0, pendingX1 = x1, pendingY1 = y1;
        return;
    }
    pendingX0 = std::min(pendingX0, x0);
    pendingY0 = std::min(pendingY0, y0);
    pendingX1 = std::max(pendingX1, x1);
    pendingY1 = std::max(pendingY1, y1);
}

void FrameBuffer::clearWritten() {
    if (hasPending()) {
        const std::size_t span = static_cast<std::size_t>(pendingX1 - pendingX0 + 1);
        for (int y = pendingY0; y <= pendingY1; ++y)
            std::memset(&written[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(pendingX0)],
                        0, span);
    }
    pendingX0 = pendingY0 = 0;
    pendingX1 = pendingY1 = -1;
}

namespace {

// The first x in [x, end] whose flags have (set) or lack (!set) `flag`, or
// end + 1; eight pixels at a time where it can.
int findFlag(const unsigned char* row, int x, int end, unsigned char flag, bool set) {
    const std::uint64_t flags8 = flag * 0x0101010101010101ull;
    const std::uint64_t want = set ? 0 : flags8;  // a word of eight pixels to skip
    for (; x + 8 <= end + 1; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + x, sizeof word);
        if ((word & flags8) != want) break;
    }
    while (x <= end && ((row[x] & flag) != 0) != set) ++x;
    return x;
}

}  // namespace

void writtenRects(const FrameBuffer& fb, unsigned char flag, std::vector<PixelRect>& rects) {
    rects.clear();
    if (!fb.hasPending()) return;
    const int x0 = fb.pendingX0, x1 = fb.pendingX1;
    const std::size_t span = static_cast<std::size_t>(x1 - x0 + 1);
    // The previous row's runs, each growing upwards while the rows repeat it.
    std::vector<PixelRect> open, runs;
    const unsigned char* previous = nullptr;
    for (int y = fb.pendingY0; y <= fb.pendingY1; ++y) {
        const unsigned char* row = &fb.written[static_cast<std::size_t>(y) * static_cast<std::size_t>(fb.width)];
        // A row the same as the one below has the same runs.
        if (previous && std::memcmp(previous + x0, row + x0, span) == 0) {
            for (PixelRect& r : open) ++r.height;
            previous = row;
            continue;
        }
        previous = row;
        runs.clear();
        for (int x = findFlag(row, x0, x1, flag, true); x <= x1; x = findFlag(row, x, x1, flag, true)) {
            const int start = x;
            x = findFlag(row, x, x1, flag, false);
            runs.push_back({start, y, x - start, 1});
        }
        const bool repeats = runs.size() == open.size() && std::equal(runs.begin(), runs.end(), open.begin(),
                                                                      [](const PixelRect& a, const PixelRect& b) {
                                                                          return a.x == b.x && a.width == b.width;
                                                                      });
        if (repeats) {
            for (PixelRect& r : open) ++r.height;
        } else {
            rects.insert(rects.end(), open.begin(), open.end());
            open.swap(runs);
        }
    }
    rects.insert(rects.end(), open.begin(), open.end());
}

PixelRect boundingRect(const std::vector<PixelRect>& rects) {
    if (rects.empty()) return {};
    int x0 = rects[0].x, y0 = rects[0].y, x1 = x0 + rects[0].width, y1 = y0 + rects[0].height;
    for (const PixelRect& r : rects) {
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

const float* sharedColor(const FrameBuffer& fb, const std::vector<PixelRect>& rects) {
    if (rects.empty()) return nullptr;
    const std::size_t width = static_cast<std::size_t>(fb.width);
    auto at = [&](int x, int y) {
        return &fb.color[4 * (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x))];
    };
    const float* first = at(rects[0].x, rects[0].y);
    if (std::isnan(first[0]) || std::isnan(first[1]) || std::isnan(first[2]) || std::isnan(first[3])) return nullptr;
    // Every run compared at once with a row of the first colour: the same
    // bits are the same colour (a zero of the other sign merely differs).
    int widest = 0;
    for (const PixelRect& r : rects) widest = std::max(widest, r.width);
    std::vector<float> row(4 * static_cast<std::size_t>(widest));
    for (std::size_t i = 0; i < row.size(); i += 4) std::copy(first, first + 4, &row[i]);
    for (const PixelRect& r : rects)
        for (int y = r.y; y < r.y + r.height; ++y)
            if (std::memcmp(at(r.x, y), row.data(), 4 * sizeof(float) * static_cast<std::size_t>(r.width)) != 0)
                return nullptr;
    return first;
}
