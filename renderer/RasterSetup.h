// The rasterizer's per-triangle set-up and the two pixel loops that consume
// it. The reference loop is the plain per-pixel loop over the bounding box;
// the SIMD loop runs four pixels at once in SSE2 lanes. Both evaluate every
// per-pixel value with the same single-precision operations in the same
// order, and the build has no fused multiply-add, so they write bit-identical
// frame buffers (the tests hold them to that).
//
// The set-up works in double where that helps (cull area, plane
// coefficients, edge constants) and rounds each constant to float once;
// every per-pixel value is single precision:
//   edge  E(x, y) = (a * x + b * y) + c
//   plane q(x, y) = (A * x + B * y) + C
#pragma once

#include <cmath>
#include <cstddef>

#include "Stages.h"

namespace raster {

constexpr float kDepthEpsilon = 1e-6f;    // a nearer pixel must win by more than this
constexpr float kInsideTolerance = -1.0f; // on the unnormalised edge values

enum PlaneIndex { PlaneR, PlaneG, PlaneB, PlaneA, PlaneZ, PlaneS, PlaneT, PlaneCount };

struct SpanEnd {
    float x = 0, s = 0, t = 0, w = 0;
};

struct Setup {
    // The arrays are filled by the set-up as each is needed, and only the
    // planes in use are read: a triangle of a pixel or two is set up
    // hundreds of thousands of times a frame, and zeroing the whole record
    // took a quarter of its set-up.

    // Vertices, x and y after the half-value adjustment; w from clip space.
    float x[3], y[3], z[3], s[3], t[3], w[3];

    // Pixels to scan, already clamped to the frame buffer (inclusive).
    int rowBegin = 0, rowEnd = -1, colBegin = 0, colEnd = -1;

    // Edge constants, negated for a clockwise triangle so that its inside is
    // where all three are >= -1, as for a counter-clockwise one.
    float ea[3], eb[3], ec[3];

    float pa[PlaneCount], pb[PlaneCount], pc[PlaneCount];

    bool depthTest = false;
    bool textured = false;     // texturing on and a level-0 image present
    bool perspective = false;  // perspective-correct texture coordinates
    bool roundTexel = false;

    const float* texels = nullptr;  // level 0, RGBA
    int texWidth = 0, texHeight = 0;
    bool repeatS = false, repeatT = false;

    float* color = nullptr;  // frame buffer, RGBA
    float* depth = nullptr;
    unsigned char* written = nullptr;  // frame buffer's written flags
    unsigned char writtenFlags = 0;    // ColorWritten, and DepthWritten with the depth test
    int fbWidth = 0;
};

// Bounds that hold every pixel one scan wrote (inclusive); none when x1 < 0,
// which happens exactly when the scan wrote no pixel.
struct WrittenBounds {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    void addRow(int row, int first, int last) {
        if (x1 < 0) {
            x0 = first, y0 = row, x1 = last, y1 = row;
            return;
        }
        x0 = first < x0 ? first : x0;
        x1 = last > x1 ? last : x1;
        y1 = row;  // rows are scanned upwards
    }
};

// Span ends of one row for perspective texturing (scalar; once per row).
inline void spanEnds(const Setup& st, float y, SpanEnd& left, SpanEnd& right) {
    left = SpanEnd{};
    right = SpanEnd{};
    const float t01 = (y - st.y[0]) / (st.y[1] - st.y[0]);
    const float t12 = (y - st.y[1]) / (st.y[2] - st.y[1]);
    const float t20 = (y - st.y[2]) / (st.y[0] - st.y[2]);
    // NaN and infinities fail both comparisons.
    auto qualifies = [](float p) { return p >= 0.0f && p <= 1.0f; };
    // Point of edge a->b at p: the perspective-correct blend of a and b.
    auto point = [&st](int a, int b, float p) {
        SpanEnd e;
        const float wa = st.w[a], wb = st.w[b];
        e.x = st.x[a] + p * (st.x[b] - st.x[a]);
        const float n = wb + p * (wa - wb);
        e.w = wa * wb / n;
        e.s = (wb * st.s[a] + p * (wa * st.s[b] - wb * st.s[a])) / n;
        e.t = (wb * st.t[a] + p * (wa * st.t[b] - wb * st.t[a])) / n;
        return e;
    };
    // Later pairs overwrite earlier ones.
    if (qualifies(t01) && qualifies(t12)) {
        left = point(0, 1, t01);
        right = point(1, 2, t12);
    }
    if (qualifies(t12) && qualifies(t20)) {
        left = point(1, 2, t12);
        right = point(2, 0, t20);
    }
    if (qualifies(t20) && qualifies(t01)) {
        left = point(2, 0, t20);
        right = point(0, 1, t01);
    }
    if (st.y[0] == st.y[1] && st.y[1] == st.y[2]) {
        left = SpanEnd{st.x[1], st.s[1], st.t[1], st.w[1]};
        right = SpanEnd{st.x[2], st.s[2], st.t[2], st.w[2]};
    }
}

// Texel index outside 0..size-1 (or not a number): wrap for GL_REPEAT, clamp
// to the edge otherwise. fmod is exact, so huge coordinates wrap correctly.
inline int texelOutside(float f, int size, bool repeat) {
    const float whole = std::trunc(f);
    if (std::isnan(whole)) return 0;
    if (!repeat) return whole < 0.0f ? 0 : size - 1;
    if (std::isinf(whole)) return 0;
    double m = std::fmod(static_cast<double>(whole), static_cast<double>(size));
    if (m < 0) m += size;
    return static_cast<int>(m);
}

// trunc(f) as a texel index that never leaves 0..size-1.
inline int texelIndex(float f, int size, bool repeat) {
    if (f > -1.0f && f < static_cast<float>(size)) return static_cast<int>(f);
    return texelOutside(f, size, repeat);
}

// The level-0 texel for the scaled coordinates fs = s * (W - 1) and
// ft = t * (H - 1).
inline const float* texel(const Setup& st, float fs, float ft) {
    if (st.roundTexel) {
        fs = fs + 0.5f;
        ft = ft + 0.5f;
    }
    const int c = texelIndex(fs, st.texWidth, st.repeatS);
    const int r = texelIndex(ft, st.texHeight, st.repeatT);
    return st.texels + 4 * (static_cast<size_t>(r) * st.texWidth + c);
}

// Clamp of a perspective-correct coordinate: a NaN is not below 1, so it
// becomes 1.
inline float clampPerspective(float v) {
    v = v < 1.0f ? v : 1.0f;
    return v > 0.0f ? v : 0.0f;
}

// Each writes the pixels of one triangle, flags them in `written` and
// returns bounds that hold them (the two loops may return different bounds
// for the same pixels).
WrittenBounds scanReference(const Setup& st);
WrittenBounds scanSimd(const Setup& st);

// The whole of stage R under OpenGL's rules (RasterOpenGL.cpp): its own
// set-up and loop; the SIMD choice runs spans four pixels at a time, textured
// ones too, bit-identical to the plain loop.
void rasterizeOpenGL(const RasterInputs& in, const Vertex* windowTriangle, const Vertex* clipTriangle,
                     FrameBuffer& fb, int& numRasterized, RasterLoop loop);

}  // namespace raster
