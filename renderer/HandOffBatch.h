// The GL state for handing vertices to the hardware from the space the driver
// has carried them to: identities or the window mapping in place of the
// transforms already applied, no lighting once the colours are final.
//
// A scoped object: constructing it sets GL up, destroying it puts back every
// piece of state it changed and reports a GL error raised meanwhile. A lone
// polygon's set-up lives for one hand-off. While the captured state is held
// (a mesh), the renderer keeps one alive across hand-offs at the same stage,
// so that they form one batch: each change of a matrix or an enable makes
// the GL driver flush the vertices it had gathered, so set up and restored
// around every polygon it cost far more than drawing the polygon itself.
#pragma once

#include "GLStateSaver.h"
#include "Records.h"

class HandOffBatch {
public:
    // Needs GL_MODELVIEW as the current matrix mode, and leaves it so.
    HandOffBatch(PipelineStage stage, int frameWidth, int frameHeight, bool lightingEnabled);
    ~HandOffBatch();
    HandOffBatch(const HandOffBatch&) = delete;
    HandOffBatch& operator=(const HandOffBatch&) = delete;

    PipelineStage stage() const { return stage_; }
    // Sends the vertices with all their attributes, as triangles or as one
    // polygon. GL's current colour, normal and texture coordinates are then
    // those of the last vertex.
    void draw(const VertexList& list, bool asTriangles) const;

private:
    PipelineStage stage_;
    GLStateSaver saved_;
};
