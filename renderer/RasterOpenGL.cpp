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
// loop takes spans four pixels at a time, textured ones with a span function
// chosen per triangle from the environment and the filters; the plain loop
// (the Reference choice) takes pixels one by one. Both write the same bits.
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
#include <limits>

#include "RasterSetup.h"
#include "RowSharing.h"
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
// Filled by plane() alone; no initialisers, so that the set-up's array of
// them is not cleared for every triangle first.
struct Plane {
    float q0, a, b;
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

// x rounded to an integer, a half to even, as std::nearbyint in the default
// rounding mode, without its library call (taken six times a triangle):
// adding and taking away 2^52 leaves no fraction bits, and the addition
// rounds as the machine does. Integers (|x| >= 2^52), infinities and NaN
// come back as they are.
double roundHalfEven(double x) {
    if (!(std::fabs(x) < 0x1p52)) return x;
    const double big = std::copysign(0x1p52, x);
    return (x + big) - big;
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
// Stores the pixels of the lanes set in bits (one pixel's RGBA per register)
// and marks them written; four at once when all four are.
inline void storeLanes(const __m128 pixel[4], int bits, float* color, unsigned char* written, unsigned char flags) {
    if (bits == 0xF) {
#pragma GCC unroll 4
        for (int lane = 0; lane < 4; ++lane) _mm_storeu_ps(color + 4 * lane, pixel[lane]);
        std::uint32_t marks;
        std::memcpy(&marks, written, sizeof marks);
        marks |= flags * 0x01010101u;
        std::memcpy(written, &marks, sizeof marks);
        return;
    }
#pragma GCC unroll 4
    for (int lane = 0; lane < 4; ++lane) {
        if (!(bits & (1 << lane))) continue;
        _mm_storeu_ps(color + 4 * lane, pixel[lane]);
        written[lane] |= flags;
    }
}

// The depth test (GL_LESS, depth clamped to 0..1) on the first `lanes`
// pixels from depth: the passing ones are stored, and bits keeps only them.
inline int depthTestLanes(const UntexturedRow& r, __m128 dx, int lanes, int bits, float* depth) {
    __m128 z = _mm_add_ps(_mm_set1_ps(r.depthBase), _mm_mul_ps(_mm_set1_ps(r.depthA), dx));
    z = _mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(1.0f));  // as unitClamp: NaN to 0
    alignas(16) float stored[4] = {0, 0, 0, 0};
    if (lanes == 4) {
        _mm_store_ps(stored, _mm_loadu_ps(depth));
    } else {
        std::memcpy(stored, depth, sizeof(float) * lanes);
    }
    const __m128 old = _mm_load_ps(stored);
    const __m128 pass = _mm_cmplt_ps(z, old);
    bits &= _mm_movemask_ps(pass);
    if (bits == 0) return 0;
    const __m128 kept = _mm_or_ps(_mm_and_ps(pass, z), _mm_andnot_ps(pass, old));
    if (lanes == 4) {
        _mm_storeu_ps(depth, kept);
    } else {
        _mm_store_ps(stored, kept);
        std::memcpy(depth, stored, sizeof(float) * lanes);
    }
    return bits;
}

// Four pixels of a row from col on, as far as the depth test lets them
// through: their offsets from the first corner's x, the lanes left, 1/q
// (1 without perspective) and the fragment colour, clamped to 0..1, one
// register per channel.
struct FragmentLanes {
    __m128 dx, inverseQ;
    __m128 color[4];
    int bits;
};

// Forced inline: a call here, once per four pixels, costs the spans what
// the lanes save.
__attribute__((always_inline)) inline bool fragmentLanes(const UntexturedRow& r, std::int64_t col, std::int64_t last,
                                                         float* depthRow, FragmentLanes& out) {
    const __m128 laneOffsets = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const int lanes = static_cast<int>(std::min<std::int64_t>(4, last - col + 1));
    const __m128 x = _mm_add_ps(_mm_set1_ps(static_cast<float>(col)), laneOffsets);  // exact
    out.dx = _mm_sub_ps(_mm_add_ps(x, _mm_set1_ps(0.5f)), _mm_set1_ps(r.fx0));
    out.bits = (1 << lanes) - 1;
    if (r.depthTest) {
        out.bits = depthTestLanes(r, out.dx, lanes, out.bits, depthRow + col);
        if (out.bits == 0) return false;
    }
    out.inverseQ = one;
    if (r.perspective) {
        out.inverseQ =
            _mm_div_ps(one, _mm_add_ps(_mm_set1_ps(r.base[4]), _mm_mul_ps(_mm_set1_ps(r.a[4]), out.dx)));
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        out.color[k] = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(r.base[k]), _mm_mul_ps(_mm_set1_ps(r.a[k]), out.dx)),
                                  out.inverseQ);
        out.color[k] = _mm_min_ps(_mm_max_ps(out.color[k], zero), one);
    }
    return true;
}

bool untexturedSpanSimd(const UntexturedRow& r, std::int64_t first, std::int64_t last, float* colorRow, float* depthRow,
                        unsigned char* writtenRow) {
    const unsigned char flags = r.flags;  // a local: stores of written flags would make the compiler reload it
    bool any = false;
    for (std::int64_t col = first; col <= last; col += 4) {
        FragmentLanes lanes;
        if (!fragmentLanes(r, col, last, depthRow, lanes)) continue;
        __m128* c = lanes.color;
        _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);  // now one pixel's RGBA per register
        storeLanes(c, lanes.bits, colorRow + 4 * col, writtenRow + col, flags);
        any = true;
    }
    return any;
}

// What a textured span reads of its triangle, fixed at set-up.
struct TexturedTriangle {
    const texsample::Sampler* sampler;
    const float* level0;    // the texels of level 0
    std::size_t stride;     // texels in a row of level 0
    float width, height;    // level 0's size
    const float* envColor;  // the environment's colour
    Plane s, t, oneOverW;   // their y slopes feed the level of detail
};

// The texture environment on four pixels, one register per channel: the same
// operations as texsample::applyEnvironment for Env, in the same order. f is
// the fragment's colour, already clamped to 0..1.
//
// Here and in the textured span the short loops over channels and lanes are
// unrolled by pragma: GCC at -O2 leaves them rolled, with the registers kept
// in memory, which cost a third of the span's time.
template <int Env>
inline void environmentLanes(const __m128 f[4], const __m128 tx[4], const __m128 env[4], __m128 out[4]) {
    const __m128 one = _mm_set1_ps(1.0f);
    if constexpr (Env == envMode::modulate) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) out[k] = _mm_mul_ps(f[k], tx[k]);
    } else if constexpr (Env == envMode::decal) {
        const __m128 oneMinusA = _mm_sub_ps(one, tx[3]);
#pragma GCC unroll 4
        for (int k = 0; k < 3; ++k) out[k] = _mm_add_ps(_mm_mul_ps(f[k], oneMinusA), _mm_mul_ps(tx[k], tx[3]));
        out[3] = f[3];
    } else if constexpr (Env == envMode::blend) {
#pragma GCC unroll 4
        for (int k = 0; k < 3; ++k)
            out[k] = _mm_add_ps(_mm_mul_ps(f[k], _mm_sub_ps(one, tx[k])), _mm_mul_ps(env[k], tx[k]));
        out[3] = _mm_mul_ps(f[3], tx[3]);
    } else if constexpr (Env == envMode::add) {
#pragma GCC unroll 4
        for (int k = 0; k < 3; ++k) out[k] = _mm_min_ps(one, _mm_add_ps(f[k], tx[k]));  // std::min(x, 1): NaN stays
        out[3] = _mm_mul_ps(f[3], tx[3]);
    } else {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) out[k] = tx[k];
    }
}

// GL's level of detail on four pixels: texsample::levelOfDetail lane by lane,
// with the same single-precision operations.
inline __m128 levelOfDetailLanes(__m128 dudx, __m128 dvdx, __m128 dudy, __m128 dvdy) {
    const __m128 x = _mm_add_ps(_mm_mul_ps(dudx, dudx), _mm_mul_ps(dvdx, dvdx));
    const __m128 y = _mm_add_ps(_mm_mul_ps(dudy, dudy), _mm_mul_ps(dvdy, dvdy));
    const __m128 nan = _mm_cmpunord_ps(x, y);
    const __m128 rho2 = _mm_max_ps(x, y);  // x > y ? x : y
    const __m128 infinite = _mm_cmpeq_ps(rho2, _mm_set1_ps(std::numeric_limits<float>::infinity()));
    // Zero, and subnormal values (far below any level), magnify; so does a
    // negative one, which squares cannot give.
    const __m128 tiny = _mm_cmplt_ps(rho2, _mm_set1_ps(std::numeric_limits<float>::min()));
    const __m128i bits = _mm_castps_si128(rho2);
    const __m128 exponent = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
    const __m128 fraction =
        _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(bits, _mm_set1_epi32(0x7FFFFF))), _mm_set1_ps(1.0f / 8388608.0f));
    __m128 lambda = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(exponent, fraction));
    const __m128 low = _mm_set1_ps(-1000.0f), high = _mm_set1_ps(1000.0f);
    lambda = _mm_or_ps(_mm_and_ps(tiny, low), _mm_andnot_ps(tiny, lambda));
    lambda = _mm_or_ps(_mm_and_ps(infinite, high), _mm_andnot_ps(infinite, lambda));
    return _mm_or_ps(_mm_and_ps(nan, low), _mm_andnot_ps(nan, lambda));
}

// One row's span of a textured triangle, four pixels at a time: depth, 1 / w,
// colour, texture coordinates, level of detail and environment in lanes, as
// the plain loop computes them; the texels of a GL_NEAREST texture inside
// level 0 read in place, every other texel filtered by texsample::sample
// lane by lane. Chosen per triangle: Env is the environment's mode,
// NearestOnly the sampler's.
template <int Env, bool NearestOnly>
bool texturedSpanSimd(const UntexturedRow& r, const float st[2][2], const TexturedTriangle& tri, std::int64_t first,
                      std::int64_t last, float* colorRow, float* depthRow, unsigned char* writtenRow) {
    static const float kNoTexel[4] = {0, 0, 0, 0};  // for lanes left out
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 width = _mm_set1_ps(tri.width), height = _mm_set1_ps(tri.height);
    __m128 env[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) env[k] = _mm_set1_ps(Env == envMode::blend ? tri.envColor[k] : 0.0f);
    const texsample::Sampler& sampler = *tri.sampler;
    const unsigned char flags = r.flags;  // a local: stores of written flags would make the compiler reload it
    bool any = false;
    for (std::int64_t col = first; col <= last; col += 4) {
        FragmentLanes lanes;
        if (!fragmentLanes(r, col, last, depthRow, lanes)) continue;
        const __m128 dx = lanes.dx, inverseQ = lanes.inverseQ;
        const int bits = lanes.bits;
        const __m128* f = lanes.color;  // the environment takes it clamped
        const __m128 s = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(st[0][0]), _mm_mul_ps(_mm_set1_ps(st[0][1]), dx)), inverseQ);
        const __m128 t = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(st[1][0]), _mm_mul_ps(_mm_set1_ps(st[1][1]), dx)), inverseQ);
        alignas(16) float sLane[4], tLane[4], lambda[4] = {0, 0, 0, 0};
        _mm_store_ps(sLane, s);
        _mm_store_ps(tLane, t);
        alignas(16) float filtered[4][4];
        const float* texel[4];
        if constexpr (NearestOnly) {
            const __m128 u = _mm_mul_ps(s, width), v = _mm_mul_ps(t, height);
            const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmplt_ps(u, width)),
                                             _mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmplt_ps(v, height)));
            const int insideBits = _mm_movemask_ps(inside);
            alignas(16) std::int32_t iu[4], iv[4];  // truncation is the floor inside the level
            _mm_store_si128(reinterpret_cast<__m128i*>(iu), _mm_cvttps_epi32(u));
            _mm_store_si128(reinterpret_cast<__m128i*>(iv), _mm_cvttps_epi32(v));
#pragma GCC unroll 4
            for (int lane = 0; lane < 4; ++lane) {
                if (!(bits & (1 << lane))) {
                    texel[lane] = kNoTexel;
                } else if (insideBits & (1 << lane)) {
                    texel[lane] = tri.level0 + 4 * (static_cast<std::size_t>(iv[lane]) * tri.stride +
                                                    static_cast<std::size_t>(iu[lane]));
                } else {
                    texsample::sample(sampler, sLane[lane], tLane[lane], 0.0f, filtered[lane]);
                    texel[lane] = filtered[lane];
                }
            }
        } else {
            if (sampler.lodMatters) {
                // d(P / Q) = (dP - (P / Q) dQ) / Q, in level-0 texels.
                const __m128 aW = _mm_set1_ps(tri.oneOverW.a), bW = _mm_set1_ps(tri.oneOverW.b);
                const __m128 dsdx = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(tri.s.a), _mm_mul_ps(s, aW)), inverseQ);
                const __m128 dsdy = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(tri.s.b), _mm_mul_ps(s, bW)), inverseQ);
                const __m128 dtdx = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(tri.t.a), _mm_mul_ps(t, aW)), inverseQ);
                const __m128 dtdy = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(tri.t.b), _mm_mul_ps(t, bW)), inverseQ);
                _mm_store_ps(lambda, levelOfDetailLanes(_mm_mul_ps(dsdx, width), _mm_mul_ps(dtdx, height),
                                                        _mm_mul_ps(dsdy, width), _mm_mul_ps(dtdy, height)));
            }
#pragma GCC unroll 4
            for (int lane = 0; lane < 4; ++lane) {
                if (!(bits & (1 << lane))) {
                    texel[lane] = kNoTexel;
                    continue;
                }
                texsample::sample(sampler, sLane[lane], tLane[lane], lambda[lane], filtered[lane]);
                texel[lane] = filtered[lane];
            }
        }
        __m128 c[4];
        if constexpr (Env == envMode::modulate || Env == envMode::replace) {
            // These treat every channel alike, so they work on one pixel's
            // RGBA per register as the texels are read: the fragment's
            // colour is turned once, and the texels not at all.
            __m128 fragment[4] = {f[0], f[1], f[2], f[3]};
            if constexpr (Env == envMode::modulate) _MM_TRANSPOSE4_PS(fragment[0], fragment[1], fragment[2], fragment[3]);
#pragma GCC unroll 4
            for (int lane = 0; lane < 4; ++lane) {
                const __m128 tx = _mm_loadu_ps(texel[lane]);
                c[lane] = Env == envMode::modulate ? _mm_mul_ps(fragment[lane], tx) : tx;
                c[lane] = _mm_min_ps(_mm_max_ps(c[lane], zero), one);  // as GL clamps
            }
        } else {
            __m128 tx[4] = {_mm_loadu_ps(texel[0]), _mm_loadu_ps(texel[1]), _mm_loadu_ps(texel[2]),
                            _mm_loadu_ps(texel[3])};
            _MM_TRANSPOSE4_PS(tx[0], tx[1], tx[2], tx[3]);  // now one channel per register
            environmentLanes<Env>(f, tx, env, c);
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) c[k] = _mm_min_ps(_mm_max_ps(c[k], zero), one);  // as GL clamps
            _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);                                   // one pixel's RGBA per register
        }
        storeLanes(c, bits, colorRow + 4 * col, writtenRow + col, flags);
        any = true;
    }
    return any;
}

using TexturedSpan = bool (*)(const UntexturedRow&, const float[2][2], const TexturedTriangle&, std::int64_t,
                              std::int64_t, float*, float*, unsigned char*);

template <bool NearestOnly>
TexturedSpan texturedSpanFor(int env) {
    switch (env) {
        case envMode::modulate:
            return texturedSpanSimd<envMode::modulate, NearestOnly>;
        case envMode::decal:
            return texturedSpanSimd<envMode::decal, NearestOnly>;
        case envMode::blend:
            return texturedSpanSimd<envMode::blend, NearestOnly>;
        case envMode::add:
            return texturedSpanSimd<envMode::add, NearestOnly>;
        default:  // GL_REPLACE, and an unknown mode, which replaces
            return texturedSpanSimd<envMode::replace, NearestOnly>;
    }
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
        const double x = roundHalfEven(static_cast<double>(windowTriangle[i].position[0]) * scale);
        const double y = roundHalfEven(static_cast<double>(windowTriangle[i].position[1]) * scale);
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
    // floor(v / step) by an arithmetic shift: step is 2^(bits + 1).
    const int pixelShift = bits + 1;
    std::int64_t colBegin = std::max<std::int64_t>(0, (xMin - half) >> pixelShift);
    std::int64_t colEnd = std::min<std::int64_t>(fb.width - 1, (xMax - half) >> pixelShift);
    std::int64_t rowBegin = std::max<std::int64_t>(0, (yMin - half) >> pixelShift);
    std::int64_t rowEnd = std::min<std::int64_t>(fb.height - 1, (yMax - half) >> pixelShift);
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

#if defined(__SSE2__)
    // The SIMD choice's span function for this triangle's texture state,
    // chosen once here rather than per pixel.
    TexturedSpan texturedSpan = nullptr;
    TexturedTriangle texturedTriangle;  // filled and read only when textured
    if (textured) {
        texturedSpan = sampler.nearestOnly ? texturedSpanFor<true>(envModeInUse) : texturedSpanFor<false>(envModeInUse);
        texturedTriangle = {&sampler,
                            in.texture->levels[0],
                            static_cast<std::size_t>(in.texture->width),
                            texWidth,
                            texHeight,
                            envColor,
                            planes[S],
                            planes[T],
                            planes[OneOverW]};
    }
#endif

    // Rows [firstRow, lastRow]; the edge values start at the first's.
    auto scanRows = [&](std::int64_t firstRow, std::int64_t lastRow) {
        std::int64_t edgeValue[3];
        for (int k = 0; k < 3; ++k) edgeValue[k] = edgeRow[k] + (firstRow - rowBegin) * edgeY[k];
        WrittenBounds bounds;
        for (std::int64_t row = firstRow; row <= lastRow; ++row) {
            // The row's covered columns, exactly, from the three edge values at
            // its first column: edge value e + j * step > 0 solved for j.
            std::int64_t lo = 0, hi = columns - 1;
            for (int k = 0; k < 3; ++k) {
                const std::int64_t e = edgeValue[k], d = edgeX[k];
                if (d > 0) {
                    if (e <= 0) lo = std::max(lo, (-e) / d + 1);
                } else if (d < 0) {
                    hi = e > 0 ? std::min(hi, (e - 1) / (-d)) : -1;
                } else if (e <= 0) {
                    hi = -1;
                }
                edgeValue[k] += edgeY[k];
            }
            if (lo > hi) continue;

            const float dy = (static_cast<float>(row) + 0.5f) - fy0;
            float rowBase[AttributeCount];
            for (int c = 0; c < AttributeCount; ++c) rowBase[c] = planes[c].q0 + planes[c].b * dy;
            const float depthBase = depthPlane.q0 + depthPlane.b * dy;
            const std::int64_t first = colBegin + lo, last = colBegin + hi;
            bool rowWritten = false;
#if defined(__SSE2__)
            if (loop == RasterLoop::Simd) {
                UntexturedRow r{fx0, depthBase, depthPlane.a, {}, {}, depthTest, perspective, flags};
                for (int c = 0; c < 4; ++c) r.base[c] = rowBase[c], r.a[c] = planes[c].a;
                r.base[4] = rowBase[OneOverW], r.a[4] = planes[OneOverW].a;
                const std::size_t rowStart = static_cast<std::size_t>(row) * stride;
                float* const colorRow = colorBuffer + 4 * rowStart;
                bool wrote = false;
                if (textured) {
                    const float st[2][2] = {{rowBase[S], planes[S].a}, {rowBase[T], planes[T].a}};
                    wrote = texturedSpan(r, st, texturedTriangle, first, last, colorRow, depthBuffer + rowStart,
                                         written + rowStart);
                } else {
                    wrote = untexturedSpanSimd(r, first, last, colorRow, depthBuffer + rowStart, written + rowStart);
                }
                if (wrote) bounds.addRow(static_cast<int>(row), static_cast<int>(first), static_cast<int>(last));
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
                        lambda = texsample::levelOfDetail(dsdx * texWidth, dtdx * texHeight, dsdy * texWidth,
                                                          dtdy * texHeight);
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
        return bounds;
    };

    // area is twice the triangle's, in grid units of half a sub-pixel.
    const double trianglePixels = std::fabs(static_cast<double>(area)) / 2 / (static_cast<double>(step) * step);
    const WrittenBounds bounds =
        in.rowSharing != nullptr && trianglePixels >= RowSharing::kLeastPixels
            ? in.rowSharing->scanRows(static_cast<int>(rowBegin), static_cast<int>(rowEnd), scanRows)
            : scanRows(rowBegin, rowEnd);
    if (bounds.x1 >= 0) fb.addPending(bounds.x0, bounds.y0, bounds.x1, bounds.y1);
}

}  // namespace raster
