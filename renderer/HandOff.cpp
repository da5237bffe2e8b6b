// Hands a polygon to the hardware from whatever space the driver has carried
// it to, replacing the transforms already applied by identities or the window
// mapping, and restoring every piece of GL state it changes.
//
// While the captured state is held (a mesh), consecutive polygons handed over
// at the same stage form one batch: the state is set up at the first and
// restored when the batch closes, not around every polygon. Each change of a
// matrix or an enable makes the driver flush the vertices it had gathered,
// so per polygon it cost far more than drawing the polygon itself.
#include "GLRenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <iterator>

namespace {

void setUpHandOff(PipelineStage stage, int frameWidth, int frameHeight) {
    if (stage >= ClipSpace) {
        ::glMatrixMode(GL_PROJECTION);
        ::glPushMatrix();
        ::glLoadIdentity();
        ::glMatrixMode(GL_MODELVIEW);
        ::glDisable(GL_LIGHTING);  // the colours are final from clip space on
    }
    if (stage >= EyeSpace) {
        ::glPushMatrix();
        ::glLoadIdentity();
    }
    if (stage == WindowSpace) {
        const double w = frameWidth, h = frameHeight;
        ::glPushAttrib(GL_VIEWPORT_BIT);
        ::glViewport(0, 0, frameWidth, frameHeight);
        // near 0 and far -1 keep window z as depth: z = 0 lands on the near
        // plane and z = 1 on the far plane.
        ::glOrtho(0, w, 0, h, 0, -1);
    }
}

void restoreAfterHandOff(PipelineStage stage, bool lightingEnabled) {
    if (stage >= ClipSpace) {
        ::glMatrixMode(GL_PROJECTION);
        ::glPopMatrix();
        ::glMatrixMode(GL_MODELVIEW);
    }
    if (stage >= EyeSpace) ::glPopMatrix();
    if (stage == WindowSpace) ::glPopAttrib();
    if (lightingEnabled) ::glEnable(GL_LIGHTING);
}

}  // namespace

void GLRenderer::passVerticesToGL(const VertexList& list, PipelineStage stage, bool asTriangles) {
    // A batch goes on only at the same stage and with no software pixels
    // waiting: those must reach the window first, under this polygon.
    if (handOffBatchOpen && (handOffBatchStage != stage || frameBuffer.hasPending())) closeHandOffBatch();
    if (!handOffBatchOpen) {
        checkGLError("GLRenderer::passVerticesToGL() - begin");
        switchToHardware();  // what the software drew so far lies under this polygon
        setUpHandOff(stage, frameBuffer.width, frameBuffer.height);
    }

    ::glBegin(asTriangles ? GL_TRIANGLES : GL_POLYGON);
    for (const Vertex& v : list) {
        ::glColor4fv(v.color);
        ::glNormal3fv(v.normal);
        ::glTexCoord2fv(v.texCoord);
        ::glVertex4fv(v.position);
    }
    ::glEnd();
    // GL keeps the last vertex's attributes as its current ones; knowing
    // them spares the next held glBegin asking GL, which would flush.
    if (!list.empty()) {
        const Vertex& last = list.back();
        std::copy(std::begin(last.color), std::end(last.color), heldAttributes.color);
        std::copy(std::begin(last.normal), std::end(last.normal), heldAttributes.normal);
        std::copy(std::begin(last.texCoord), std::end(last.texCoord), heldAttributes.texCoord);
        currentAttributesChanged = false;
    }

    if (stateHeld) {
        handOffBatchOpen = true;
        handOffBatchStage = stage;
        return;
    }
    restoreAfterHandOff(stage, lightingEnabled != 0);
    checkGLError("GLRenderer::passVerticesToGL() - end");
}

void GLRenderer::closeHandOffBatch() {
    if (!handOffBatchOpen) return;
    handOffBatchOpen = false;
    restoreAfterHandOff(handOffBatchStage, lightingEnabled != 0);
    checkGLError("GLRenderer::passVerticesToGL() - end");
}
