// The software frame buffer, the renderer's clear and display of it, and the
// float copy of the bound texture.
#include "GLRenderer.h"

#include <GL/glut.h>

#include <algorithm>
#include <cstddef>

void FrameBuffer::resize(int w, int h) {
    if (w == width && h == height) return;
    width = std::max(w, 0);
    height = std::max(h, 0);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Fresh vectors rather than assign(): a smaller window gives the memory back.
    std::vector<float>(pixels * 4, 0.0f).swap(color);
    std::vector<float>(pixels, 1.0f).swap(depth);
}

void FrameBuffer::Display(bool withDepth) {
    checkGLError("FrameBuffer::Display() - begin");
    ::glMatrixMode(GL_PROJECTION);
    ::glPushMatrix();
    ::glLoadIdentity();
    ::glMatrixMode(GL_MODELVIEW);
    ::glPushMatrix();
    ::glLoadIdentity();

    GLint savedViewport[4];
    ::glGetIntegerv(GL_VIEWPORT, savedViewport);
    ::glViewport(0, 0, width, height);

    const bool depthTest = ::glIsEnabled(GL_DEPTH_TEST);
    ::glDisable(GL_DEPTH_TEST);
    // glDrawPixels fragments are textured like any other; the picture must
    // arrive as it is.
    const bool texturing = ::glIsEnabled(GL_TEXTURE_2D);
    ::glDisable(GL_TEXTURE_2D);

    ::glRasterPos2f(-1, -1);
    ::glDrawPixels(width, height, GL_RGBA, GL_FLOAT, color.data());
    if (withDepth) {
        // Depth pixels only reach the depth buffer through the depth test, and
        // they carry the raster colour: pass every one and keep the colours.
        ::glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
        ::glEnable(GL_DEPTH_TEST);
        ::glDepthFunc(GL_ALWAYS);
        ::glDepthMask(GL_TRUE);
        ::glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        ::glDrawPixels(width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        ::glPopAttrib();
    }

    if (texturing) ::glEnable(GL_TEXTURE_2D);
    if (depthTest) ::glEnable(GL_DEPTH_TEST);
    ::glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    ::glMatrixMode(GL_PROJECTION);
    ::glPopMatrix();
    ::glMatrixMode(GL_MODELVIEW);
    ::glPopMatrix();
    checkGLError("FrameBuffer::Display() - end");
}

void GLRenderer::glClear(unsigned int mask) {
    frameHasContent = false;
    if (softwareRendering) {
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
        if (mask & GL_DEPTH_BUFFER_BIT) std::fill(frameBuffer.depth.begin(), frameBuffer.depth.end(), 1.0f);
    }
    ::glClear(mask);
}

void GLRenderer::displayFrameBuffer(bool withDepth) {
    if (softwareRendering && frameHasContent) frameBuffer.Display(withDepth);
}

void GLRenderer::readBackTexture(TextureCopy& copy) {
    GLint name = 0;
    ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    copy.name = name;
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &copy.wrapS);
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &copy.wrapT);
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &copy.minFilter);
    ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &copy.magFilter);
    if (name == cachedTextureName) return;

    std::vector<float*>().swap(copy.levels);
    std::vector<float>().swap(copy.block);
    copy.levelCount = 0;

    // Asking for a level past the last one GL can hold is an error, so the
    // count stops there even for a 1 x 1 level at the very top.
    GLint maxSize = 0;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    int maxLevels = 1;
    while ((1 << (maxLevels - 1)) < maxSize && maxLevels < 31) ++maxLevels;

    std::vector<GLint> sizes;  // width, height of each counted level
    GLint w = 0, h = 0;
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    copy.width = w;
    copy.height = h;
    std::size_t texels = 0;
    while (w > 0 && h > 0) {
        sizes.push_back(w);
        sizes.push_back(h);
        texels += static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        ++copy.levelCount;
        w = h = 0;
        if (copy.levelCount >= maxLevels) break;
        ::glGetTexLevelParameteriv(GL_TEXTURE_2D, copy.levelCount, GL_TEXTURE_WIDTH, &w);
        ::glGetTexLevelParameteriv(GL_TEXTURE_2D, copy.levelCount, GL_TEXTURE_HEIGHT, &h);
    }

    if (copy.levelCount > 0) {
        copy.block.assign(texels * 4, 0.0f);
        copy.levels.resize(static_cast<std::size_t>(copy.levelCount));
        float* next = copy.block.data();
        for (int i = 0; i < copy.levelCount; ++i) {
            copy.levels[static_cast<std::size_t>(i)] = next;
            ::glGetTexImage(GL_TEXTURE_2D, i, GL_RGBA, GL_FLOAT, next);
            next += static_cast<std::size_t>(sizes[2 * i]) * static_cast<std::size_t>(sizes[2 * i + 1]) * 4;
        }
    }
    cachedTextureName = name;
}
