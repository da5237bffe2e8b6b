// The renderer's frame: its clear, the display of the software's pixels at
// the end of the frame, and the switches between the software and the
// hardware within a frame (the software's pending pixels shown before the
// hardware draws, the hardware's depth read back before the software tests
// against it). The frame buffer's own drawing and reading is FrameBufferGL.cpp.
#include "GLRenderer.h"

#include <GL/glut.h>

#include <algorithm>

void GLRenderer::glClear(unsigned int mask) {
    finishRasterizing();
    frameHasContent = false;
    if (softwareRendering) {
        // What the software wrote and this clear leaves on the window (its
        // colour or its depth) is brought there first; the rest is wiped.
        constexpr unsigned int both = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        if ((mask & both) != both && frameBuffer.hasPending()) frameBuffer.DisplayWritten(true);
        float clearColor[4];
        ::glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        // Once per frame; captureState reuses this size for every glBegin.
        windowWidth = glutGet(GLUT_WINDOW_WIDTH);
        windowHeight = glutGet(GLUT_WINDOW_HEIGHT);
        frameBuffer.resize(windowWidth, windowHeight);
        if (mask & GL_COLOR_BUFFER_BIT) {
            float* p = frameBuffer.color.data();
            float* const end = p + frameBuffer.color.size();
            for (; p != end; p += 4) std::copy(clearColor, clearColor + 4, p);
        }
        // The software depth always clears to far, whatever glClearDepth says.
        if (mask & GL_DEPTH_BUFFER_BIT) {
            std::fill(frameBuffer.depth.begin(), frameBuffer.depth.end(), 1.0f);
            depthReadBack_.depthMatches();
        }
        frameBuffer.clearWritten();
    }
    ::glClear(mask);
}

void GLRenderer::displayFrameBuffer(bool withDepth) {
    finishRasterizing();
    if (softwareRendering && frameHasContent) frameBuffer.DisplayWritten(withDepth);
}

void GLRenderer::switchToHardware() {
    finishRasterizing();
    // Depth too: the hardware's depth test must see the software's surfaces.
    if (frameBuffer.hasPending()) frameBuffer.DisplayWritten(true);
    depthReadBack_.hardwareDrew();
}

void GLRenderer::switchToSoftwareDepth(const PixelRect& r) {
    for (const PixelRect& part : depthReadBack_.toRead(r)) frameBuffer.readWindowDepth(part);
}
