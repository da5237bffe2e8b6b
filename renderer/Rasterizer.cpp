// Stage R: an edge-function rasterizer over the triangle's bounding box.
// Pixels are sampled at their integer coordinates (no half-pixel shift).
// Colour and depth come from planes linear in window space; texture
// coordinates either from the same kind of plane (affine) or blended
// perspective-correctly between the row's two span ends. A texture takes one
// level-0 texel, unfiltered, which replaces the colour.
//
// These are the designed rules; under OpenGL's own rules (RasterInputs::rules)
// the whole stage is RasterOpenGL.cpp instead.
//
// Choices beyond the plain algorithm, made to match what OpenGL shows:
// - With culling off a clockwise triangle is filled like its
//   counter-clockwise twin (both faces are drawn).
// - A zero-area or non-finite triangle is counted but writes nothing.
// - Affine texture coordinates outside 0..1 wrap under GL_REPEAT and clamp
//   to the edge otherwise; no lookup leaves level 0.
#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "RasterSetup.h"
#include "RowSharing.h"

namespace raster {
namespace {

// A window x or y whose fraction is exactly one half is moved up by 0.2,
// away from the pixel-centre ties of the edge values. Depth is not a pixel
// position and is left as computed: moving 0.5 to 0.7 would reorder surfaces.
float adjustHalf(float v) {
    const float f = v - std::trunc(v);
    return f == 0.5f ? v + 0.2f : v;
}

// Weights that turn the three vertex values of an attribute into its plane:
// A = sum q_i * ka_i, and so on, each weight already divided by the doubled
// area. Worked in double and rounded to float once per coefficient.
struct PlaneBasis {
    double ka[3], kb[3], kc[3];
};

PlaneBasis planeBasis(const Setup& st, double area) {
    const double x0 = st.x[0], x1 = st.x[1], x2 = st.x[2];
    const double y0 = st.y[0], y1 = st.y[1], y2 = st.y[2];
    const double inverse = 1.0 / area;
    return PlaneBasis{{(y1 - y2) * inverse, (y2 - y0) * inverse, (y0 - y1) * inverse},
                      {(x2 - x1) * inverse, (x0 - x2) * inverse, (x1 - x0) * inverse},
                      {(x1 * y2 - x2 * y1) * inverse, (x2 * y0 - x0 * y2) * inverse, (x0 * y1 - x1 * y0) * inverse}};
}

void setPlane(Setup& st, int plane, const PlaneBasis& k, float q0, float q1, float q2) {
    st.pa[plane] = static_cast<float>(q0 * k.ka[0] + q1 * k.ka[1] + q2 * k.ka[2]);
    st.pb[plane] = static_cast<float>(q0 * k.kb[0] + q1 * k.kb[1] + q2 * k.kb[2]);
    st.pc[plane] = static_cast<float>(q0 * k.kc[0] + q1 * k.kc[1] + q2 * k.kc[2]);
}

// Edge a->b: zero on the edge, the doubled area at the opposite vertex.
void setEdge(Setup& st, int edge, int a, int b, float sign) {
    st.ea[edge] = sign * (st.y[a] - st.y[b]);
    st.eb[edge] = sign * (st.x[b] - st.x[a]);
    const double c = static_cast<double>(st.x[a]) * st.y[b] - static_cast<double>(st.x[b]) * st.y[a];
    st.ec[edge] = sign * static_cast<float>(c);
}

// Clamps [trunc(lo), floor(hi)] to [0, limit - 1]; false when nothing is left.
bool clampRange(float lo, float hi, int limit, int& begin, int& end) {
    const double first = std::max(0.0, static_cast<double>(std::trunc(lo)));
    const double last = std::min(static_cast<double>(limit - 1), std::floor(static_cast<double>(hi)));
    if (!(first <= last)) return false;  // also catches NaN
    begin = static_cast<int>(first);
    end = static_cast<int>(last);
    return true;
}

// Boxes of at most this many pixels take the pixel-by-pixel loop.
constexpr int kSmallBox = 16;

}  // namespace

WrittenBounds scanReference(const Setup& st) {
    const float wScale = static_cast<float>(st.texWidth - 1);
    const float hScale = static_cast<float>(st.texHeight - 1);
    // Locals, not reads through st: a store of written flags (unsigned char)
    // may alias anything, which would make the compiler reload every field
    // of st after each one.
    const bool textured = st.textured, perspective = st.perspective, depthTest = st.depthTest;
    float* const colorBuffer = st.color;
    float* const depthBuffer = st.depth;
    unsigned char* const written = st.written;
    const unsigned char writtenFlags = st.writtenFlags;
#if defined(__SSE2__)
    // The three edges in lanes 0 to 2, and the four colour planes in the
    // lanes of another: each lane does the scalar form's operations in its
    // order, ((a * x) + (b * y)) + c, so the values are the same bits. The
    // fourth edge lane is a constant 0, always inside.
    const __m128 edgeA = _mm_setr_ps(st.ea[0], st.ea[1], st.ea[2], 0.0f);
    const __m128 edgeB = _mm_setr_ps(st.eb[0], st.eb[1], st.eb[2], 0.0f);
    const __m128 edgeC = _mm_setr_ps(st.ec[0], st.ec[1], st.ec[2], 0.0f);
    const __m128 tolerance = _mm_set1_ps(kInsideTolerance);
    // A textured triangle's colour planes are not set up, and not read.
    const __m128 colorA = textured ? _mm_setzero_ps() : _mm_loadu_ps(&st.pa[PlaneR]);
    const __m128 colorB = textured ? _mm_setzero_ps() : _mm_loadu_ps(&st.pb[PlaneR]);
    const __m128 colorC = textured ? _mm_setzero_ps() : _mm_loadu_ps(&st.pc[PlaneR]);
#endif
    WrittenBounds bounds;
    for (int row = st.rowBegin; row <= st.rowEnd; ++row) {
        const float y = static_cast<float>(row);
        int first = -1, last = -1;
        SpanEnd left, right;
        if (textured && perspective) spanEnds(st, y, left, right);
#if defined(__SSE2__)
        const __m128 edgeBY = _mm_mul_ps(edgeB, _mm_set1_ps(y));
        const __m128 colorBY = _mm_mul_ps(colorB, _mm_set1_ps(y));
#endif
        for (int col = st.colBegin; col <= st.colEnd; ++col) {
            const float x = static_cast<float>(col);
#if defined(__SSE2__)
            const __m128 vx = _mm_set1_ps(x);
            const __m128 edges = _mm_add_ps(_mm_add_ps(_mm_mul_ps(edgeA, vx), edgeBY), edgeC);
            // NaN fails the comparison, as in the scalar form.
            if (_mm_movemask_ps(_mm_cmpge_ps(edges, tolerance)) != 0xf) continue;
#else
            const float e01 = st.ea[0] * x + st.eb[0] * y + st.ec[0];
            const float e12 = st.ea[1] * x + st.eb[1] * y + st.ec[1];
            const float e20 = st.ea[2] * x + st.eb[2] * y + st.ec[2];
            if (!(e01 >= kInsideTolerance && e12 >= kInsideTolerance && e20 >= kInsideTolerance)) continue;
#endif

            float color[4];
            if (textured) {
                float fs, ft;
                if (perspective) {
                    const float u = (x - left.x) / (right.x - left.x);
                    const float den = right.w + u * (left.w - right.w);
                    const float s = (left.s * right.w + u * (right.s * left.w - left.s * right.w)) / den;
                    const float t = (left.t * right.w + u * (right.t * left.w - left.t * right.w)) / den;
                    fs = wScale * clampPerspective(s);
                    ft = hScale * clampPerspective(t);
                } else {
                    const float s = st.pa[PlaneS] * x + st.pb[PlaneS] * y + st.pc[PlaneS];
                    const float t = st.pa[PlaneT] * x + st.pb[PlaneT] * y + st.pc[PlaneT];
                    fs = s * wScale;
                    ft = t * hScale;
                }
                const float* tex = texel(st, fs, ft);
                for (int i = 0; i < 4; ++i) color[i] = tex[i];
            } else {
#if defined(__SSE2__)
                _mm_storeu_ps(color, _mm_add_ps(_mm_add_ps(_mm_mul_ps(colorA, vx), colorBY), colorC));
#else
                for (int i = 0; i < 4; ++i) color[i] = st.pa[i] * x + st.pb[i] * y + st.pc[i];
#endif
            }

            const size_t index = static_cast<size_t>(row) * st.fbWidth + col;
            if (depthTest) {
                const float z = st.pa[PlaneZ] * x + st.pb[PlaneZ] * y + st.pc[PlaneZ];
                if (!(z + kDepthEpsilon <= depthBuffer[index])) continue;  // NaN fails
                depthBuffer[index] = z;
            }
            for (int i = 0; i < 4; ++i) colorBuffer[4 * index + i] = color[i];
            written[index] |= writtenFlags;
            if (first < 0) first = col;
            last = col;
        }
        if (first >= 0) bounds.addRow(row, first, last);
    }
    return bounds;
}

}  // namespace raster

void stage::rasterize(const RasterInputs& in, const Vertex* windowTriangle, const Vertex* clipTriangle, FrameBuffer& fb,
                      int& numRasterized, RasterLoop loop) {
    using namespace raster;
    if (in.rules.openGL) {
        rasterizeOpenGL(in, windowTriangle, clipTriangle, fb, numRasterized, loop);
        return;
    }

    Setup st;
    float xmin = windowTriangle[0].position[0], xmax = xmin;
    float ymin = windowTriangle[0].position[1], ymax = ymin;
    for (int i = 0; i < 3; ++i) {
        const Vertex& v = windowTriangle[i];
        xmin = std::min(xmin, v.position[0]);
        xmax = std::max(xmax, v.position[0]);
        ymin = std::min(ymin, v.position[1]);
        ymax = std::max(ymax, v.position[1]);
        st.x[i] = adjustHalf(v.position[0]);
        st.y[i] = adjustHalf(v.position[1]);
        st.z[i] = v.position[2];
        st.s[i] = v.texCoord[0];
        st.t[i] = v.texCoord[1];
        st.w[i] = clipTriangle[i].position[3];
    }

    // Twice the signed area, exact or nearly so in double, so that the cull
    // and orientation decisions agree with the true winding.
    const double area = (static_cast<double>(st.x[1]) - st.x[0]) * (static_cast<double>(st.y[2]) - st.y[0]) -
                        (static_cast<double>(st.y[1]) - st.y[0]) * (static_cast<double>(st.x[2]) - st.x[0]);
    if (in.cullFace && area < 0) return;
    ++numRasterized;

    // A zero area would divide the planes by zero; a non-finite one comes
    // from non-finite corners. Neither covers a pixel OpenGL would draw.
    if (area == 0 || !std::isfinite(area)) return;

    const size_t pixels = static_cast<size_t>(std::max(fb.width, 0)) * static_cast<size_t>(std::max(fb.height, 0));
    if (pixels == 0 || fb.color.size() < 4 * pixels || fb.depth.size() < pixels || fb.written.size() < pixels) return;
    if (!clampRange(ymin, ymax, fb.height, st.rowBegin, st.rowEnd)) return;
    if (!clampRange(xmin, xmax, fb.width, st.colBegin, st.colEnd)) return;

    const float sign = area < 0 ? -1.0f : 1.0f;
    setEdge(st, 0, 0, 1, sign);
    setEdge(st, 1, 1, 2, sign);
    setEdge(st, 2, 2, 0, sign);

    const TextureCopy* tex = in.texture;
    st.textured = in.texture2D && tex != nullptr && tex->levelCount > 0 && !tex->levels.empty() &&
                  tex->levels[0] != nullptr && tex->width > 0 && tex->height > 0;
    st.perspective = in.options.perspectiveTexturing;
    st.roundTexel = in.options.roundTexelCoords;
    st.depthTest = in.depthTest;
    if (st.textured) {
        st.texels = tex->levels[0];
        st.texWidth = tex->width;
        st.texHeight = tex->height;
        st.repeatS = tex->wrapS == wrapMode::repeat;
        st.repeatT = tex->wrapT == wrapMode::repeat;
    }

    // Only the planes in use: colour or a texel, and affine coordinates.
    const PlaneBasis basis = planeBasis(st, area);
    if (!st.textured) {
        for (int i = 0; i < 4; ++i) {
            setPlane(st, PlaneR + i, basis, windowTriangle[0].color[i], windowTriangle[1].color[i],
                     windowTriangle[2].color[i]);
        }
    }
    if (st.depthTest) setPlane(st, PlaneZ, basis, st.z[0], st.z[1], st.z[2]);
    if (st.textured && !st.perspective) {
        setPlane(st, PlaneS, basis, st.s[0], st.s[1], st.s[2]);
        setPlane(st, PlaneT, basis, st.t[0], st.t[1], st.t[2]);
    }

    st.color = fb.color.data();
    st.depth = fb.depth.data();
    st.written = fb.written.data();
    st.writtenFlags = st.depthTest ? ColorWritten | DepthWritten : ColorWritten;
    st.fbWidth = fb.width;

    // A box of a few pixels is scanned pixel by pixel: the lanes' set-up
    // for each row costs more than the lanes save there.
    const std::int64_t boxPixels =
        std::int64_t{st.rowEnd - st.rowBegin + 1} * std::int64_t{st.colEnd - st.colBegin + 1};
    const bool reference = loop == RasterLoop::Reference || boxPixels <= kSmallBox;
    WrittenBounds bounds;
    if (in.rowSharing != nullptr && std::fabs(area) / 2 >= RowSharing::kLeastPixels) {
        bounds = in.rowSharing->scanRows(st.rowBegin, st.rowEnd, [&st, reference](int first, int last) {
            Setup band = st;
            band.rowBegin = first;
            band.rowEnd = last;
            return reference ? scanReference(band) : scanSimd(band);
        });
    } else {
        bounds = reference ? scanReference(st) : scanSimd(st);
    }
    if (bounds.x1 >= 0) fb.addPending(bounds.x0, bounds.y0, bounds.x1, bounds.y1);
}
