// Stage L: per-vertex Phong lighting from light 0 and the front material.
// The eye is a local viewer at the eye-space origin; there is no attenuation,
// spotlight, emission or global ambient term. Every vector has four
// components and every dot product runs over all four, so a light or vertex
// whose w is not 0 or 1 behaves as the four-component arithmetic says.
#include <cmath>

#include "Stages.h"

namespace {

float dot4(const float a[4], const float b[4]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// A zero (or not-a-number) length leaves the vector as it is, so a vertex at
// the eye point keeps a zero view vector instead of dividing by zero.
void normalize4(float v[4]) {
    const float length = std::sqrt(dot4(v, v));
    if (length > 0) {
        for (int i = 0; i < 4; ++i) v[i] /= length;
    }
}

}  // namespace

void stage::light(const LightingInputs& in, VertexList& polygon) {
    if (!in.light0Enabled) return;  // the recorded colours go on unlit

    float ambient[4], diffuse[4], specular[4];
    for (int i = 0; i < 4; ++i) {
        ambient[i] = in.materialAmbient[i] * in.lightAmbient[i];
        diffuse[i] = in.materialDiffuse[i] * in.lightDiffuse[i];
        specular[i] = in.materialSpecular[i] * in.lightSpecular[i];
    }

    for (Vertex& vertex : polygon) {
        const float* p = vertex.position;
        const float n[4] = {vertex.normal[0], vertex.normal[1], vertex.normal[2], 0.0f};

        float toLight[4];
        for (int i = 0; i < 4; ++i)
            toLight[i] = in.lightPosition[3] == 0.0f ? in.lightPosition[i] : in.lightPosition[i] - p[i];
        const float eye[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float toEye[4];
        for (int i = 0; i < 4; ++i) toEye[i] = eye[i] - p[i];
        normalize4(toEye);
        normalize4(toLight);

        const float d = dot4(n, toLight);
        float reflected[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!(d < 0.0f)) {
            for (int i = 0; i < 4; ++i) reflected[i] = 2.0f * d * n[i] - toLight[i];
        }
        const float c = dot4(reflected, toEye);

        // No highlight unless the reflected light points towards the eye: an
        // even shininess would turn a negative c into a positive power (a
        // highlight on the side facing away), shininess 0 would make it 1.
        // c is NaN only for a NaN normal or position, and counts as not
        // positive.
        float specularFactor = 0.0f;
        if (c > 0.0f) {
            const float power = std::pow(c, in.materialShininess);
            specularFactor = power > 0.0f ? power : 0.0f;
        }
        const float diffuseFactor = d > 0.0f ? d : 0.0f;

        for (int i = 0; i < 4; ++i) {
            vertex.color[i] = ambient[i] + diffuse[i] * diffuseFactor + specular[i] * specularFactor;
        }
    }
}
