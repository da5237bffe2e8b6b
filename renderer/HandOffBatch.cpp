#include "HandOffBatch.h"

#include <GL/gl.h>

#include "GLRenderer.h"

HandOffBatch::HandOffBatch(PipelineStage stage, int frameWidth, int frameHeight, bool lightingEnabled)
    : stage_(stage) {
    // The colours are final from clip space on. Lighting that was off at the
    // snapshot stays off afterwards.
    if (stage >= ClipSpace) saved_.identityProjection().disable(GL_LIGHTING, lightingEnabled);
    if (stage >= EyeSpace) saved_.identityModelview();
    if (stage == WindowSpace) {
        const double w = frameWidth, h = frameHeight;
        saved_.attributes(GL_VIEWPORT_BIT);
        ::glViewport(0, 0, frameWidth, frameHeight);
        // near 0 and far -1 keep window z as depth: z = 0 lands on the near
        // plane and z = 1 on the far plane.
        ::glOrtho(0, w, 0, h, 0, -1);
    }
}

HandOffBatch::~HandOffBatch() {
    saved_.restore();
    checkGLError("GLRenderer::passVerticesToGL() - end");
}

void HandOffBatch::draw(const VertexList& list, bool asTriangles) const {
    ::glBegin(asTriangles ? GL_TRIANGLES : GL_POLYGON);
    for (const Vertex& v : list) {
        ::glColor4fv(v.color);
        ::glNormal3fv(v.normal);
        ::glTexCoord2fv(v.texCoord);
        ::glVertex4fv(v.position);
    }
    ::glEnd();
}
