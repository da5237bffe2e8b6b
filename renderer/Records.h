// The plain records the renderer's stages share: the vertex, the matrix,
// the software frame buffer and its record of written pixels. No GL here, so
// the stages and their tests build without it; the frame buffer's methods
// that draw or read the window are defined on the GL side (FrameBufferGL.cpp,
// in the renderer library).
//
// Conventions, stated once for the whole renderer:
// - Single precision everywhere; no fused multiply-add (the build passes
//   -ffp-contract=off), so every product is rounded before it is summed.
// - Matrix4 is column-major as glGetFloatv returns it: row r, column c at
//   index c * 4 + r.
// - Window space follows OpenGL: y grows upwards, (0, 0) is the bottom-left
//   pixel, depth runs from 0 (near) to 1 (far).
// - Software images are row-major with row 0 at the bottom.
#pragma once

#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// A vertex as OpenGL sees it; each group is handed to GL as a pointer to
// consecutive floats, so the layout must stay exactly this.
struct Vertex {
    float position[4] = {0, 0, 0, 0};  // x, y, z, w
    float color[4] = {0, 0, 0, 0};     // r, g, b, a
    float normal[3] = {0, 0, 0};       // x, y, z
    float texCoord[2] = {0, 0};        // s, t
};
static_assert(sizeof(Vertex) == 13 * sizeof(float), "Vertex must be 13 packed floats");

using VertexList = std::vector<Vertex>;

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // out[r] = m[r]*in[0] + m[4+r]*in[1] + m[8+r]*in[2] + m[12+r]*in[3], summed
    // left to right. in and out may be the same array. With SSE the four
    // rows are the four lanes of one register, each lane the same products
    // and sums in the same order, so the bits are the same.
    void transform(const float in[4], float out[4]) const {
#if defined(__SSE2__)
        const __m128 sum = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(in[0])),
                                  _mm_mul_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(in[1]))),
                       _mm_mul_ps(_mm_loadu_ps(m + 8), _mm_set1_ps(in[2]))),
            _mm_mul_ps(_mm_loadu_ps(m + 12), _mm_set1_ps(in[3])));
        _mm_storeu_ps(out, sum);
#else
        const float x = in[0], y = in[1], z = in[2], w = in[3];
        for (int r = 0; r < 4; ++r) out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
#endif
    }
};

// The space vertices are in when they are handed to the hardware.
enum PipelineStage { ObjectSpace = 0, EyeSpace = 1, ClipSpace = 2, WindowSpace = 3 };

// Flags of FrameBuffer::written: what the software wrote at a pixel since
// the pixel was last brought onto the window.
enum WrittenFlag : unsigned char { ColorWritten = 1, DepthWritten = 2 };

// A rectangle of pixels, (x, y) its bottom-left one.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The software colour and depth buffer, row 0 at the bottom.
//
// A frame can mix the two paths: some polygons drawn by the hardware into the
// window, others by the software into this buffer. So that both appear in
// drawing order, the renderer brings the software's pixels onto the window at
// every switch to the hardware and at the end of the frame (Frame.cpp), and
// only the pixels the software wrote since the last time: `written` records
// them and the pending bounds hold them, so that nothing else of the window
// is covered.
struct FrameBuffer {
    std::vector<float> color;  // width * height RGBA quadruples
    std::vector<float> depth;  // width * height values, 1.0 is far
    int width = 0;
    int height = 0;
    std::vector<unsigned char> written;  // width * height WrittenFlag sets
    // Bounds that hold every set flag (inclusive); empty, x1 < x0, exactly
    // when no flag is set.
    int pendingX0 = 0, pendingY0 = 0, pendingX1 = -1, pendingY1 = -1;

    // Same size: contents kept. Otherwise colour (0, 0, 0, 0), depth 1.0 and
    // nothing written.
    void resize(int w, int h);
    void getSize(int& w, int& h) const {
        w = width;
        h = height;
    }
    // Draws the colour array over the window (and the depth array with
    // withDepth), restoring every piece of GL state it touches.
    void Display(bool withDepth);

    bool hasPending() const { return pendingX1 >= pendingX0 && pendingY1 >= pendingY0; }
    // Widens the pending bounds to take in the rectangle x0..x1, y0..y1.
    // Called after every triangle's scan, so kept out of line and scalar
    // (WrittenPixels.cpp): a value read back from a store of another width
    // waits for that store to reach the cache (a failed store forward), and
    // the compiler's vector forms of these four minimums and maximums did
    // just that, on every triangle.
    [[gnu::noinline]] void addPending(int x0, int y0, int x1, int y1);
    // Clears every written flag; nothing is pending afterwards.
    void clearWritten();
    // Draws only the pixels written since the last call (their colour, and
    // with withDepth the depth of those whose depth was written) over the
    // window, then clears the record. A written depth reaches the window only
    // where it is nearer than the window's, as every depth the rasterizer
    // writes is. Restores every piece of GL state it touches.
    void DisplayWritten(bool withDepth);
    // Reads rectangle r of the window's depth buffer into the same place of
    // the depth array, so that the software's depth test sees what the
    // hardware drew there.
    void readWindowDepth(const PixelRect& r);
};

// The pixels of fb whose written flags include `flag`, as rectangles that
// cover exactly those pixels: runs along each row, with runs that repeat on
// the rows above merged into one rectangle. Pure arithmetic, no GL.
void writtenRects(const FrameBuffer& fb, unsigned char flag, std::vector<PixelRect>& rects);

// The smallest rectangle that holds every one of rects (empty for none).
PixelRect boundingRect(const std::vector<PixelRect>& rects);

// The colour every pixel of rects has in fb, bit for bit, or null when two
// differ or the colour holds a NaN.
const float* sharedColor(const FrameBuffer& fb, const std::vector<PixelRect>& rects);
