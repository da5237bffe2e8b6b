// The mirrored immediate-mode calls: with software rendering on, glBegin of a
// triangle, quad or polygon primitive takes the snapshot and starts a
// recording, the attribute and vertex calls fill it, and glEnd cuts it into
// polygons for the pipeline driver; every other call goes to GL.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "GLRenderer.h"
#include "Stages.h"

void GLRenderer::glBegin(unsigned int type) {
    if (softwareRendering && (type == GL_TRIANGLES || type == GL_QUADS || type == GL_POLYGON)) {
        primitiveType = static_cast<int>(type);
        recording = true;
        // While the state is held, only the first glBegin asks GL for it all.
        // The current attributes are asked unless they are known.
        if (held_.needsWholeSnapshot()) {
            captureState();
            held_.wholeSnapshotTaken();
        } else if (held_.knowsCurrentAttributes()) {
            held_.copyCurrentAttributesTo(currentVertex);
        } else {
            captureCurrentAttributes();
        }
        if (held_.isHeld()) held_.currentAttributesAre(currentVertex);  // only a held state reuses them
        vertices.clear();
        return;
    }
    primitiveType = 0;
    recording = false;
    heldBatch_.reset();  // the hardware draws this with the application's state
    if (softwareRendering) switchToHardware();  // lines, points and strips always go to the hardware
    ::glBegin(type);
}

void GLRenderer::glVertex4f(float x, float y, float z, float w) {
    if (!recording) {
        ::glVertex4f(x, y, z, w);
        return;
    }
    currentVertex.position[0] = x;
    currentVertex.position[1] = y;
    currentVertex.position[2] = z;
    currentVertex.position[3] = w;
    vertices.push_back(currentVertex);
}

void GLRenderer::glColor4f(float r, float g, float b, float a) {
    if (!recording) {
        ::glColor4f(r, g, b, a);
        held_.currentAttributesChanged();
        return;
    }
    currentVertex.color[0] = r;
    currentVertex.color[1] = g;
    currentVertex.color[2] = b;
    currentVertex.color[3] = a;
}

void GLRenderer::glNormal3f(float x, float y, float z) {
    if (!recording) {
        ::glNormal3f(x, y, z);
        held_.currentAttributesChanged();
        return;
    }
    currentVertex.normal[0] = x;
    currentVertex.normal[1] = y;
    currentVertex.normal[2] = z;
}

void GLRenderer::glTexCoord2f(float s, float t) {
    if (!recording) {
        ::glTexCoord2f(s, t);
        held_.currentAttributesChanged();
        return;
    }
    currentVertex.texCoord[0] = s;
    currentVertex.texCoord[1] = t;
}

void GLRenderer::glEnd() {
    if (!softwareRendering || !recording) {
        ::glEnd();
        return;
    }
    size_t polygonSize;
    switch (primitiveType) {
    case GL_TRIANGLES: polygonSize = 3; break;
    case GL_QUADS: polygonSize = 4; break;
    case GL_POLYGON: polygonSize = vertices.size(); break;
    default:
        std::printf("GLRenderer::glEnd() - Unknown primitive type.\n");
        std::fflush(stdout);
        return;
    }
    // OpenGL (Mesa's llvmpipe here) cuts a quad along its diagonal from the
    // first vertex, (0 1 2) (0 2 3), as long as nothing of the primitive
    // needs clipping; once a vertex lies outside the clip volume it cuts
    // every quad of it into (0 1 3) (1 2 3), and every polygon into its fan
    // around the first vertex, and clips each triangle on its own. Where the
    // colours of a quad do not lie in one plane the diagonal shows. A lone
    // quad or a polygon is the whole primitive, so the driver decides from
    // the clip coordinates it computes anyway; several quads are decided
    // here, together.
    if (!cutsPolygonsAsOpenGL() || polygonSize <= 3)
        cutBeforeClipping = CutBeforeClipping::Never;
    else if (vertices.size() > polygonSize)
        cutBeforeClipping = recordingNeedsClipping() ? CutBeforeClipping::Always : CutBeforeClipping::Never;
    else
        cutBeforeClipping = CutBeforeClipping::WhenOutside;
    cutAsQuad = primitiveType == GL_QUADS;
    // The driver transforms its polygon in place, so it gets copies and the
    // recording stays as it was.
    VertexList& polygon = polygonScratch;
    for (size_t first = 0; first < vertices.size(); first += polygonSize) {
        const size_t last = std::min(first + polygonSize, vertices.size());
        polygon.assign(vertices.begin() + static_cast<std::ptrdiff_t>(first),
                       vertices.begin() + static_cast<std::ptrdiff_t>(last));
        processPolygon(polygon);
    }
    cutBeforeClipping = CutBeforeClipping::Never;
    recording = false;
}

bool GLRenderer::recordingNeedsClipping() const {
    // The driver's own two transforms, so that a vertex on a plane here is on
    // it there too.
    for (const Vertex& recorded : vertices) {
        Vertex v = recorded;
        modelviewMatrix.transform(v.position, v.position);
        projectionMatrix.transform(v.position, v.position);
        if (!stage::insideClipVolume(v)) return true;
    }
    return false;
}
