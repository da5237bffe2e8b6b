// Sorvex: the software pipeline stages, each behind its own switch. A stage
// that is switched off declines, and the driver hands the vertices to the
// hardware at that point. A stage that is on runs its kernel (Stages.h) on
// the renderer's snapshot.
#pragma once

#include "GLRenderer.h"
#include "Stages.h"

class Sorvex : public GLRenderer {
public:
    Sorvex();
    ~Sorvex() override;

    bool lightVertices(VertexList& polygon) override;
    bool clipPolygon(const VertexList& in, VertexList& out) override;
    bool triangulate(const VertexList& in, VertexList& out) override;
    bool rasterizeTriangle(const Vertex* windowTriangle, const Vertex* clipTriangle) override;

    // The snapshot as the kernels read it.
    LightingInputs lightingInputs() const;
    RasterInputs rasterInputs() const;

    bool lightingStageOn = false;
    bool clippingStageOn = false;
    bool triangulationStageOn = false;
    bool rasterizationStageOn = false;

    // Passed to the rasterizer with every triangle; the demonstration program
    // toggles the options from the keyboard.
    RasterOptions rasterOptions;
    // The rules every stage follows; the demonstration program toggles them.
    PipelineRules rules;
    // Triangles that got past the cull test since the owner last set it to 0.
    int numRasterized = 0;
};
