// The four software stages as kernels: each a function of a small record of
// what it reads and of the data it changes, with no GL and no renderer
// object behind it. Sorvex (Sorvex.h) fills the records from the renderer's
// snapshot and calls these when a stage is switched on.
#pragma once

#include <cstddef>

#include "Records.h"
#include "TextureCopy.h"

class RowSharing;

// Which rules the software stages follow: the designed ones (the default) or
// OpenGL 1.x's own, so that the software draws what the hardware draws.
struct PipelineRules {
    bool openGL = false;
    int subpixelBits = 8;  // the hardware's GL_SUBPIXEL_BITS, queried at init
};

// Light 0 and the front material, as captureState reads them.
struct LightingInputs {
    float materialAmbient[4] = {0, 0, 0, 0};
    float materialDiffuse[4] = {0, 0, 0, 0};
    float materialSpecular[4] = {0, 0, 0, 0};
    float materialShininess = 0;
    float lightAmbient[4] = {0, 0, 0, 0};
    float lightDiffuse[4] = {0, 0, 0, 0};
    float lightSpecular[4] = {0, 0, 0, 0};
    float lightPosition[4] = {0, 0, 0, 0};  // eye space
    bool light0Enabled = false;
    // Read under OpenGL's rules only: the front material's emission and the
    // light model (its ambient colour, and whether the viewer is local).
    float materialEmission[4] = {0, 0, 0, 0};
    float lightModelAmbient[4] = {0, 0, 0, 0};
    bool localViewer = false;
    PipelineRules rules;
};

// The rasterizer's settings that are not GL state; the demonstration program
// toggles them from the keyboard.
struct RasterOptions {
    bool perspectiveTexturing = false;  // perspective-correct texture coordinates
    bool roundTexelCoords = false;      // nearest texel index instead of truncation
};

// What the rasterizer reads besides the triangle.
struct RasterInputs {
    bool depthTest = false;
    bool cullFace = false;
    bool texture2D = false;
    const TextureCopy* texture = nullptr;  // only level 0 is read; may be null with texture2D off
    RasterOptions options;
    PipelineRules rules;
    // When set, a large triangle's rows are shared with its second thread;
    // the pixels come out the same either way.
    RowSharing* rowSharing = nullptr;
};

enum class RasterLoop { Reference, Simd };

namespace stage {

// L: per-vertex Phong lighting of every vertex's colour (Lighting.cpp). With
// light 0 disabled the recorded colours are kept. Under OpenGL's rules: GL's
// own lighting equation (Blinn's half vector, emission and the light model's
// ambient, colours clamped to [0, 1]).
void light(const LightingInputs& in, VertexList& polygon);

// C: the polygon in clip coordinates cut to the four side planes; out is
// replaced (Clipping.cpp). Under OpenGL's rules to all six planes of the clip
// volume, near and far too.
void clip(const VertexList& in, VertexList& out, const PipelineRules& rules = {});

// Whether stage C would hand the polygon on exactly as it is: every position
// finite and inside or on every plane it is cut to, and under OpenGL's rules
// no vertex at w <= 0 to drop.
bool clipKeepsWhole(const Vertex* polygon, size_t count, const PipelineRules& rules = {});

// Whether a clip-space vertex lies in GL's clip volume, -w <= x, y, z <= w
// (on a plane is inside). OpenGL cuts a primitive that has a vertex outside it
// into triangles before clipping (GLRenderer::glEnd).
bool insideClipVolume(const Vertex& v);

// T: a fan around the first vertex, appended to out (Triangulation.cpp).
void triangulate(const VertexList& in, VertexList& out);

// R: one triangle (window-space corners, and their clip-space records for w)
// into fb. Adds 1 to numRasterized unless the cull test drops the triangle
// (Rasterizer.cpp). Both loops write the same pixels; Simd is the fast one.
// Under OpenGL's rules (in.rules) the stage is RasterOpenGL.cpp, where the two
// choices are bit-identical too, and the texture is read with all its levels,
// its filters, wrap modes and environment.
void rasterize(const RasterInputs& in, const Vertex* windowTriangle, const Vertex* clipTriangle, FrameBuffer& fb,
               int& numRasterized, RasterLoop loop = RasterLoop::Simd);

}  // namespace stage
