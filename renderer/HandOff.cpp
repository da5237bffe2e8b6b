// Hands a polygon to the hardware from whatever space the driver has carried
// it to (the GL set-up is HandOffBatch's), after the software's pending
// pixels, which lie under it.
#include "GLRenderer.h"

void GLRenderer::passVerticesToGL(const VertexList& list, PipelineStage stage, bool asTriangles) {
    finishRasterizing();
    // A held batch goes on only at the same stage and with no software
    // pixels waiting: those must reach the window first, under this polygon.
    if (heldBatch_ && (heldBatch_->stage() != stage || frameBuffer.hasPending())) heldBatch_.reset();
    std::optional<HandOffBatch> lone;  // outside a hold: restored on the way out
    if (!heldBatch_) {
        checkGLError("GLRenderer::passVerticesToGL() - begin");
        switchToHardware();  // what the software drew so far lies under this polygon
        (held_.isHeld() ? heldBatch_ : lone).emplace(stage, frameBuffer.width, frameBuffer.height, lightingEnabled != 0);
    }
    (heldBatch_ ? *heldBatch_ : *lone).draw(list, asTriangles);
    // Knowing GL's current attributes spares the next held glBegin asking
    // GL, which would flush.
    if (!list.empty()) held_.currentAttributesAre(list.back());
}
