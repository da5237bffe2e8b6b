// Hands a polygon to the hardware from whatever space the driver has carried
// it to, replacing the transforms already applied by identities or the window
// mapping, and restoring every piece of GL state it changes.
#include "GLRenderer.h"

#include <GL/gl.h>

void GLRenderer::passVerticesToGL(const VertexList& list, PipelineStage stage, bool asTriangles) {
    checkGLError("GLRenderer::passVerticesToGL() - begin");
    switchToHardware();  // what the software drew so far lies under this polygon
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
        const double w = frameBuffer.width, h = frameBuffer.height;
        ::glPushAttrib(GL_VIEWPORT_BIT);
        ::glViewport(0, 0, frameBuffer.width, frameBuffer.height);
        // near 0 and far -1 keep window z as depth: z = 0 lands on the near
        // plane and z = 1 on the far plane.
        ::glOrtho(0, w, 0, h, 0, -1);
    }

    ::glBegin(asTriangles ? GL_TRIANGLES : GL_POLYGON);
    for (const Vertex& v : list) {
        ::glColor4fv(v.color);
        ::glNormal3fv(v.normal);
        ::glTexCoord2fv(v.texCoord);
        ::glVertex4fv(v.position);
    }
    ::glEnd();
    currentAttributesChanged = true;  // GL keeps the last vertex's attributes

    if (stage >= ClipSpace) {
        ::glMatrixMode(GL_PROJECTION);
        ::glPopMatrix();
        ::glMatrixMode(GL_MODELVIEW);
    }
    if (stage >= EyeSpace) ::glPopMatrix();
    if (stage == WindowSpace) ::glPopAttrib();
    if (lightingEnabled) ::glEnable(GL_LIGHTING);
    checkGLError("GLRenderer::passVerticesToGL() - end");
}
