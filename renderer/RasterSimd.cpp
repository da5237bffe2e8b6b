// The rasterizer's pixel loop, four pixels at a time in SSE2 lanes.
//
// Every lane computes exactly the operations of the reference loop in
// Rasterizer.cpp, in the same order, and SSE arithmetic is IEEE single
// precision like the scalar code, so the frame buffers come out
// bit-identical. Two things make it faster without changing a single pixel:
// - Each row is first narrowed to a span that certainly contains every pixel
//   that can pass the inside test (a bound computed in double with room for
//   the rounding of the float edge values); pixels outside it cannot pass.
// - Products that do not depend on x (b * y of the edges and planes, the
//   perspective span terms) are taken once per row; they are the very same
//   float products the reference loop takes per pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "RasterSetup.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {

#if defined(__SSE2__)

namespace {

// Bound on |float(E) - E| relative to |a x| + |b y| + |c| for the three
// rounded operations of an edge value, with room to spare.
constexpr double kEdgeRounding = 4.0 / 16777216.0;
// Beyond this, products could overflow and the bound above no longer holds.
constexpr float kNarrowLimit = 1e20f;
// Rows narrower than this are scanned whole: narrowing would cost more than
// the pixels it skips.
constexpr int kNarrowMinWidth = 16;

// Per-edge constants of the row narrowing.
struct EdgeBound {
    double a, inverseA, b, c, slack;
};

struct Narrowing {
    bool on = false;
    EdgeBound edges[3];
};

Narrowing narrowing(const Setup& st) {
    Narrowing n;
    if (st.colEnd - st.colBegin + 1 < kNarrowMinWidth) return n;
    const double xReach = std::max(std::fabs(double(st.colBegin)), std::fabs(double(st.colEnd)));
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(st.ea[k]) <= kNarrowLimit && std::fabs(st.eb[k]) <= kNarrowLimit &&
              std::fabs(st.ec[k]) <= kNarrowLimit))
            return n;
        EdgeBound& e = n.edges[k];
        e.a = st.ea[k];
        e.inverseA = e.a != 0 ? 1.0 / e.a : 0.0;
        e.b = st.eb[k];
        e.c = st.ec[k];
        e.slack = kEdgeRounding * (std::fabs(e.a) * xReach + std::fabs(e.c)) + 1e-30;
    }
    n.on = true;
    return n;
}

// Shrinks [begin, end] of one row to the columns whose edge values can
// reach -1 after rounding; false when no column can. The bound is a little
// loose on purpose (slack for the float rounding, two columns for the double
// arithmetic and truncation), never tight.
bool narrowRow(const Narrowing& n, int row, int& begin, int& end) {
    const double y = row;
    const double first = begin - 4.0, last = end + 4.0;
    double lo = begin, hi = end;
    for (const EdgeBound& e : n.edges) {
        const double by = e.b * y;
        const double need = double(kInsideTolerance) - e.slack - kEdgeRounding * std::fabs(by) - by - e.c;
        if (e.a == 0) {
            if (need > 0) return false;
            continue;
        }
        const double x = std::min(last, std::max(first, need * e.inverseA));  // a * x must reach need
        if (e.a > 0) {
            lo = std::max(lo, double(static_cast<int>(x) - 2));
        } else {
            hi = std::min(hi, double(static_cast<int>(x) + 2));
        }
    }
    if (!(lo <= hi)) return false;
    begin = static_cast<int>(lo);
    end = static_cast<int>(hi);
    return true;
}

struct RowPlane {
    __m128 a, by, c;
    __m128 at(__m128 x) const { return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, x), by), c); }
};

RowPlane rowPlane(float a, float b, float c, float y) {
    return RowPlane{_mm_set1_ps(a), _mm_set1_ps(b * y), _mm_set1_ps(c)};
}

__m128 select(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// Flags the pixels of the lanes set in `mask` (the first `lanes` of them
// inside the row) as written; flags4 holds the flags in each of four bytes.
void markWritten(unsigned char* written, __m128 mask, int lanes, std::uint32_t flags4) {
    const __m128i words = _mm_packs_epi32(_mm_castps_si128(mask), _mm_castps_si128(mask));
    const auto on = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packs_epi16(words, words))) & flags4;
    if (lanes == 4) {
        std::uint32_t four;
        std::memcpy(&four, written, sizeof four);
        four |= on;
        std::memcpy(written, &four, sizeof four);
        return;
    }
    for (int lane = 0; lane < lanes; ++lane) written[lane] |= static_cast<unsigned char>(on >> (8 * lane));
}

// Lane masks for a group of 1 to 4 pixels.
const __m128i kLaneMasks[5] = {_mm_setzero_si128(), _mm_set_epi32(0, 0, 0, -1), _mm_set_epi32(0, 0, -1, -1),
                               _mm_set_epi32(0, -1, -1, -1), _mm_set1_epi32(-1)};

// Texel of each lane in `bits`, written to its pixel. Indices in range and
// small enough for exact float arithmetic (the common case) are found in
// lanes; anything else takes the exact scalar path of the reference loop.
void writeTexels(const Setup& st, bool floatIndex, __m128 fs, __m128 ft, int bits, float* color) {
    const __m128i c = _mm_cvttps_epi32(fs);  // trunc; out of range or NaN gives INT_MIN
    const __m128i r = _mm_cvttps_epi32(ft);
    const __m128i inS = _mm_and_si128(_mm_cmpgt_epi32(c, _mm_set1_epi32(-1)),
                                      _mm_cmplt_epi32(c, _mm_set1_epi32(st.texWidth)));
    const __m128i inT = _mm_and_si128(_mm_cmpgt_epi32(r, _mm_set1_epi32(-1)),
                                      _mm_cmplt_epi32(r, _mm_set1_epi32(st.texHeight)));
    const int inRange = _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(inS, inT)));
    alignas(16) int index[4];
    if (floatIndex && (inRange & bits) == bits) {
        // r * W + c, exact in float below 2^24.
        const __m128 flat = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(r), _mm_set1_ps(float(st.texWidth))),
                                       _mm_cvtepi32_ps(c));
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_slli_epi32(_mm_cvttps_epi32(flat), 2));
        if (bits == 0xF) {
            _mm_storeu_ps(color, _mm_loadu_ps(st.texels + index[0]));
            _mm_storeu_ps(color + 4, _mm_loadu_ps(st.texels + index[1]));
            _mm_storeu_ps(color + 8, _mm_loadu_ps(st.texels + index[2]));
            _mm_storeu_ps(color + 12, _mm_loadu_ps(st.texels + index[3]));
            return;
        }
        for (int lane = 0; lane < 4; ++lane) {
            if (bits & (1 << lane)) _mm_storeu_ps(color + 4 * lane, _mm_loadu_ps(st.texels + index[lane]));
        }
        return;
    }
    alignas(16) int cols[4], rows[4];
    alignas(16) float fsLanes[4], ftLanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cols), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(rows), r);
    _mm_store_ps(fsLanes, fs);
    _mm_store_ps(ftLanes, ft);
    for (int lane = 0; lane < 4; ++lane) {
        if (!(bits & (1 << lane))) continue;
        int col = cols[lane], row = rows[lane];
        if (!(inRange & (1 << lane))) {
            col = texelIndex(fsLanes[lane], st.texWidth, st.repeatS);
            row = texelIndex(ftLanes[lane], st.texHeight, st.repeatT);
        }
        const float* tex = st.texels + 4 * (static_cast<size_t>(row) * st.texWidth + col);
        _mm_storeu_ps(color + 4 * lane, _mm_loadu_ps(tex));
    }
}

}  // namespace

WrittenBounds scanSimd(const Setup& st) {
    WrittenBounds bounds;
    const Narrowing narrow = narrowing(st);
    const __m128 tolerance = _mm_set1_ps(kInsideTolerance);
    const __m128 epsilon = _mm_set1_ps(kDepthEpsilon);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 four = _mm_set1_ps(4.0f);
    const __m128 laneOffsets = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    const __m128 wScale = _mm_set1_ps(static_cast<float>(st.texWidth - 1));
    const __m128 hScale = _mm_set1_ps(static_cast<float>(st.texHeight - 1));
    const bool floatIndex =
        st.textured && static_cast<double>(st.texWidth) * st.texHeight <= 16777216.0;
    // Locals, not reads through st: a store of written flags (unsigned char)
    // may alias anything, which would make the compiler reload every field
    // of st after each one.
    const bool depthTest = st.depthTest, textured = st.textured, perspective = st.perspective;
    const bool roundTexel = st.roundTexel;
    float* const colorBuffer = st.color;
    float* const depthBuffer = st.depth;
    unsigned char* const written = st.written;
    const std::uint32_t writtenFlags4 = st.writtenFlags * 0x01010101u;

    for (int row = st.rowBegin; row <= st.rowEnd; ++row) {
        int begin = st.colBegin, end = st.colEnd;
        if (narrow.on && !narrowRow(narrow, row, begin, end)) continue;
        begin = std::max(begin, st.colBegin);
        end = std::min(end, st.colEnd);
        if (begin > end) continue;

        const float y = static_cast<float>(row);
        const RowPlane e01 = rowPlane(st.ea[0], st.eb[0], st.ec[0], y);
        const RowPlane e12 = rowPlane(st.ea[1], st.eb[1], st.ec[1], y);
        const RowPlane e20 = rowPlane(st.ea[2], st.eb[2], st.ec[2], y);
        const RowPlane depthPlane = rowPlane(st.pa[PlaneZ], st.pb[PlaneZ], st.pc[PlaneZ], y);
        RowPlane colorPlanes[4], sPlane{}, tPlane{};
        __m128 spanX{}, spanDx{}, spanW{}, spanDw{}, spanS{}, spanDs{}, spanT{}, spanDt{};
        if (!st.textured) {
            for (int i = 0; i < 4; ++i) colorPlanes[i] = rowPlane(st.pa[i], st.pb[i], st.pc[i], y);
        } else if (st.perspective) {
            SpanEnd left, right;
            spanEnds(st, y, left, right);
            spanX = _mm_set1_ps(left.x);
            spanDx = _mm_set1_ps(right.x - left.x);
            spanW = _mm_set1_ps(right.w);
            spanDw = _mm_set1_ps(left.w - right.w);
            spanS = _mm_set1_ps(left.s * right.w);
            spanDs = _mm_set1_ps(right.s * left.w - left.s * right.w);
            spanT = _mm_set1_ps(left.t * right.w);
            spanDt = _mm_set1_ps(right.t * left.w - left.t * right.w);
        } else {
            sPlane = rowPlane(st.pa[PlaneS], st.pb[PlaneS], st.pc[PlaneS], y);
            tPlane = rowPlane(st.pa[PlaneT], st.pb[PlaneT], st.pc[PlaneT], y);
        }

        int rowBits = 0;  // lanes written anywhere on this row
        const size_t rowIndex = static_cast<size_t>(row) * st.fbWidth;
        // Integer columns as floats are exact, so stepping by 4 gives the
        // same x as converting each column.
        __m128 x = _mm_add_ps(_mm_set1_ps(static_cast<float>(begin)), laneOffsets);
        for (int col = begin; col <= end; col += 4, x = _mm_add_ps(x, four)) {
            const int lanes = std::min(4, end - col + 1);
            __m128 mask = _mm_and_ps(_mm_cmpge_ps(e01.at(x), tolerance), _mm_cmpge_ps(e12.at(x), tolerance));
            mask = _mm_and_ps(mask, _mm_cmpge_ps(e20.at(x), tolerance));
            mask = _mm_and_ps(mask, _mm_castsi128_ps(kLaneMasks[lanes]));
            int bits = _mm_movemask_ps(mask);
            if (bits == 0) continue;

            const size_t index = rowIndex + col;
            if (depthTest) {
                float* depth = depthBuffer + index;
                const __m128 z = depthPlane.at(x);
                alignas(16) float partial[4] = {0, 0, 0, 0};
                if (lanes == 4) {
                    mask = _mm_and_ps(mask, _mm_cmple_ps(_mm_add_ps(z, epsilon), _mm_loadu_ps(depth)));  // NaN fails
                    _mm_storeu_ps(depth, select(mask, z, _mm_loadu_ps(depth)));
                } else {
                    std::memcpy(partial, depth, sizeof(float) * lanes);
                    const __m128 stored = _mm_load_ps(partial);
                    mask = _mm_and_ps(mask, _mm_cmple_ps(_mm_add_ps(z, epsilon), stored));
                    _mm_store_ps(partial, select(mask, z, stored));
                    std::memcpy(depth, partial, sizeof(float) * lanes);
                }
                bits = _mm_movemask_ps(mask);
                if (bits == 0) continue;
            }

            markWritten(written + index, mask, lanes, writtenFlags4);
            rowBits |= bits;

            float* color = colorBuffer + 4 * index;
            if (!textured) {
                __m128 r = colorPlanes[0].at(x), g = colorPlanes[1].at(x);
                __m128 b = colorPlanes[2].at(x), a = colorPlanes[3].at(x);
                _MM_TRANSPOSE4_PS(r, g, b, a);  // now one pixel's RGBA per register
                if (bits == 0xF) {
                    _mm_storeu_ps(color, r);
                    _mm_storeu_ps(color + 4, g);
                    _mm_storeu_ps(color + 8, b);
                    _mm_storeu_ps(color + 12, a);
                } else {
                    if (bits & 1) _mm_storeu_ps(color, r);
                    if (bits & 2) _mm_storeu_ps(color + 4, g);
                    if (bits & 4) _mm_storeu_ps(color + 8, b);
                    if (bits & 8) _mm_storeu_ps(color + 12, a);
                }
                continue;
            }

            __m128 fs, ft;
            if (perspective) {
                const __m128 u = _mm_div_ps(_mm_sub_ps(x, spanX), spanDx);
                const __m128 den = _mm_add_ps(spanW, _mm_mul_ps(u, spanDw));
                __m128 s = _mm_div_ps(_mm_add_ps(spanS, _mm_mul_ps(u, spanDs)), den);
                __m128 t = _mm_div_ps(_mm_add_ps(spanT, _mm_mul_ps(u, spanDt)), den);
                s = select(_mm_cmplt_ps(s, one), s, one);  // NaN becomes 1
                t = select(_mm_cmplt_ps(t, one), t, one);
                s = _mm_and_ps(_mm_cmpgt_ps(s, zero), s);
                t = _mm_and_ps(_mm_cmpgt_ps(t, zero), t);
                fs = _mm_mul_ps(wScale, s);
                ft = _mm_mul_ps(hScale, t);
            } else {
                fs = _mm_mul_ps(sPlane.at(x), wScale);
                ft = _mm_mul_ps(tPlane.at(x), hScale);
            }
            if (roundTexel) {
                fs = _mm_add_ps(fs, half);
                ft = _mm_add_ps(ft, half);
            }
            writeTexels(st, floatIndex, fs, ft, bits, color);
        }
        // The narrowed span holds every written pixel of the row; finding
        // the first and last one exactly would cost more than it saves.
        if (rowBits) bounds.addRow(row, begin, end);
    }
    return bounds;
}

#else

// Without SSE2 the plain loop is the fast one too.
WrittenBounds scanSimd(const Setup& st) { return scanReference(st); }

#endif

}  // namespace raster
