// Sorvex: the software pipeline stages, each behind its own switch. A stage
// that is switched off declines, and the driver hands the vertices to the
// hardware at that point.
#pragma once

#include "GLRenderer.h"

// Program-wide settings and counters the rasterizer reads and writes; the
// demonstration program toggles them from the keyboard.
extern int numRasterized;           // triangles that got past the cull test
extern bool perspectiveTexturing;   // perspective-correct texture coordinates
extern bool roundTexelCoords;       // nearest texel index instead of truncation

class Sorvex : public GLRenderer {
public:
    Sorvex();
    ~Sorvex() override;

    bool lightVertices(VertexList& polygon) override;
    bool clipPolygon(const VertexList& in, VertexList& out) override;
    bool triangulate(const VertexList& in, VertexList& out) override;
    bool rasterizeTriangle(const Vertex* windowTriangle, const Vertex* clipTriangle) override;

    bool lightingStageOn = false;
    bool clippingStageOn = false;
    bool triangulationStageOn = false;
    bool rasterizationStageOn = false;
};
