// GLRenderer: construction, the default stages, the state snapshot and the
// error report. The mirrored immediate-mode calls are in ImmediateMode.cpp,
// the pipeline driver in PipelineDriver.cpp, the hand-off to the hardware in
// HandOff.cpp, the frame (clear, display, switches between the paths) in
// Frame.cpp.
#include "GLRenderer.h"

#include <GL/glut.h>

#include <cstdio>

GLRenderer::GLRenderer() { frameBuffer.resize(256, 256); }

GLRenderer::~GLRenderer() = default;

bool GLRenderer::lightVertices(VertexList&) { return false; }
bool GLRenderer::clipPolygon(const VertexList&, VertexList&) { return false; }
bool GLRenderer::triangulate(const VertexList&, VertexList&) { return false; }
bool GLRenderer::rasterizeTriangle(const Vertex*, const Vertex*) { return false; }

void GLRenderer::captureState() {
    heldBatch_.reset();  // the snapshot reads what a hand-off's set-up changes
    vertexCache_.clear();  // the matrices and the lighting may have changed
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
    ::glGetFloatv(GL_CURRENT_COLOR, currentVertex.color);
    ::glGetFloatv(GL_CURRENT_NORMAL, currentVertex.normal);
    float texCoords[4];  // r and q are not kept
    ::glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoords);
    currentVertex.texCoord[0] = texCoords[0];
    currentVertex.texCoord[1] = texCoords[1];
}

void GLRenderer::holdCapturedState(bool hold) {
    heldBatch_.reset();
    held_.hold(hold);
    vertexCache_.clear();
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
