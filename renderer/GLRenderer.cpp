// GLRenderer: construction, the default stages, the state snapshot and the
// mirrored immediate-mode calls. The pipeline arithmetic is in Pipeline.cpp,
// the hand-off to the hardware in HandOff.cpp, the frame (clear, display,
// switches between the paths) in Frame.cpp.
#include "GLRenderer.h"

#include <GL/glut.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "Stages.h"

GLRenderer::GLRenderer() { frameBuffer.resize(256, 256); }

GLRenderer::~GLRenderer() = default;

bool GLRenderer::lightVertices(VertexList&) { return false; }
bool GLRenderer::clipPolygon(const VertexList&, VertexList&) { return false; }
bool GLRenderer::triangulate(const VertexList&, VertexList&) { return false; }
bool GLRenderer::rasterizeTriangle(const Vertex*, const Vertex*) { return false; }

void GLRenderer::captureState() {
    closeHandOffBatch();
    lightingEnabled = ::glIsEnabled(GL_LIGHTING) ? 1 : 0;
    depthTestEnabled = ::glIsEnabled(GL_DEPTH_TEST) ? 1 : 0;
    texture2DEnabled = ::glIsEnabled(GL_TEXTURE_2D) ? 1 : 0;
    cullFaceEnabled = ::glIsEnabled(GL_CULL_FACE) ? 1 : 0;
    ::glGetIntegerv(GL_VIEWPORT, viewport);
    ::glGetFloatv(GL_PROJECTION_MATRIX, projectionMatrix.m);
    ::glGetFloatv(GL_MODELVIEW_MATRIX, modelviewMatrix.m);

    captureCurrentAttributes();

    if (lightingEnabled) {
        ::glGetMaterialfv(GL_FRONT, GL_AMBIENT, materialAmbient);
        ::glGetMaterialfv(GL_FRONT, GL_DIFFUSE, materialDiffuse);
        ::glGetMaterialfv(GL_FRONT, GL_SPECULAR, materialSpecular);
        ::glGetMaterialfv(GL_FRONT, GL_SHININESS, &materialShininess);
        ::glGetLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
        ::glGetLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
        ::glGetLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
        ::glGetLightfv(GL_LIGHT0, GL_SPECULAR, lightSpecular);
        light0Enabled = ::glIsEnabled(GL_LIGHT0) ? 1 : 0;
        ::glGetMaterialfv(GL_FRONT, GL_EMISSION, materialEmission);
        ::glGetFloatv(GL_LIGHT_MODEL_AMBIENT, lightModelAmbient);
        GLint localViewer = 0;
        ::glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
        lightModelLocalViewer = localViewer ? 1 : 0;
    }

    if (texture2DEnabled) readBackTexture(texture);

    // glClear has read the window size for this frame already; asking GLUT
    // here would be an X round trip per face.
    if (windowWidth >= 0 && windowHeight >= 0)
        frameBuffer.resize(windowWidth, windowHeight);
    else
        frameBuffer.resize(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

void GLRenderer::captureCurrentAttributes() {
    closeHandOffBatch();
    ::glGetFloatv(GL_CURRENT_COLOR, currentVertex.color);
    ::glGetFloatv(GL_CURRENT_NORMAL, currentVertex.normal);
    float texCoords[4];  // r and q are not kept
    ::glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoords);
    currentVertex.texCoord[0] = texCoords[0];
    currentVertex.texCoord[1] = texCoords[1];
}

void GLRenderer::holdCapturedState(bool hold) {
    closeHandOffBatch();
    stateHeld = hold;
    heldStateCaptured = false;
    currentAttributesChanged = true;
}

void GLRenderer::keepHeldAttributes() {
    const Vertex& v = currentVertex;
    std::copy(std::begin(v.color), std::end(v.color), heldAttributes.color);
    std::copy(std::begin(v.normal), std::end(v.normal), heldAttributes.normal);
    std::copy(std::begin(v.texCoord), std::end(v.texCoord), heldAttributes.texCoord);
    currentAttributesChanged = false;
}

void GLRenderer::restoreHeldAttributes() {
    const Vertex& h = heldAttributes;
    std::copy(std::begin(h.color), std::end(h.color), currentVertex.color);
    std::copy(std::begin(h.normal), std::end(h.normal), currentVertex.normal);
    std::copy(std::begin(h.texCoord), std::end(h.texCoord), currentVertex.texCoord);
}

void GLRenderer::glBegin(unsigned int type) {
    if (softwareRendering && (type == GL_TRIANGLES || type == GL_QUADS || type == GL_POLYGON)) {
        primitiveType = static_cast<int>(type);
        recording = true;
        // While the state is held, only the first glBegin asks GL for it all:
        // see holdCapturedState. The current attributes are asked every time,
        // as a hand-off to the hardware sets them.
        if (stateHeld && heldStateCaptured) {
            if (currentAttributesChanged) captureCurrentAttributes();
            else restoreHeldAttributes();
        } else {
            captureState();
            heldStateCaptured = stateHeld;
        }
        if (stateHeld) keepHeldAttributes();  // only a held state reuses them
        vertices.clear();
        return;
    }
    primitiveType = 0;
    recording = false;
    closeHandOffBatch();
    if (softwareRendering) switchToHardware();  // lines, points and strips always go to the hardware
    ::glBegin(type);
}

void GLRenderer::glVertex4f(float x, float y, float z, float w) {
    if (!recording) {
        closeHandOffBatch();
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
        closeHandOffBatch();
        ::glColor4f(r, g, b, a);
        currentAttributesChanged = true;
        return;
    }
    currentVertex.color[0] = r;
    currentVertex.color[1] = g;
    currentVertex.color[2] = b;
    currentVertex.color[3] = a;
}

void GLRenderer::glNormal3f(float x, float y, float z) {
    if (!recording) {
        closeHandOffBatch();
        ::glNormal3f(x, y, z);
        currentAttributesChanged = true;
        return;
    }
    currentVertex.normal[0] = x;
    currentVertex.normal[1] = y;
    currentVertex.normal[2] = z;
}

void GLRenderer::glTexCoord2f(float s, float t) {
    if (!recording) {
        closeHandOffBatch();
        ::glTexCoord2f(s, t);
        currentAttributesChanged = true;
        return;
    }
    currentVertex.texCoord[0] = s;
    currentVertex.texCoord[1] = t;
}

void GLRenderer::glEnd() {
    if (!softwareRendering || !recording) {
        closeHandOffBatch();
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

void checkGLError(const char* label) {
    const GLenum error = ::glGetError();
    if (error == GL_NO_ERROR) return;
    // GLU has no text for the newer codes (GL_CONTEXT_LOST gives null).
    const GLubyte* text = gluErrorString(error);
    char unknown[32];
    if (!text) std::snprintf(unknown, sizeof unknown, "unknown error 0x%04X", error);
    std::fprintf(stderr, "OpenGL ERROR: %s: %s\n", text ? reinterpret_cast<const char*>(text) : unknown, label);
}
