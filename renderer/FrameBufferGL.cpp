// The software frame buffer's GL side: drawing the whole buffer over the
// window, drawing only the pixels the software wrote since they were last
// shown, and reading the window's depth back into the buffer. When the
// renderer calls these within a frame is decided in Frame.cpp.
#include "GLRenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "GLStateSaver.h"

namespace {

// GL state for drawing pixel rectangles at window positions: identity
// matrices, a viewport over the whole buffer, the raster position at the
// bottom-left pixel, and nothing that would alter the fragments (texturing,
// alpha test, blending, stencil, fog, zoom). Everything is put back as it
// was when it goes out of scope.
class WindowPixels {
public:
    WindowPixels(int width, int height) : width_(width), height_(height) {
        saved_.identityProjection().identityModelview();
        saved_.attributes(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                          GL_PIXEL_MODE_BIT);
        saved_.pixelStore();
        ::glViewport(0, 0, width, height);
        for (GLenum cap : {GL_DEPTH_TEST, GL_TEXTURE_2D, GL_ALPHA_TEST, GL_BLEND, GL_STENCIL_TEST, GL_FOG})
            ::glDisable(cap);
        ::glPixelZoom(1, 1);
        ::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ::glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        ::glRasterPos2f(-1, -1);
    }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // Depth pixels only reach the depth buffer through the depth test, and
    // they carry the raster colour: keep the colours, and let the depth
    // function (GL_ALWAYS: every one) choose which pixels are written.
    static void depthOnly(GLenum depthFunc) {
        ::glEnable(GL_DEPTH_TEST);
        ::glDepthFunc(depthFunc);
        ::glDepthMask(GL_TRUE);
        ::glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    }

    // Draws rectangle r at its own place from an image whose rows are
    // rowLength pixels long, r's bottom-left pixel at (skipX, skipY) in it.
    void draw(const PixelRect& r, GLenum format, const float* image, int rowLength, int skipX, int skipY) {
        moveTo(r.x, r.y);
        ::glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        ::glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipX);
        ::glPixelStorei(GL_UNPACK_SKIP_ROWS, skipY);
        ::glDrawPixels(r.width, r.height, format, GL_FLOAT, image);
    }
    // Rectangle r of an image the size of the window.
    void draw(const PixelRect& r, GLenum format, const float* image, int imageWidth) {
        draw(r, format, image, imageWidth, r.x, r.y);
    }

    // Pixels that all have one colour, drawn as flat-coloured primitives:
    // GL turns a flat colour into the window's levels exactly as it turns the
    // same float pixel (NaN aside, which is never shared), and filling costs
    // it far less than a pixel rectangle of the same size. A few rectangles
    // are filled as quads; a shape of many runs, where a quad per run would
    // cost more than the pixels, is one bitmap over its bounds, drawn in the
    // raster colour.
    void fill(const std::vector<PixelRect>& rects, const float* color) {
        GLStateSaver saved;
        saved.attributes(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT);
        // Nothing may change the colour or what is covered.
        for (GLenum cap : {GL_LIGHTING, GL_CULL_FACE, GL_POLYGON_STIPPLE, GL_POLYGON_SMOOTH, GL_TEXTURE_1D})
            ::glDisable(cap);
        ::glColor4fv(color);
        if (rects.size() <= kMostFilledRects) {
            ::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            ::glShadeModel(GL_FLAT);
            ::glMatrixMode(GL_PROJECTION);
            // Vertices at whole pixels; popped with the rest at the end.
            ::glOrtho(0, width_, 0, height_, -1, 1);
            ::glMatrixMode(GL_MODELVIEW);
            ::glBegin(GL_QUADS);
            for (const PixelRect& r : rects) {
                ::glVertex2i(r.x, r.y);
                ::glVertex2i(r.x + r.width, r.y);
                ::glVertex2i(r.x + r.width, r.y + r.height);
                ::glVertex2i(r.x, r.y + r.height);
            }
            ::glEnd();
        } else {
            const PixelRect box = boundingRect(rects);
            const int rowBytes = (box.width + 7) / 8;
            std::vector<GLubyte> bits(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(box.height), 0);
            for (const PixelRect& r : rects)
                for (int y = r.y - box.y; y < r.y - box.y + r.height; ++y)
                    for (int x = r.x - box.x; x < r.x - box.x + r.width; ++x)
                        bits[static_cast<std::size_t>(y * rowBytes + x / 8)] |= static_cast<GLubyte>(0x80 >> (x % 8));
            // The raster colour is the current colour when the position is set.
            ::glRasterPos2f(-1, -1);
            x_ = y_ = 0;
            moveTo(box.x, box.y);
            ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            ::glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            ::glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            ::glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            ::glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
            ::glBitmap(box.width, box.height, 0, 0, 0, 0, bits.data());
        }
    }

    // The window's RGBA colour over r, rows r.width long.
    static void readColor(const PixelRect& r, float* out) {
        GLint drawBuffer = GL_BACK;
        ::glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        ::glReadBuffer(static_cast<GLenum>(drawBuffer));
        ::glPixelStorei(GL_PACK_ALIGNMENT, 4);
        ::glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        ::glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        ::glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        ::glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
        ::glReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, GL_FLOAT, out);
    }

private:
    // glBitmap moves the raster position by whole pixels exactly, where a
    // glRasterPos of the corner would go through float arithmetic.
    void moveTo(int x, int y) {
        ::glBitmap(0, 0, 0, 0, static_cast<GLfloat>(x - x_), static_cast<GLfloat>(y - y_), nullptr);
        x_ = x;
        y_ = y;
    }

    // Beyond this many rectangles a bitmap costs less than a quad for each.
    static constexpr std::size_t kMostFilledRects = 16;
    GLStateSaver saved_;
    int width_, height_;
    int x_ = 0, y_ = 0;  // the raster position
};

}  // namespace

void FrameBuffer::Display(bool withDepth) {
    checkGLError("FrameBuffer::Display() - begin");
    {
        WindowPixels window(width, height);
        const PixelRect all{0, 0, width, height};
        window.draw(all, GL_RGBA, color.data(), width);
        if (withDepth) {
            WindowPixels::depthOnly(GL_ALWAYS);
            window.draw(all, GL_DEPTH_COMPONENT, depth.data(), width);
        }
    }
    checkGLError("FrameBuffer::Display() - end");
}

namespace {

// Each glDrawPixels has a fixed cost that outweighs a few hundred pixels, so
// a shape's colour (a run per row) is not drawn run by run beyond this many.
constexpr std::size_t kMostColorRects = 16;

}  // namespace

void FrameBuffer::DisplayWritten(bool withDepth) {
    if (!hasPending()) return;
    {
        std::vector<PixelRect> rects;
        WindowPixels window(width, height);
        writtenRects(*this, ColorWritten, rects);
        if (const float* shared = sharedColor(*this, rects)) {
            window.fill(rects, shared);
        } else if (rects.size() <= kMostColorRects) {
            for (const PixelRect& r : rects) window.draw(r, GL_RGBA, color.data(), width);
        } else {
            // One rectangle around them instead: where the software wrote
            // no colour it carries the window's own, read back as float,
            // which converts back to the very same value.
            const PixelRect box = boundingRect(rects);
            std::vector<float> merged(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height) * 4);
            WindowPixels::readColor(box, merged.data());
            for (int y = 0; y < box.height; ++y) {
                const std::size_t row = static_cast<std::size_t>(box.y + y) * static_cast<std::size_t>(width);
                for (int x = 0; x < box.width; ++x) {
                    const std::size_t i = row + static_cast<std::size_t>(box.x + x);
                    if (!(written[i] & ColorWritten)) continue;
                    std::copy_n(&color[4 * i], 4,
                                &merged[4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(box.width) +
                                             static_cast<std::size_t>(x))]);
                }
            }
            window.draw(box, GL_RGBA, merged.data(), box.width, 0, 0);
        }
        // Depth in one rectangle too, far (1.0) where the software wrote no
        // depth, drawn with GL_LESS: a far value never passes, and a written
        // one always does, since the software wrote it only where it was
        // nearer by more than 1e-6 than the depth it had from the window
        // (the cleared value, a read-back or its own earlier surface there).
        if (withDepth) {
            writtenRects(*this, DepthWritten, rects);
            if (!rects.empty()) {
                const PixelRect box = boundingRect(rects);
                std::vector<float> merged(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height),
                                          1.0f);
                for (int y = 0; y < box.height; ++y) {
                    const std::size_t row = static_cast<std::size_t>(box.y + y) * static_cast<std::size_t>(width);
                    float* out = &merged[static_cast<std::size_t>(y) * static_cast<std::size_t>(box.width)];
                    for (int x = 0; x < box.width; ++x) {
                        const std::size_t i = row + static_cast<std::size_t>(box.x + x);
                        if (written[i] & DepthWritten) out[x] = depth[i];
                    }
                }
                WindowPixels::depthOnly(GL_LESS);
                window.draw(box, GL_DEPTH_COMPONENT, merged.data(), box.width, 0, 0);
            }
        }
    }
    clearWritten();
}

void FrameBuffer::readWindowDepth(const PixelRect& r) {
    if (r.width <= 0 || r.height <= 0) return;
    GLStateSaver saved;
    saved.pixelStore();
    ::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ::glPixelStorei(GL_PACK_ROW_LENGTH, width);
    ::glPixelStorei(GL_PACK_SKIP_PIXELS, r.x);
    ::glPixelStorei(GL_PACK_SKIP_ROWS, r.y);
    ::glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    ::glReadPixels(r.x, r.y, r.width, r.height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
}
