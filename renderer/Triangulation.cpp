// Stage T: a fan around the polygon's first vertex. Each triangle keeps the
// polygon's winding, which the rasterizer's cull test relies on. Clipping a
// convex polygon yields a convex one, so the fan needs no convexity check.
#include <cstddef>

#include "Sorvex.h"

bool Sorvex::triangulate(const VertexList& in, VertexList& out) {
    if (!triangulationStageOn) return false;
    const size_t n = in.size();
    out.reserve(out.size() + (n < 3 ? n : 3 * (n - 2)));
    for (size_t i = 0; i < n; ++i) {
        if (i >= 3) {
            out.push_back(in[0]);
            out.push_back(in[i - 1]);
        }
        out.push_back(in[i]);
    }
    return true;
}
