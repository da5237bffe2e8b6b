#include "Transforms.h"

#include <cmath>

void toEyeSpace(const Matrix4& modelview, VertexList& vertices) {
    const float* m = modelview.m;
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
}

void toClipSpace(const Matrix4& projection, VertexList& vertices) {
    for (Vertex& v : vertices) projection.transform(v.position, v.position);
}

void toWindowSpace(const int viewport[4], VertexList& vertices) {
    const float hw = static_cast<float>(viewport[2]) * 0.5f;
    const float hh = static_cast<float>(viewport[3]) * 0.5f;
    const float offsetX = hw + static_cast<float>(viewport[0]);
    const float offsetY = hh + static_cast<float>(viewport[1]);
    for (Vertex& v : vertices) {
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
}
