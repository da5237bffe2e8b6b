// The polygon pipeline driver: eye space, stage L, clip space, stages C and T,
// divide and viewport mapping, stage R. Plain arithmetic on plain data (the
// transforms are Transforms.cpp's); the only way out to the hardware is
// passVerticesToGL.
#include "GLRenderer.h"

#include <algorithm>
#include <cstdio>

#include "Stages.h"
#include "Transforms.h"

void GLRenderer::processPolygon(VertexList& polygon) {
    if (polygon.size() < 3) {
        std::printf("GLRenderer::processPolygon() - Not enough vertices.\n");
        std::fflush(stdout);
        return;
    }
    if (!(held_.isHeld() && reuseHeldVertices && !vertexCache_.stopped() && toClipSpaceThroughCache(polygon))) {
        toEyeSpace(modelviewMatrix, polygon);
        if (lightingEnabled && !lightVertices(polygon)) {
            passVerticesToGL(polygon, EyeSpace, false);
            return;
        }
        toClipSpace(projectionMatrix, polygon);
    }
    if (cutsBeforeClipping(polygon)) cutClipAndDraw(polygon);
    else clipAndDraw(polygon);
}

bool GLRenderer::toClipSpaceThroughCache(VertexList& polygon) {
    // The vertices not seen yet in this hold go through the three steps
    // together, each as it would alone: the steps treat every vertex on its
    // own, so a vertex comes out with the same bits either way. Each corner
    // is hashed once, and nothing is written into the polygon until stage L
    // has taken the misses, so that a decline leaves it as it was.
    // The corner count is read once: the compiler cannot keep it in a
    // register across the stores below, and a count of 52-byte vertices is
    // a division.
    const size_t corners = polygon.size();
    VertexList& misses = missesScratch;
    misses.clear();
    cornerSlots.resize(corners);
    cornerHits.resize(corners);
    for (size_t i = 0; i < corners; ++i) {
        cornerSlots[i] = VertexCache::slotOf(polygon[i]);
        cornerHits[i] = vertexCache_.find(polygon[i], cornerSlots[i]);
        if (!cornerHits[i]) misses.push_back(polygon[i]);
    }
    if (!misses.empty()) {
        toEyeSpace(modelviewMatrix, misses);
        if (lightingEnabled && !lightVertices(misses)) {
            // Stage L hands the polygon over in eye space, as the driver's
            // own steps do; what the cache holds may have been lit. The
            // rest of the hold goes that way at once, rather than transform
            // and ask stage L twice for every polygon.
            vertexCache_.stop();
            return false;
        }
        toClipSpace(projectionMatrix, misses);
    }
    // The hits are copied before the misses are held: a miss may take the
    // slot of a hit.
    for (size_t i = 0; i < corners; ++i)
        if (cornerHits[i]) polygon[i] = *cornerHits[i];
    size_t k = 0;
    for (size_t i = 0; i < corners; ++i) {
        if (cornerHits[i]) continue;
        vertexCache_.insert(polygon[i], misses[k], cornerSlots[i]);
        polygon[i] = misses[k++];
    }
    return true;
}

bool GLRenderer::cutsBeforeClipping(const VertexList& polygon) const {
    // Under OpenGL's rules a polygon that needs clipping is cut into
    // triangles first, each clipped on its own, as the hardware does (glEnd).
    if (polygon.size() <= 3 || cutBeforeClipping == CutBeforeClipping::Never) return false;
    if (cutBeforeClipping == CutBeforeClipping::Always) return true;
    for (const Vertex& v : polygon)
        if (!stage::insideClipVolume(v)) return true;
    return false;
}

void GLRenderer::cutClipAndDraw(const VertexList& polygon) {
    VertexList& triangle = cutScratch;
    const Vertex* p = polygon.data();
    if (cutAsQuad) {
        triangle.assign({p[0], p[1], p[3]});
        clipAndDraw(triangle);
        triangle.assign({p[1], p[2], p[3]});
        clipAndDraw(triangle);
        return;
    }
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        triangle.assign({p[0], p[i], p[i + 1]});
        clipAndDraw(triangle);
    }
}

void GLRenderer::clipAndDraw(VertexList& polygon) {
    if (drawFromClipSpaceElsewhere(polygon)) return;
    // The lists below are the renderer's own, kept from polygon to polygon so
    // that a frame of many faces allocates nothing once they are big enough;
    // cleared here, each stage starts from the empty list it always had.
    VertexList& clipped = clippedScratch;
    clipped.clear();
    if (!clipPolygon(polygon, clipped)) {
        passVerticesToGL(polygon, ClipSpace, false);
        return;
    }
    VertexList& triangles = trianglesScratch;
    triangles.clear();
    if (!triangulate(clipped, triangles)) {
        passVerticesToGL(clipped, ClipSpace, false);
        return;
    }
    // The rasterizer needs clip coordinates too (perspective-correct
    // interpolation), so keep them before the divide.
    VertexList& clipCopy = clipCopyScratch;
    clipCopy.assign(triangles.begin(), triangles.end());
    toWindowSpace(viewport, triangles);
    rasterizeOrHandOver(triangles, clipCopy);
}

void GLRenderer::rasterizeOrHandOver(const VertexList& triangles, const VertexList& clipCopy) {
    bool declined = false;
    for (size_t i = 0; i + 3 <= triangles.size() && !declined; i += 3)
        declined = !rasterizeTriangle(&triangles[i], &clipCopy[i]);
    // The frame shows software pixels only where the stage wrote some: a
    // polygon clipped away, or culled, leaves the hardware's picture alone.
    if (!rasterizingElsewhere() && frameBuffer.hasPending()) frameHasContent = true;
    if (declined) passVerticesToGL(triangles, WindowSpace, true);
}
