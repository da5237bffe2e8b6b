#include "Transforms.h"

#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

void toEyeSpace(const Matrix4& modelview, VertexList& vertices) {
    const float* m = modelview.m;
#if defined(__SSE2__)
    // The normal's three components in three lanes, each lane the products
    // and sums of the scalar lines below in their order; the length summed
    // lane 0, 1, 2 as they are, one division for the three. Same bits.
    const __m128 column0 = _mm_loadu_ps(m), column1 = _mm_loadu_ps(m + 4), column2 = _mm_loadu_ps(m + 8);
    for (Vertex& v : vertices) {
        modelview.transform(v.position, v.position);
        __m128 e = _mm_add_ps(_mm_add_ps(_mm_mul_ps(column0, _mm_set1_ps(v.normal[0])),
                                         _mm_mul_ps(column1, _mm_set1_ps(v.normal[1]))),
                              _mm_mul_ps(column2, _mm_set1_ps(v.normal[2])));
        const __m128 squares = _mm_mul_ps(e, e);
        const __m128 sum = _mm_add_ss(_mm_add_ss(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(1, 1, 1, 1))),
                                      _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(2, 2, 2, 2)));
        const __m128 length = _mm_sqrt_ss(sum);
        // False for zero and for NaN: leave such normals alone.
        if (_mm_cvtss_f32(length) > 0) e = _mm_div_ps(e, _mm_shuffle_ps(length, length, 0));
        _mm_storel_pi(reinterpret_cast<__m64*>(v.normal), e);
        _mm_store_ss(&v.normal[2], _mm_shuffle_ps(e, e, _MM_SHUFFLE(2, 2, 2, 2)));
    }
#else
    for (Vertex& v : vertices) {
        modelview.transform(v.position, v.position);
        const float nx = v.normal[0], ny = v.normal[1], nz = v.normal[2];
        float ex = m[0] * nx + m[4] * ny + m[8] * nz;
        float ey = m[1] * nx + m[5] * ny + m[9] * nz;
        float ez = m[2] * nx + m[6] * ny + m[10] * nz;
        const float length = std::sqrt(ex * ex + ey * ey + ez * ez);
        if (length > 0) {  // false for zero and for NaN: leave such normals alone
            ex /= length;
            ey /= length;
            ez /= length;
        }
        v.normal[0] = ex;
        v.normal[1] = ey;
        v.normal[2] = ez;
    }
#endif
}

void toClipSpace(const Matrix4& projection, VertexList& vertices) {
    for (Vertex& v : vertices) projection.transform(v.position, v.position);
}

void toWindowSpace(const int viewport[4], VertexList& vertices) {
    const float hw = static_cast<float>(viewport[2]) * 0.5f;
    const float hh = static_cast<float>(viewport[3]) * 0.5f;
    const float offsetX = hw + static_cast<float>(viewport[0]);
    const float offsetY = hh + static_cast<float>(viewport[1]);
#if defined(__SSE2__)
    // The four components in the lanes of one register: each lane divides,
    // multiplies and adds exactly as the scalar lines below do (IEEE single
    // precision, no fused multiply-add), so the bits are the same, with one
    // division instruction a vertex instead of four. Adding 0 to w keeps the
    // scalar form's sign of zero.
    const __m128 scale = _mm_setr_ps(hw, hh, 0.5f, 1.0f);
    const __m128 offset = _mm_setr_ps(offsetX, offsetY, 0.5f, 0.0f);
    for (Vertex& v : vertices) {
        const float w = v.position[3];
        // NaN compares unequal and is divided like any other w.
        const __m128 s = w != 0 ? _mm_div_ps(scale, _mm_set1_ps(w)) : scale;
        _mm_storeu_ps(v.position, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(v.position), s), offset));
    }
#else
    for (Vertex& v : vertices) {
        float sx = hw, sy = hh, sz = 0.5f, sw = 1.0f;
        const float w = v.position[3];
        if (w != 0) {  // NaN compares unequal and is divided like any other w
            sx /= w;
            sy /= w;
            sz /= w;
            sw /= w;
        }
        v.position[0] = v.position[0] * sx + offsetX;
        v.position[1] = v.position[1] * sy + offsetY;
        v.position[2] = v.position[2] * sz + 0.5f;
        v.position[3] = v.position[3] * sw + 0.0f;
    }
#endif
}
