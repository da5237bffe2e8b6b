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

bool narrowable(const Setup& st) {
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(st.ea[k]) <= kNarrowLimit && std::fabs(st.eb[k]) <= kNarrowLimit &&
              std::fabs(st.ec[k]) <= kNarrowLimit))
            return false;
    }
    return true;
}

// Shrinks [begin, end] of one row to the columns whose edge values can reach
// -1 after rounding. False when no column can.
bool narrowRow(const Setup& st, int row, int& begin, int& end) {
    const double y = row;
    double lo = begin, hi = end;
    const double xReach = std::max(std::fabs(lo), std::fabs(hi));
    for (int k = 0; k < 3; ++k) {
        const double a = st.ea[k], by = static_cast<double>(st.eb[k]) * y, c = st.ec[k];
        const double slack = kEdgeRounding * (std::fabs(a) * xReach + std::fabs(by) + std::fabs(c)) + 1e-30;
        const double need = static_cast<double>(kInsideTolerance) - slack - by - c;  // a * x must reach this
        if (a > 0) {
            lo = std::max(lo, std::floor(need / a) - 1.0);
        } else if (a < 0) {
            hi = std::min(hi, std::ceil(need / a) + 1.0);
        } else if (need > 0) {
            return false;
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

void storePixel(float* dst, __m128 rgba) { _mm_storeu_ps(dst, rgba); }

}  // namespace

void scanSimd(const Setup& st) {
    const bool narrow = narrowable(st);
    const __m128 tolerance = _mm_set1_ps(kInsideTolerance);
    const __m128 epsilon = _mm_set1_ps(kDepthEpsilon);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 laneOffsets = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    const __m128 wScale = _mm_set1_ps(static_cast<float>(st.texWidth - 1));
    const __m128 hScale = _mm_set1_ps(static_cast<float>(st.texHeight - 1));
    static const int kLaneBits[5] = {0x0, 0x1, 0x3, 0x7, 0xF};

    for (int row = st.rowBegin; row <= st.rowEnd; ++row) {
        int begin = st.colBegin, end = st.colEnd;
        if (narrow && !narrowRow(st, row, begin, end)) continue;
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

        const size_t rowIndex = static_cast<size_t>(row) * st.fbWidth;
        for (int col = begin; col <= end; col += 4) {
            const int lanes = std::min(4, end - col + 1);
            const __m128 x = _mm_add_ps(_mm_set1_ps(static_cast<float>(col)), laneOffsets);
            __m128 inside = _mm_and_ps(_mm_cmpge_ps(e01.at(x), tolerance), _mm_cmpge_ps(e12.at(x), tolerance));
            inside = _mm_and_ps(inside, _mm_cmpge_ps(e20.at(x), tolerance));
            int bits = _mm_movemask_ps(inside) & kLaneBits[lanes];
            if (bits == 0) continue;

            const size_t index = rowIndex + col;
            if (st.depthTest) {
                float* depth = st.depth + index;
                const __m128 z = depthPlane.at(x);
                __m128 stored;
                if (lanes == 4) {
                    stored = _mm_loadu_ps(depth);
                } else {
                    alignas(16) float partial[4] = {0, 0, 0, 0};
                    std::memcpy(partial, depth, sizeof(float) * lanes);
                    stored = _mm_load_ps(partial);
                }
                const __m128 pass = _mm_cmple_ps(_mm_add_ps(z, epsilon), stored);  // NaN fails
                bits &= _mm_movemask_ps(pass);
                if (bits == 0) continue;
                const __m128 written = _mm_castsi128_ps(_mm_set_epi32(bits & 8 ? -1 : 0, bits & 4 ? -1 : 0,
                                                                      bits & 2 ? -1 : 0, bits & 1 ? -1 : 0));
                const __m128 updated = select(written, z, stored);
                if (lanes == 4) {
                    _mm_storeu_ps(depth, updated);
                } else {
                    alignas(16) float partial[4];
                    _mm_store_ps(partial, updated);
                    std::memcpy(depth, partial, sizeof(float) * lanes);
                }
            }

            float* color = st.color + 4 * index;
            if (!st.textured) {
                __m128 r = colorPlanes[0].at(x), g = colorPlanes[1].at(x);
                __m128 b = colorPlanes[2].at(x), a = colorPlanes[3].at(x);
                _MM_TRANSPOSE4_PS(r, g, b, a);  // now one pixel's RGBA per register
                if (bits & 1) storePixel(color, r);
                if (bits & 2) storePixel(color + 4, g);
                if (bits & 4) storePixel(color + 8, b);
                if (bits & 8) storePixel(color + 12, a);
                continue;
            }

            __m128 fs, ft;
            if (st.perspective) {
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
            if (st.roundTexel) {
                fs = _mm_add_ps(fs, half);
                ft = _mm_add_ps(ft, half);
            }
            // trunc in lanes; a value out of int range or NaN gives INT_MIN,
            // which fails the range check and takes the exact scalar path.
            alignas(16) int cols[4], rows[4];
            alignas(16) float fsLanes[4], ftLanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(cols), _mm_cvttps_epi32(fs));
            _mm_store_si128(reinterpret_cast<__m128i*>(rows), _mm_cvttps_epi32(ft));
            _mm_store_ps(fsLanes, fs);
            _mm_store_ps(ftLanes, ft);
            for (int lane = 0; lane < 4; ++lane) {
                if (!(bits & (1 << lane))) continue;
                int c = cols[lane], r = rows[lane];
                if (static_cast<unsigned>(c) >= static_cast<unsigned>(st.texWidth))
                    c = texelOutside(fsLanes[lane], st.texWidth, st.repeatS);
                if (static_cast<unsigned>(r) >= static_cast<unsigned>(st.texHeight))
                    r = texelOutside(ftLanes[lane], st.texHeight, st.repeatT);
                const float* tex = st.texels + 4 * (static_cast<size_t>(r) * st.texWidth + c);
                storePixel(color + 4 * lane, _mm_loadu_ps(tex));
            }
        }
    }
}

#else

// Without SSE2 the plain loop is the fast one too.
void scanSimd(const Setup& st) { scanReference(st); }

#endif

}  // namespace raster
