// Sorvex: the software pipeline stages, each behind its own switch. A stage
// that is switched off declines, and the driver hands the vertices to the
// hardware at that point. A stage that is on runs its kernel (Stages.h) on
// the renderer's snapshot.
#pragma once

#include <memory>
#include <string>

#include "GLRenderer.h"
#include "RasterQueue.h"
#include "RowSharing.h"
#include "Stages.h"

// The threads a Sorvex uses by default: `setting` (the CORVANE_THREADS
// environment variable) when it is a whole number from 1 to 64, otherwise the
// processors (one when unknown) up to 2 - the most it uses. A setting given but
// not usable gets `message` (one line) and the default.
int sorvexThreads(const char* setting, unsigned processors, std::string& message);

class Sorvex : public GLRenderer {
public:
    Sorvex();
    ~Sorvex() override;

    bool lightVertices(VertexList& polygon) override;
    bool clipPolygon(const VertexList& in, VertexList& out) override;
    bool triangulate(const VertexList& in, VertexList& out) override;
    bool rasterizeTriangle(const Vertex* windowTriangle, const Vertex* clipTriangle) override;
    bool cutsPolygonsAsOpenGL() const override { return rules.openGL; }
    // Queued triangles are drawn first: the snapshot may read a new texture
    // into the copy they use, or resize the frame buffer.
    void captureState() override;
    void finishRasterizing() override;
    bool rasterizingElsewhere() const override { return rasterQueue.pending(); }
    bool drawFromClipSpaceElsewhere(const VertexList& polygon) override;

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
    // With threads, queued triangles count at finishRasterizing (the frame's
    // display, a glClear, the end of a mesh's drawing): the owner calls it
    // before it sets or reads the count in the middle of a frame.
    int numRasterized = 0;
    // 1: stage R draws each triangle as it comes. 2 or more: while the state
    // is held (a mesh) the polygons are queued from clip space on, when
    // stages C, T and R are all on, or else the triangles, for a thread of its
    // own (only one: the pixels come out the same), so the next faces' earlier
    // stages run meanwhile; and a large triangle's rows are shared with one
    // more thread, wherever it is drawn.
    int threads = 1;

private:
    // Behind a pointer, so that the const rasterInputs() can hand it out;
    // before the queue, so that it outlives the triangles still queued.
    std::unique_ptr<RowSharing> rowSharing = std::make_unique<RowSharing>();
    RasterQueue rasterQueue;
};
