/*
 * Iterates every cell's lower-left sample in single precision and writes its colour as bytes,
 * while clickedView predicts the view a click leads to, which can serve as the next scene's view.
 */
#include "expected_picture.h"

#include <algorithm>
#include <cmath>

namespace {

int toByte(float c) {
    // R / 3 passes 1 as soon as R exceeds 3, so the clamp must come before the scaling. A value of
    // 2 / 128 becomes 3.98 and is stored as 4.
    const float clamped = std::min(1.0f, std::max(0.0f, c));
    return static_cast<int>(std::lround(clamped * 255.0f));
}

}  // namespace

e2e::Picture expectedPicture(const FractalScene& s) {
    e2e::Picture picture(s.width, s.height);
    const float dx = (s.view.xMax - s.view.xMin) / static_cast<float>(s.width);
    const float dy = (s.view.yMax - s.view.yMin) / static_cast<float>(s.height);
    for (int i = 0; i < s.height; ++i) {
        for (int j = 0; j < s.width; ++j) {
            const float x = static_cast<float>(j) * dx + s.view.xMin;
            const float y = static_cast<float>(i) * dy + s.view.yMin;
            float zr = s.julia ? x : 0.0f, zi = s.julia ? y : 0.0f;
            const float cr = s.julia ? s.cRe : x, ci = s.julia ? s.cIm : y;
            int its = 0;
            float rSqr = 0.0f;
            for (; its < 256; ++its) {
                const float re = zr * zr - zi * zi + cr;
                const float im = zr * zi + zi * zr + ci;
                zr = re;
                zi = im;
                rSqr = zr * zr + zi * zi;
                if (rSqr > 4.0f) break;
            }
            const float R = std::sqrt(rSqr);
            e2e::Rgb rgb{0, 0, 0};
            if (its != 256)
                rgb = {toByte(R / 3.0f), toByte(static_cast<float>(its) / 128.0f),
                       toByte(R / static_cast<float>(its + 1))};
            // Cell rows count up from the bottom but picture rows count down from the top, so row
            // 0 lands on the last line.
            picture.set(j, s.height - 1 - i, rgb);
        }
    }
    return picture;
}

PlaneRect clickedView(const PlaneRect& v, int width, int height, int x, int y, bool zoomIn) {
    const float spanX = v.xMax - v.xMin, spanY = v.yMax - v.yMin;
    const float px = spanX * static_cast<float>(x) / static_cast<float>(width) + v.xMin;
    const float py = spanY * (1.0f - static_cast<float>(y) / static_cast<float>(height)) + v.yMin;
    // These are half spans: a quarter of the old span on each side halves it, a whole one doubles
    // it. Zooming in at (128, 384) on [-1, 1] x [-1, 1] at 512 x 512 gives px = py = -0.5 and the
    // view [-1, 0] x [-1, 0].
    const float hx = zoomIn ? spanX / 4.0f : spanX, hy = zoomIn ? spanY / 4.0f : spanY;
    return {px - hx, px + hx, py - hy, py + hy};
}
