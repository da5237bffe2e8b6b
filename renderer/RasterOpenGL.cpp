// Stage R under OpenGL's rules, so that the software draws the pixels the
// hardware draws:
// - Vertex positions are snapped to the sub-pixel grid (1 / 2^subpixelBits
//   of a pixel, rounded to nearest, a half to even).
// - A pixel is covered when its centre (x + 1/2, y + 1/2) is inside the
//   triangle. The edge values are exact integers on the grid, so a centre
//   exactly on an edge is decided by a tie rule alone: it belongs to a left
//   edge or a bottom edge (y up), never to a right or top one. Two triangles
//   that share an edge therefore draw each pixel on it exactly once.
// - Colour and texture coordinates are interpolated perspective-correctly
//   (planes of q/w and 1/w, w the clip-space w), depth linearly in window
//   space, clamped to 0..1 and tested as GL_LESS.
// - A texture is sampled with its filters, level of detail, wrap modes and
//   environment (TextureSampling.h).
//
// Choices GL leaves open, taken as Mesa's llvmpipe takes them (found by
// drawing test triangles with it): the left-and-bottom tie rule (llvmpipe's
// top-left rule in its y-down framebuffer), half to even in the snapping,
// attributes interpolated from the corners as given rather than as snapped,
// and the level of detail of TextureSampling.cpp.
//
// The covered columns of each row are solved exactly from the integer edge
// values, so no pixel is tested that is not drawn. The SIMD choice of the
// loop takes untextured spans four pixels at a time; textured pixels go one
// by one in both.
//
// A zero-area triangle on the grid draws nothing (it is still counted). A
// triangle whose corners are not finite, or lie beyond the grid's reach
// (about two million pixels out at 8 sub-pixel bits), draws nothing either:
// the clipping stage keeps real ones far inside. A w that is not positive
// and finite at every corner cannot come out of clipping; such a triangle
// is interpolated as if every w were 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "RasterSetup.h"
#include "TextureSampling.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {
namespace {

using texsample::unitClamp;

// Grid coordinates are kept below this, so that every edge value (a
// difference of products of differences) fits in 64 bits.
constexpr double kGridLimit = 536870912.0;  // 2^29

// A plane q(x, y) = q0 + A * (x - x0) + B * (y - y0), evaluated at pixel
// centres relative to the first corner to keep the float rounding small.
struct Plane {
    float q0 = 0, a = 0, b = 0;
    float at(float dx, float dy) const { return q0 + a * dx + b * dy; }
};

// Plane through the corner values q of a triangle with corner offsets (from
// corner 0) d1 = (x1, y1), d2 = (x2, y2), in double.
Plane plane(const double q[3], double x1, double y1, double x2, double y2, double inverseArea) {
    const double dq1 = q[1] - q[0], dq2 = q[2] - q[0];
    Plane p;
    p.q0 = static_cast<float>(q[0]);
    p.a = static_cast<float>((dq1 * y2 - dq2 * y1) * inverseArea);
    p.b = static_cast<float>((dq2 * x1 - dq1 * x2) * inverseArea);
    return p;
}

bool finitePlane(const Plane& p) { return std::isfinite(p.q0) && std::isfinite(p.a) && std::isfinite(p.b); }

// floor(n / d) for d > 0.
std::int64_t floorDiv(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

enum { R, G, B, A, S, T, OneOverW, AttributeCount };

// One row's span of an untextured triangle, four pixels at a time in SSE2
// lanes: every lane takes exactly the single-precision operations of the
// plain loop in rasterizeOpenGL, in the same order, so both write the same
// bits. Every pixel of the span is covered; only the depth test leaves some
// out. Returns whether any pixel was written.
struct UntexturedRow {
    float fx0, depthBase, depthA, base[5], a[5];  // r, g, b, a, 1 / w
    bool depthTest, perspective;
    unsigned char flags;
};

#if defined(__SSE2__)
bool untexturedSpanSimd(const UntexturedRow& r, std::int64_t first, std::int64_t last, float* colorRow, float* depthRow,
                        unsigned char* writtenRow) {
    const __m128 laneOffsets = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), fx0 = _mm_set1_ps(r.fx0);
    bool any = false;
    for (std::int64_t col = first; col <= last; col += 4) {
        const int lanes = static_cast<int>(std::min<std::int64_t>(4, last - col + 1));
        const __m128 x = _mm_add_ps(_mm_set1_ps(static_cast<float>(col)), laneOffsets);  // exact
        const __m128 dx = _mm_sub_ps(_mm_add_ps(x, half), fx0);
        int bits = (1 << lanes) - 1;
        if (r.depthTest) {
            __m128 z = _mm_add_ps(_mm_set1_ps(r.depthBase), _mm_mul_ps(_mm_set1_ps(r.depthA), dx));
            z = _mm_min_ps(_mm_max_ps(z, zero), one);  // as unitClamp: NaN to 0
            alignas(16) float stored[4] = {0, 0, 0, 0};
            if (lanes == 4) {
                _mm_store_ps(stored, _mm_loadu_ps(depthRow + col));
            } else {
                std::memcpy(stored, depthRow + col, sizeof(float) * lanes);
            }
            const __m128 old = _mm_load_ps(stored);
            const __m128 pass = _mm_cmplt_ps(z, old);
            bits &= _mm_movemask_ps(pass);
            if (bits == 0) continue;
            const __m128 kept = _mm_or_ps(_mm_and_ps(pass, z), _mm_andnot_ps(pass, old));
            if (lanes == 4) {
                _mm_storeu_ps(depthRow + col, kept);
            } else {
                _mm_store_ps(stored, kept);
                std::memcpy(depthRow + col, stored, sizeof(float) * lanes);
            }
        }
        __m128 inverseQ = one;
        if (r.perspective) {
            inverseQ = _mm_div_ps(one, _mm_add_ps(_mm_set1_ps(r.base[4]), _mm_mul_ps(_mm_set1_ps(r.a[4]), dx)));
        }
        __m128 c[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(r.base[k]), _mm_mul_ps(_mm_set1_ps(r.a[k]), dx)), inverseQ);
            c[k] = _mm_min_ps(_mm_max_ps(c[k], zero), one);
        }
        _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);  // now one pixel's RGBA per register
        for (int lane = 0; lane < lanes; ++lane) {
            if (!(bits & (1 << lane))) continue;
            _mm_storeu_ps(colorRow + 4 * (col + lane), c[lane]);
            writtenRow[col + lane] |= r.flags;
        }
        any = true;
    }
    return any;
}
#endif
}  // namespace

void rasterizeOpenGL(const RasterInputs& in, const Vertex* windowTriangle, const Vertex* clipTriangle, FrameBuffer& fb,
                     int& numRasterized, RasterLoop loop) {
    // Grid units of half a sub-pixel, so that pixel centres are whole units
    // even with no sub-pixel bits at all.
    const int bits = std::clamp(in.rules.subpixelBits, 0, 12);
    const std::int64_t step = std::int64_t{2} << bits;  // one pixel
    const std::int64_t half = step / 2;                 // to a pixel centre
    const double scale = static_cast<double>(std::int64_t{1} << bits);

    std::int64_t gx[3], gy[3];
    bool onGrid = true;
    for (int i = 0; i < 3; ++i) {
        const double x = std::nearbyint(static_cast<double>(windowTriangle[i].position[0]) * scale);
        const double y = std::nearbyint(static_cast<double>(windowTriangle[i].position[1]) * scale);
        onGrid = onGrid && std::fabs(x) < kGridLimit && std::fabs(y) < kGridLimit;  // false for NaN
        gx[i] = onGrid ? 2 * static_cast<std::int64_t>(x) : 0;
        gy[i] = onGrid ? 2 * static_cast<std::int64_t>(y) : 0;
    }
    if (!onGrid) {
        // Off the grid: culled by its winding as given, else counted, but drawn nowhere.
        const double x0 = windowTriangle[0].position[0], y0 = windowTriangle[0].position[1];
        const double given = (windowTriangle[1].position[0] - x0) * (windowTriangle[2].position[1] - y0) -
                             (windowTriangle[1].position[1] - y0) * (windowTriangle[2].position[0] - x0);
        if (!(in.cullFace && given < 0)) ++numRasterized;
        return;
    }
    const std::int64_t area = (gx[1] - gx[0]) * (gy[2] - gy[0]) - (gy[1] - gy[0]) * (gx[2] - gx[0]);
    if (in.cullFace && area < 0) return;
    ++numRasterized;
    if (area == 0) return;

    const std::size_t pixels = static_cast<std::size_t>(std::max(fb.width, 0)) * std::max(fb.height, 0);
    if (pixels == 0 || fb.color.size() < 4 * pixels || fb.depth.size() < pixels || fb.written.size() < pixels) return;

    // Corners in counter-clockwise order, so that inside is where every edge
    // value is positive.
    const int order[3] = {0, area > 0 ? 1 : 2, area > 0 ? 2 : 1};

    // Edge k runs from corner order[k] to order[k + 1]; its value at (X, Y)
    // is dx * (Y - ya) - dy * (X - xa), positive inside. A centre on the edge
    // is taken for a left edge (running down) or a bottom one (running
    // right): there the value is raised by one, so that "> 0" after it means
    // ">= 0" before (the values are integers).
    std::int64_t edgeX[3], edgeY[3], edgeRow[3];
    std::int64_t xMin = gx[0], xMax = gx[0], yMin = gy[0], yMax = gy[0];
    for (int i = 1; i < 3; ++i) {
        xMin = std::min(xMin, gx[i]), xMax = std::max(xMax, gx[i]);
        yMin = std::min(yMin, gy[i]), yMax = std::max(yMax, gy[i]);
    }
    std::int64_t colBegin = std::max<std::int64_t>(0, floorDiv(xMin - half, step));
    std::int64_t colEnd = std::min<std::int64_t>(fb.width - 1, floorDiv(xMax - half, step));
    std::int64_t rowBegin = std::max<std::int64_t>(0, floorDiv(yMin - half, step));
    std::int64_t rowEnd = std::min<std::int64_t>(fb.height - 1, floorDiv(yMax - half, step));
    if (colBegin > colEnd || rowBegin > rowEnd) return;
    const std::int64_t firstX = colBegin * step + half, firstY = rowBegin * step + half;
    for (int k = 0; k < 3; ++k) {
        const int a = order[k], b = order[(k + 1) % 3];
        const std::int64_t dx = gx[b] - gx[a], dy = gy[b] - gy[a];
        const bool tieInside = dy < 0 || (dy == 0 && dx > 0);
        edgeRow[k] = dx * (firstY - gy[a]) - dy * (firstX - gx[a]) + (tieInside ? 1 : 0);
        edgeX[k] = -dy * step;
        edgeY[k] = dx * step;
    }

    // Attribute planes over the corners as given, not as snapped: llvmpipe
    // interpolates so, and a few thousandths of a texel decide nearest
    // texels at their boundaries. A needle whose unsnapped area vanishes takes the
    // snapped corners instead.
    double x0 = windowTriangle[0].position[0], y0 = windowTriangle[0].position[1];
    double x1 = windowTriangle[1].position[0] - x0, y1 = windowTriangle[1].position[1] - y0;
    double x2 = windowTriangle[2].position[0] - x0, y2 = windowTriangle[2].position[1] - y0;
    if (!((x1 * y2 - x2 * y1) * static_cast<double>(area) > 0)) {  // zero, NaN or the other way round
        const double pixel = static_cast<double>(step);
        x0 = static_cast<double>(gx[0]) / pixel, y0 = static_cast<double>(gy[0]) / pixel;
        x1 = static_cast<double>(gx[1]) / pixel - x0, y1 = static_cast<double>(gy[1]) / pixel - y0;
        x2 = static_cast<double>(gx[2]) / pixel - x0, y2 = static_cast<double>(gy[2]) / pixel - y0;
    }
    const double inverseArea = 1.0 / (x1 * y2 - x2 * y1);

    // Equal w at the corners (a flat projection) make perspective-correct
    // and linear interpolation the same: then the divide is left out.
    double inverseW[3];
    bool usableW = true;
    for (int i = 0; i < 3; ++i) {
        const double w = clipTriangle[i].position[3];
        usableW = usableW && w > 0 && std::isfinite(w);
        inverseW[i] = 1.0 / w;
    }
    bool perspective = usableW && !(inverseW[0] == inverseW[1] && inverseW[1] == inverseW[2]);
    if (!perspective) inverseW[0] = inverseW[1] = inverseW[2] = 1.0;

    texsample::Sampler sampler;
    const bool textured = in.texture2D && in.texture != nullptr && texsample::prepareSampler(*in.texture, sampler);

    Plane planes[AttributeCount];
    auto setPlanes = [&](const double invW[3]) {
        for (int c = 0; c < AttributeCount; ++c) {
            double q[3];
            for (int i = 0; i < 3; ++i) {
                const Vertex& v = windowTriangle[i];
                const double value = c < S ? v.color[c] : c == S ? v.texCoord[0] : c == T ? v.texCoord[1] : 1.0;
                q[i] = value * invW[i];
            }
            planes[c] = plane(q, x1, y1, x2, y2, inverseArea);
        }
    };
    setPlanes(inverseW);
    bool finite = true;
    for (const Plane& p : planes) finite = finite && finitePlane(p);
    if (!finite) {  // w so near 0 that q / w overflows: fall back to no perspective
        const double one[3] = {1.0, 1.0, 1.0};
        setPlanes(one);
        perspective = false;
    }
    double zq[3];
    for (int i = 0; i < 3; ++i) zq[i] = windowTriangle[i].position[2];
    const Plane depthPlane = plane(zq, x1, y1, x2, y2, inverseArea);

    const float texWidth = textured ? static_cast<float>(in.texture->width) : 0.0f;
    const float texHeight = textured ? static_cast<float>(in.texture->height) : 0.0f;
    const bool depthTest = in.depthTest;
    const unsigned char flags = depthTest ? ColorWritten | DepthWritten : ColorWritten;
    const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    const int envModeInUse = textured ? in.texture->envMode : envMode::replace;
    const float* const envColor = textured ? in.texture->envColor : nullptr;

    // Locals, not reads through fb: a store of written flags (unsigned char)
    // may alias anything, which would make the compiler reload them.
    float* const colorBuffer = fb.color.data();
    float* const depthBuffer = fb.depth.data();
    unsigned char* const written = fb.written.data();
    const std::size_t stride = static_cast<std::size_t>(fb.width);
    const std::int64_t columns = colEnd - colBegin + 1;

    WrittenBounds bounds;
    for (std::int64_t row = rowBegin; row <= rowEnd; ++row) {
        // The row's covered columns, exactly, from the three edge values at
        // its first column: edge value e + j * step > 0 solved for j.
        std::int64_t lo = 0, hi = columns - 1;
        for (int k = 0; k < 3; ++k) {
            const std::int64_t e = edgeRow[k], d = edgeX[k];
            if (d > 0) {
                if (e <= 0) lo = std::max(lo, (-e) / d + 1);
            } else if (d < 0) {
                hi = e > 0 ? std::min(hi, (e - 1) / (-d)) : -1;
            } else if (e <= 0) {
                hi = -1;
            }
            edgeRow[k] += edgeY[k];
        }
        if (lo > hi) continue;

        const float dy = (static_cast<float>(row) + 0.5f) - fy0;
        float rowBase[AttributeCount];
        for (int c = 0; c < AttributeCount; ++c) rowBase[c] = planes[c].q0 + planes[c].b * dy;
        const float depthBase = depthPlane.q0 + depthPlane.b * dy;
        const std::int64_t first = colBegin + lo, last = colBegin + hi;
        bool rowWritten = false;
#if defined(__SSE2__)
        if (loop == RasterLoop::Simd && !textured) {
            UntexturedRow r{fx0, depthBase, depthPlane.a, {}, {}, depthTest, perspective, flags};
            for (int c = 0; c < 4; ++c) r.base[c] = rowBase[c], r.a[c] = planes[c].a;
            r.base[4] = rowBase[OneOverW], r.a[4] = planes[OneOverW].a;
            const std::size_t rowStart = static_cast<std::size_t>(row) * stride;
            if (untexturedSpanSimd(r, first, last, colorBuffer + 4 * rowStart, depthBuffer + rowStart,
                                   written + rowStart))
                bounds.addRow(static_cast<int>(row), static_cast<int>(first), static_cast<int>(last));
            continue;
        }
#endif
        for (std::int64_t col = first; col <= last; ++col) {
            const float dx = (static_cast<float>(col) + 0.5f) - fx0;
            const std::size_t index = static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(col);
            float z = 0;
            if (depthTest) {
                z = depthBase + depthPlane.a * dx;
                z = unitClamp(z);  // the depth range
                if (!(z < depthBuffer[index])) continue;
                depthBuffer[index] = z;
            }

            const float inverseQ = perspective ? 1.0f / (rowBase[OneOverW] + planes[OneOverW].a * dx) : 1.0f;
            float color[4];
            for (int c = 0; c < 4; ++c) color[c] = (rowBase[c] + planes[c].a * dx) * inverseQ;
            if (textured) {
                const float s = (rowBase[S] + planes[S].a * dx) * inverseQ;
                const float t = (rowBase[T] + planes[T].a * dx) * inverseQ;
                float lambda = 0;
                if (sampler.lodMatters) {
                    // d(P / Q) = (dP - (P / Q) dQ) / Q, in level-0 texels.
                    const float dsdx = (planes[S].a - s * planes[OneOverW].a) * inverseQ;
                    const float dsdy = (planes[S].b - s * planes[OneOverW].b) * inverseQ;
                    const float dtdx = (planes[T].a - t * planes[OneOverW].a) * inverseQ;
                    const float dtdy = (planes[T].b - t * planes[OneOverW].b) * inverseQ;
                    lambda =
                        texsample::levelOfDetail(dsdx * texWidth, dtdx * texHeight, dsdy * texWidth, dtdy * texHeight);
                }
                const float* texel = sampler.nearestOnly ? texsample::nearestTexelInside(sampler, s, t) : nullptr;
                float sampled[4], fragment[4];
                if (texel == nullptr) {
                    texsample::sample(sampler, s, t, lambda, sampled);
                    texel = sampled;
                }
                for (int c = 0; c < 4; ++c) fragment[c] = color[c];
                texsample::applyEnvironment(envModeInUse, envColor, texel, fragment, color);
            }
            float* out = colorBuffer + 4 * index;
            for (int c = 0; c < 4; ++c) {
                const float v = color[c];
                out[c] = unitClamp(v);  // as GL clamps
            }
            written[index] |= flags;
            rowWritten = true;
        }
        // The span holds every pixel written on the row (the depth test may
        // have left some of it out); a row with none adds nothing, so that
        // nothing is pending when nothing was written.
        if (rowWritten) bounds.addRow(static_cast<int>(row), static_cast<int>(first), static_cast<int>(last));
    }
    if (bounds.x1 >= 0) fb.addPending(bounds.x0, bounds.y0, bounds.x1, bounds.y1);
}

}  // namespace raster
