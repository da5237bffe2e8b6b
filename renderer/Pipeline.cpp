// The polygon pipeline driver: eye space, stage L, clip space, stages C and T,
// divide and viewport mapping, stage R. Plain arithmetic on plain data; the
// only way out to the hardware is passVerticesToGL.
#include "GLRenderer.h"

#include <cmath>
#include <cstdio>

#include "Stages.h"

void GLRenderer::processPolygon(VertexList& polygon) {
    if (polygon.size() < 3) {
        std::printf("GLRenderer::processPolygon() - Not enough vertices.\n");
        std::fflush(stdout);
        return;
    }

    // Eye space. Normals go through the modelview's upper 3 x 3 block itself,
    // not its inverse transpose; the fixed-function results this is compared
    // with use uniform scales only.
    const float* m = modelviewMatrix.m;
    for (Vertex& v : polygon) {
        modelviewMatrix.transform(v.position, v.position);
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

    if (lightingEnabled && !lightVertices(polygon)) {
        passVerticesToGL(polygon, EyeSpace, false);
        return;
    }

    for (Vertex& v : polygon) projectionMatrix.transform(v.position, v.position);

    // Under OpenGL's rules a polygon that needs clipping is cut into
    // triangles first, each clipped on its own, as the hardware does (glEnd).
    bool cut = false;
    if (polygon.size() > 3 && cutBeforeClipping != CutBeforeClipping::Never) {
        cut = cutBeforeClipping == CutBeforeClipping::Always;
        for (size_t i = 0; i < polygon.size() && !cut; ++i) cut = !stage::insideClipVolume(polygon[i]);
    }
    if (!cut) {
        clipAndDraw(polygon);
        return;
    }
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

    const float hw = static_cast<float>(viewport[2]) * 0.5f;
    const float hh = static_cast<float>(viewport[3]) * 0.5f;
    const float offsetX = hw + static_cast<float>(viewport[0]);
    const float offsetY = hh + static_cast<float>(viewport[1]);
    for (Vertex& v : triangles) {
        // Four named scales, not an array: the array went through the stack
        // and its reload waited on the stores, a stall at every vertex.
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

    bool declined = false;
    for (size_t i = 0; i + 3 <= triangles.size() && !declined; i += 3)
        declined = !rasterizeTriangle(&triangles[i], &clipCopy[i]);
    // The frame shows software pixels only where the stage wrote some: a
    // polygon clipped away, or culled, leaves the hardware's picture alone.
    if (frameBuffer.hasPending()) frameHasContent = true;
    if (declined) passVerticesToGL(triangles, WindowSpace, true);
}
