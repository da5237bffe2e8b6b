// The frame buffer's record of the pixels the software wrote since they were
// last brought onto the window, and the rectangles that cover exactly them.
// Plain arithmetic on plain data; FrameBuffer.cpp draws the rectangles.
//
// The rectangles are built for few draw calls in the common frames: a frame
// drawn wholly in software writes the whole viewport (its background), whose
// rows all have the same single run, and that is one rectangle. A shape drawn
// over the hardware's picture gives about one rectangle per row.
#include <algorithm>
#include <cstring>

#include "GLRenderer.h"

void FrameBuffer::addPending(int x0, int y0, int x1, int y1) {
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

void writtenRects(const FrameBuffer& fb, unsigned char flag, std::vector<PixelRect>& rects) {
    rects.clear();
    if (!fb.hasPending()) return;
    // The previous row's runs, each growing upwards while the rows repeat it.
    std::vector<PixelRect> open, runs;
    for (int y = fb.pendingY0; y <= fb.pendingY1; ++y) {
        const unsigned char* row = &fb.written[static_cast<std::size_t>(y) * static_cast<std::size_t>(fb.width)];
        runs.clear();
        for (int x = fb.pendingX0; x <= fb.pendingX1;) {
            if (!(row[x] & flag)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x <= fb.pendingX1 && (row[x] & flag)) ++x;
            runs.push_back({start, y, x - start, 1});
        }
        const bool repeats = runs.size() == open.size() &&
                             std::equal(runs.begin(), runs.end(), open.begin(), [](const PixelRect& a, const PixelRect& b) {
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
