// Stage T: a fan around the polygon's first vertex. Each triangle keeps the
// polygon's winding, which the rasterizer's cull test relies on. Clipping a
// convex polygon yields a convex one, so the fan needs no convexity check.
#include <cstddef>

#include "Stages.h"

void stage::triangulate(const VertexList& in, VertexList& out) {
    const size_t n = in.size();
    // The driver hands in an empty list; reserving on a filled one would
    // defeat the vector's own growth when a caller appends again and again.
    if (out.empty()) out.reserve(n < 3 ? n : 3 * (n - 2));
    for (size_t i = 0; i < n; ++i) {
        if (i >= 3) {
            out.push_back(in[0]);
            out.push_back(in[i - 1]);
        }
        out.push_back(in[i]);
    }
}
