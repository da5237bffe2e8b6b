// The renderer's frame: its clear, the display of the software's pixels at
// the end of the frame, and the switches between the software and the
// hardware within a frame (the software's pending pixels shown before the
// hardware draws, the hardware's depth read back before the software tests
// against it). The frame buffer's own drawing and reading is FrameBuffer.cpp.
#include "GLRenderer.h"

#include <GL/glut.h>

#include <algorithm>

void GLRenderer::glClear(unsigned int mask) {
    closeHandOffBatch();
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
            softwareDepthStale = false;
            depthReadBack = PixelRect{};
        }
        frameBuffer.clearWritten();
    }
    ::glClear(mask);
}

void GLRenderer::displayFrameBuffer(bool withDepth) {
    closeHandOffBatch();
    if (softwareRendering && frameHasContent) frameBuffer.DisplayWritten(withDepth);
}

void GLRenderer::switchToHardware() {
    closeHandOffBatch();
    // Depth too: the hardware's depth test must see the software's surfaces.
    if (frameBuffer.hasPending()) frameBuffer.DisplayWritten(true);
    softwareDepthStale = true;
    depthReadBack = PixelRect{};
}

void GLRenderer::switchToSoftwareDepth(const PixelRect& r) {
    closeHandOffBatch();
    if (!softwareDepthStale || r.width <= 0 || r.height <= 0) return;
    const PixelRect have = depthReadBack;
    if (have.width <= 0) {
        frameBuffer.readWindowDepth(r);
        depthReadBack = r;
        return;
    }
    // Grow the rectangle read so far to take in r, reading only the part
    // that is new: the bands below and above it, the strips beside it.
    const int x0 = std::min(have.x, r.x), y0 = std::min(have.y, r.y);
    const int x1 = std::max(have.x + have.width, r.x + r.width), y1 = std::max(have.y + have.height, r.y + r.height);
    const int haveX1 = have.x + have.width, haveY1 = have.y + have.height;
    if (x0 == have.x && y0 == have.y && x1 == haveX1 && y1 == haveY1) return;
    frameBuffer.readWindowDepth({x0, y0, x1 - x0, have.y - y0});
    frameBuffer.readWindowDepth({x0, haveY1, x1 - x0, y1 - haveY1});
    frameBuffer.readWindowDepth({x0, have.y, have.x - x0, have.height});
    frameBuffer.readWindowDepth({haveX1, have.y, x1 - haveX1, have.height});
    depthReadBack = {x0, y0, x1 - x0, y1 - y0};
}
