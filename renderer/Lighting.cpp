// Stage L: per-vertex Phong lighting from light 0 and the front material.
// The eye is a local viewer at the eye-space origin; there is no attenuation,
// spotlight, emission or global ambient term. Every vector has four
// components and every dot product runs over all four, so a light or vertex
// whose w is not 0 or 1 behaves as the four-component arithmetic says.
//
// Under OpenGL's rules the stage follows GL 1.x's lighting equation instead,
// for the state the scenes use (light 0 without attenuation or spotlight,
// one-sided lighting, no colour material):
//   colour = emission + ambient(model) * ambient(material)
//          + ambient(light) * ambient(material)
//          + max(N.L, 0) * diffuse products
//          + (N.L > 0 ? max(N.H, 0)^shininess : 0) * specular products
// with H the half vector of L and the direction to the eye ((0, 0, 1) for an
// infinite viewer), vectors in three components after division by w, each
// of r, g, b clamped to [0, 1], and alpha the material's diffuse alpha.
#include <cmath>

#include "Stages.h"

namespace {

float dot4(const float a[4], const float b[4]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// A zero (or not-a-number) length leaves the vector as it is, so a vertex at
// the eye point keeps a zero view vector instead of dividing by zero. Inline:
// as a call, its vector load of the four scalar stores just made waited for
// them to reach the cache, twice a vertex.
[[gnu::always_inline]] inline void normalize4(float v[4]) {
    const float length = std::sqrt(dot4(v, v));
    if (length > 0) {
        for (int i = 0; i < 4; ++i) v[i] /= length;
    }
}

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// As normalize4: a zero or NaN length leaves the vector as it is. Inline:
// taken three times a vertex under OpenGL's rules, the call showed.
[[gnu::always_inline]] inline void normalize3(float v[3]) {
    const float length = std::sqrt(dot3(v, v));
    if (length > 0) {
        for (int i = 0; i < 3; ++i) v[i] /= length;
    }
}

// NaN goes to 0, so a vertex the arithmetic could not light is black rather
// than a NaN in the rasterizer's interpolation.
float clamp01(float c) { return c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f; }

// A point's three coordinates, divided by its w unless that is 0.
void toPoint3(const float p[4], float out[3]) {
    const float w = p[3] != 0.0f ? p[3] : 1.0f;
    for (int i = 0; i < 3; ++i) out[i] = p[i] / w;
}

void lightAsOpenGL(const LightingInputs& in, VertexList& polygon) {
    // What every vertex gets whatever its normal: emission and the two
    // ambient terms.
    float base[3], diffuse[3], specular[3];
    for (int i = 0; i < 3; ++i) {
        base[i] = in.materialEmission[i] + in.lightModelAmbient[i] * in.materialAmbient[i];
        if (in.light0Enabled) base[i] += in.lightAmbient[i] * in.materialAmbient[i];
        diffuse[i] = in.materialDiffuse[i] * in.lightDiffuse[i];
        specular[i] = in.materialSpecular[i] * in.lightSpecular[i];
    }
    const bool directional = in.lightPosition[3] == 0.0f;
    float lightPoint[3];
    toPoint3(in.lightPosition, lightPoint);
    // A directional light's direction is the same at every vertex.
    float lightDirection[3] = {in.lightPosition[0], in.lightPosition[1], in.lightPosition[2]};
    normalize3(lightDirection);

    for (Vertex& vertex : polygon) {
        float color[3] = {base[0], base[1], base[2]};
        if (in.light0Enabled) {
            float p[3];
            toPoint3(vertex.position, p);
            float toLight[3] = {lightDirection[0], lightDirection[1], lightDirection[2]};
            if (!directional) {
                for (int i = 0; i < 3; ++i) toLight[i] = lightPoint[i] - p[i];
                normalize3(toLight);
            }
            float toEye[3] = {0.0f, 0.0f, 1.0f};
            if (in.localViewer) {
                for (int i = 0; i < 3; ++i) toEye[i] = -p[i];
                normalize3(toEye);
            }
            float half[3];
            for (int i = 0; i < 3; ++i) half[i] = toLight[i] + toEye[i];
            normalize3(half);

            const float nDotL = dot3(vertex.normal, toLight);
            const float diffuseFactor = nDotL > 0.0f ? nDotL : 0.0f;
            float specularFactor = 0.0f;
            if (nDotL > 0.0f) {
                const float nDotH = dot3(vertex.normal, half);
                specularFactor = std::pow(nDotH > 0.0f ? nDotH : 0.0f, in.materialShininess);
            }
            for (int i = 0; i < 3; ++i) color[i] += diffuse[i] * diffuseFactor + specular[i] * specularFactor;
        }
        for (int i = 0; i < 3; ++i) vertex.color[i] = clamp01(color[i]);
        vertex.color[3] = clamp01(in.materialDiffuse[3]);
    }
}

}  // namespace

void stage::light(const LightingInputs& in, VertexList& polygon) {
    if (in.rules.openGL) {
        lightAsOpenGL(in, polygon);
        return;
    }
    if (!in.light0Enabled) return;  // the recorded colours go on unlit

    float ambient[4], diffuse[4], specular[4];
    for (int i = 0; i < 4; ++i) {
        ambient[i] = in.materialAmbient[i] * in.lightAmbient[i];
        diffuse[i] = in.materialDiffuse[i] * in.lightDiffuse[i];
        specular[i] = in.materialSpecular[i] * in.lightSpecular[i];
    }

    // A directional light's normalised direction is the same at every
    // vertex: taken once, it comes out with the very bits each vertex would
    // compute, and leaves each vertex one square root and divide fewer.
    const bool directional = in.lightPosition[3] == 0.0f;
    float lightDirection[4] = {in.lightPosition[0], in.lightPosition[1], in.lightPosition[2], in.lightPosition[3]};
    if (directional) normalize4(lightDirection);

    for (Vertex& vertex : polygon) {
        const float* p = vertex.position;
        const float n[4] = {vertex.normal[0], vertex.normal[1], vertex.normal[2], 0.0f};

        float toLight[4] = {lightDirection[0], lightDirection[1], lightDirection[2], lightDirection[3]};
        if (!directional) {
            for (int i = 0; i < 4; ++i) toLight[i] = in.lightPosition[i] - p[i];
            normalize4(toLight);
        }
        const float eye[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float toEye[4];
        for (int i = 0; i < 4; ++i) toEye[i] = eye[i] - p[i];
        normalize4(toEye);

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
