// Stage C: Sutherland-Hodgman clipping of a polygon in clip coordinates
// against the four side planes of the view volume, left, top, right, bottom,
// in that order. There is no near or far plane: depth passes through, and
// geometry behind the eye (w < 0) always fails the left or the right test.
// A vertex exactly on a plane is inside it; there is no tolerance.
//
// Under OpenGL's rules the polygon is cut to all six planes of GL's clip
// volume, -w <= x, y, z <= w: the four side planes, then near and far. Near
// removes everything at or behind the eye for any perspective projection
// (there w <= 0 puts z outside -w); what an odd projection leaves at w = 0
// can only be the point x = y = z = 0, which an edge from it would project
// to infinity, so such vertices are dropped.
#include <cmath>
#include <cstddef>
#include <utility>

#include "Stages.h"

namespace {

enum Plane { Left, Top, Right, Bottom, Near, Far };

// Signed distance: positive inside, zero on the plane, negative outside.
template <Plane plane>
float distance(const Vertex& v) {
    const float x = v.position[0], y = v.position[1], z = v.position[2], w = v.position[3];
    switch (plane) {
        case Left: return x + w;
        case Top: return w - y;
        case Right: return w - x;
        case Bottom: return y + w;
        case Near: return z + w;
        case Far: return w - z;
    }
    return 0.0f;
}

// P + t * (V - P) on every one of the 13 floats; this form gives P exactly
// when t is 0. The normal is not renormalised.
Vertex interpolate(const Vertex& p, const Vertex& v, float t) {
    Vertex out;
    for (int i = 0; i < 4; ++i) out.position[i] = p.position[i] + t * (v.position[i] - p.position[i]);
    for (int i = 0; i < 4; ++i) out.color[i] = p.color[i] + t * (v.color[i] - p.color[i]);
    for (int i = 0; i < 3; ++i) out.normal[i] = p.normal[i] + t * (v.normal[i] - p.normal[i]);
    for (int i = 0; i < 2; ++i) out.texCoord[i] = p.texCoord[i] + t * (v.texCoord[i] - p.texCoord[i]);
    return out;
}

// One pass over one plane. The first edge examined is the closing edge from
// the last vertex to the first; with a single vertex P and V are the same.
template <Plane plane>
void clipAgainst(const VertexList& current, VertexList& next) {
    next.clear();
    const size_t n = current.size();
    if (n == 0) return;
    const Vertex* p = &current[n - 1];
    float dP = distance<plane>(*p);
    for (size_t i = 0; i < n; ++i) {
        const Vertex& v = current[i];
        const float dV = distance<plane>(v);
        const bool pInside = dP >= 0.0f;
        const bool vInside = dV >= 0.0f;
        if (pInside != vInside) {
            // Exactly one distance is negative, so the denominator is not zero.
            const float t = dP / (dP - dV);
            next.push_back(interpolate(*p, v, t));
        }
        if (vInside) next.push_back(v);
        p = &v;
        dP = dV;
    }
}

bool positionFinite(const Vertex& v) {
    for (float c : v.position) {
        if (!std::isfinite(c)) return false;
    }
    return true;
}

bool positionsFinite(const VertexList& list) {
    for (const Vertex& v : list) {
        if (!positionFinite(v)) return false;
    }
    return true;
}

bool insideSides(const Vertex& v) {
    return !(distance<Left>(v) < 0.0f || distance<Top>(v) < 0.0f || distance<Right>(v) < 0.0f ||
             distance<Bottom>(v) < 0.0f);
}

bool insideDepth(const Vertex& v) { return !(distance<Near>(v) < 0.0f || distance<Far>(v) < 0.0f); }

// Inside (or on) every plane clipped to: every pass would copy the polygon
// unchanged.
bool insideAll(const VertexList& list, bool withDepth) {
    for (const Vertex& v : list) {
        if (!insideSides(v) || (withDepth && !insideDepth(v))) return false;
    }
    return true;
}

// Keeps the vertices whose w is positive; a polygon that loses one and is
// left with fewer than three has no area and is emptied.
void dropVerticesAtInfinity(VertexList& list) {
    size_t kept = 0;
    for (const Vertex& v : list) {
        if (v.position[3] > 0.0f) list[kept++] = v;
    }
    if (kept == list.size()) return;
    list.resize(kept < 3 ? 0 : kept);
}

}  // namespace

bool stage::clipKeepsWhole(const Vertex* polygon, size_t count, const PipelineRules& rules) {
    for (size_t i = 0; i < count; ++i) {
        const Vertex& v = polygon[i];
        if (!positionFinite(v) || !insideSides(v)) return false;
        if (rules.openGL && !(insideDepth(v) && v.position[3] > 0.0f)) return false;
    }
    return true;
}

bool stage::insideClipVolume(const Vertex& v) { return insideSides(v) && insideDepth(v); }

void stage::clip(const VertexList& in, VertexList& out, const PipelineRules& rules) {
    // A non-finite position has no place in any half-space; like the
    // hardware, drop the whole polygon rather than cut it into NaN vertices.
    if (!positionsFinite(in)) {
        out.clear();
        return;
    }

    // The common case on a mesh in view; it saves the passes and their lists.
    if (insideAll(in, rules.openGL)) {
        if (&in != &out) out.assign(in.begin(), in.end());
        if (rules.openGL) dropVerticesAtInfinity(out);
        return;
    }

    // Each pass adds at most one vertex to a convex polygon.
    VertexList current, next;
    current.reserve(in.size() + 6);
    next.reserve(in.size() + 6);
    clipAgainst<Left>(in, current);
    clipAgainst<Top>(current, next);
    clipAgainst<Right>(next, current);
    clipAgainst<Bottom>(current, next);
    if (rules.openGL) {
        clipAgainst<Near>(next, current);
        clipAgainst<Far>(current, next);
        dropVerticesAtInfinity(next);
    }

    // Coordinates near the float limit can overflow while being cut.
    if (!positionsFinite(next)) next.clear();
    out = std::move(next);
}
