#include "escape_rows.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace {

// Cells iterated together: `blocks` SSE2 registers of four lanes each, that
// many independent dependency chains in flight (three measured fastest of one
// to four; the unroll pragmas keep the small arrays in registers). Every lane does
// the scalar loop's IEEE single-precision operations in the same order, so the
// results are bit-identical (x86-64 has no excess precision and the build
// allows no fused multiply-add); sqrt is correctly rounded in both.
constexpr int blocks = 3;
constexpr int lanes = 4 * blocks;

// One group of `lanes` cells: z and c per lane. The loop is the scalar one with
// the escape test turned into a mask: a lane that has escaped keeps its count
// and its last rSqr while the others go on.
inline void escapeLanes(const float* zr0, const float* zi0, const float* cr0, const float* ci0, int* its, float* R) {
    __m128 zr[blocks], zi[blocks], zr2[blocks], zi2[blocks], cr[blocks], ci[blocks], rSqr[blocks];
    __m128i count[blocks], active[blocks];
    const __m128 limit = _mm_set1_ps(4.0f);
#pragma GCC unroll 8
    for (int b = 0; b < blocks; ++b) {
        zr[b] = _mm_loadu_ps(zr0 + 4 * b);
        zi[b] = _mm_loadu_ps(zi0 + 4 * b);
        zr2[b] = _mm_mul_ps(zr[b], zr[b]);
        zi2[b] = _mm_mul_ps(zi[b], zi[b]);
        cr[b] = _mm_loadu_ps(cr0 + 4 * b);
        ci[b] = _mm_loadu_ps(ci0 + 4 * b);
        rSqr[b] = _mm_setzero_ps();
        count[b] = _mm_setzero_si128();
        active[b] = _mm_set1_epi32(-1);
    }
    for (int n = 0; n < maxIterations; ++n) {
        __m128i any = _mm_setzero_si128();
#pragma GCC unroll 8
        for (int b = 0; b < blocks; ++b) {
            // The product, then the sum, as Complex computes them:
            //   re = (zr * zr - zi * zi) + cr, im = (zr * zi + zi * zr) + ci.
            // zr * zr and zi * zi are last step's re * re and im * im, and
            // zi * zr equals zr * zi exactly, so each is computed once.
            const __m128 t = _mm_mul_ps(zr[b], zi[b]);
            const __m128 re = _mm_add_ps(_mm_sub_ps(zr2[b], zi2[b]), cr[b]);
            const __m128 im = _mm_add_ps(_mm_add_ps(t, t), ci[b]);
            zr2[b] = _mm_mul_ps(re, re);
            zi2[b] = _mm_mul_ps(im, im);
            const __m128 r2 = _mm_add_ps(zr2[b], zi2[b]);
            const __m128 live = _mm_castsi128_ps(active[b]);
            rSqr[b] = _mm_or_ps(_mm_and_ps(live, r2), _mm_andnot_ps(live, rSqr[b]));
            active[b] = _mm_andnot_si128(_mm_castps_si128(_mm_cmpgt_ps(r2, limit)), active[b]);
            count[b] = _mm_sub_epi32(count[b], active[b]);  // active lanes are -1
            any = _mm_or_si128(any, active[b]);
            zr[b] = re;
            zi[b] = im;
        }
        if (_mm_movemask_epi8(any) == 0) break;
    }
#pragma GCC unroll 8
    for (int b = 0; b < blocks; ++b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(its + 4 * b), count[b]);
        _mm_storeu_ps(R + 4 * b, _mm_sqrt_ps(rSqr[b]));
    }
}

}  // namespace

void escapeRow(const FrameSetup& frame, int i, int* its, float* R) {
    const CellGrid& grid = frame.grid;
    const float y = grid.cellY(i);
    float ys[lanes], cre[lanes], cim[lanes], zeros[lanes];
    std::fill_n(ys, lanes, y);
    std::fill_n(cre, lanes, frame.juliaC.re);
    std::fill_n(cim, lanes, frame.juliaC.im);
    std::fill_n(zeros, lanes, 0.0f);
    for (int j0 = 0; j0 < grid.gridWidth; j0 += lanes) {
        const int n = std::min(lanes, grid.gridWidth - j0);
        float x[lanes];
        for (int k = 0; k < lanes; ++k)
            x[k] = grid.cellX(j0 + std::min(k, n - 1));  // a short tail repeats its last cell
        int blockIts[lanes];
        float blockR[lanes];
        if (frame.juliaMode)
            escapeLanes(x, ys, cre, cim, blockIts, blockR);
        else
            escapeLanes(zeros, zeros, x, ys, blockIts, blockR);
        std::copy(blockIts, blockIts + n, its + j0);
        std::copy(blockR, blockR + n, R + j0);
    }
}

void escapeRowScalar(const FrameSetup& frame, int i, int* its, float* R) {
    const CellGrid& grid = frame.grid;
    const float y = grid.cellY(i);
    for (int j = 0; j < grid.gridWidth; ++j) {
        const Complex p(grid.cellX(j), y);
        if (frame.juliaMode)
            julia(p, frame.juliaC, its[j], R[j]);
        else
            mandelbrot(p, its[j], R[j]);
    }
}
