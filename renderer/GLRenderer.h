// The renderer core: the records every stage shares, the software frame buffer,
// the copy of the bound texture, and GLRenderer, which mirrors OpenGL's
// immediate-mode calls and drives each captured polygon through the pipeline.
//
// Conventions, stated once for the whole renderer:
// - Single precision everywhere; no fused multiply-add (the build passes
//   -ffp-contract=off), so every product is rounded before it is summed.
// - Matrix4 is column-major as glGetFloatv returns it: row r, column c at
//   index c * 4 + r.
// - Window space follows OpenGL: y grows upwards, (0, 0) is the bottom-left
//   pixel, depth runs from 0 (near) to 1 (far).
// - Software images are row-major with row 0 at the bottom.
// - Construction makes no GL call: a renderer can exist before any window.
#pragma once

#include <vector>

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
    // left to right. in and out may be the same array.
    void transform(const float in[4], float out[4]) const {
        const float x = in[0], y = in[1], z = in[2], w = in[3];
        for (int r = 0; r < 4; ++r) out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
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
// every switch to the hardware and at the end of the frame, and only the
// pixels the software wrote since the last time: `written` records them and
// the pending bounds hold them, so that nothing else of the window is covered.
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
    void addPending(int x0, int y0, int x1, int y1);
    // Clears every written flag; nothing is pending afterwards.
    void clearWritten();
    // Draws only the pixels written since the last call (their colour, and
    // with withDepth the depth of those whose depth was written) over the
    // window, then clears the record. A written depth reaches the window only
    // where it is nearer than the window's, as every depth the rasterizer
    // writes is. Restores every piece of GL state it touches.
    void DisplayWritten(bool withDepth);
    // Reads the window's depth buffer into the depth array, so that the
    // software's depth test sees what the hardware drew.
    void readWindowDepth();
};

// The pixels of fb whose written flags include `flag`, as rectangles that
// cover exactly those pixels: runs along each row, with runs that repeat on
// the rows above merged into one rectangle. Pure arithmetic, no GL.
void writtenRects(const FrameBuffer& fb, unsigned char flag, std::vector<PixelRect>& rects);

// Float RGBA copy of the bound 2D texture with all its mipmap levels.
struct TextureCopy {
    int name = 0;
    int minFilter = 0;
    int magFilter = 0;
    int wrapS = 0;
    int wrapT = 0;
    int width = 0;
    int height = 0;
    int levelCount = 0;
    std::vector<float*> levels;  // levelCount pointers into block
    std::vector<float> block;    // every level's texels, one after another
};

// Reads one GL error; when there is one, prints
// "OpenGL ERROR: <gluErrorString>: <label>" to standard error.
void checkGLError(const char* label);

class GLRenderer {
public:
    GLRenderer();
    virtual ~GLRenderer();
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    // The four pipeline stages. The base versions decline (return false), so
    // a plain GLRenderer hands every polygon to the hardware at the first
    // stage the driver reaches.
    virtual bool lightVertices(VertexList& polygon);
    virtual bool clipPolygon(const VertexList& in, VertexList& out);
    virtual bool triangulate(const VertexList& in, VertexList& out);
    virtual bool rasterizeTriangle(const Vertex* windowTriangle, const Vertex* clipTriangle);
    // Snapshot of the GL state that matters for drawing; needs a current context.
    virtual void captureState();
    // The part of the snapshot that is the current colour, normal and texture
    // coordinates.
    void captureCurrentAttributes();
    // A caller that draws many polygons and makes no GL call of its own in
    // between (a mesh) holds the state: then only the first glBegin takes the
    // whole snapshot and the others only the current attributes. Nothing
    // else of the snapshot can change in between: the other GL calls made
    // there are the renderer's own (the hand-off, the written pixels'
    // display, the depth read-back), and each restores every piece of state
    // it touches - except the current attributes, which are asked again.
    void holdCapturedState(bool hold);

    // Mirrors of the immediate-mode calls.
    void glBegin(unsigned int type);
    void glVertex4f(float x, float y, float z, float w);
    void glColor4f(float r, float g, float b, float a);
    void glNormal3f(float x, float y, float z);
    void glTexCoord2f(float s, float t);
    void glEnd();

    void glClear(unsigned int mask);
    void displayFrameBuffer(bool withDepth);
    // At a switch to the hardware within a frame: brings the software's
    // pending pixels, with their depth, onto the window so the hardware draws
    // over or behind them, and notes that the window now holds hardware
    // pixels the software has not seen.
    void switchToHardware();
    // At a switch to the software with the depth test on: reads the
    // hardware's depth back once, if the hardware drew since the last time.
    void switchToSoftwareDepth();

    void processPolygon(VertexList& polygon);
    void passVerticesToGL(const VertexList& list, PipelineStage stage, bool asTriangles);
    void readBackTexture(TextureCopy& texture);

    // Snapshot taken by captureState at the last captured glBegin.
    int lightingEnabled = 0;
    int depthTestEnabled = 0;
    int texture2DEnabled = 0;
    int cullFaceEnabled = 0;
    int viewport[4] = {0, 0, 0, 0};
    Matrix4 projectionMatrix;
    Matrix4 modelviewMatrix;
    float materialAmbient[4] = {0, 0, 0, 0};
    float materialDiffuse[4] = {0, 0, 0, 0};
    float materialSpecular[4] = {0, 0, 0, 0};
    float materialShininess = 0;
    float lightAmbient[4] = {0, 0, 0, 0};
    float lightDiffuse[4] = {0, 0, 0, 0};
    float lightSpecular[4] = {0, 0, 0, 0};
    float lightPosition[4] = {0, 0, 0, 0};
    int light0Enabled = 0;
    TextureCopy texture;
    FrameBuffer frameBuffer;

    // Recording state.
    int primitiveType = 0;
    bool recording = false;
    Vertex currentVertex;
    VertexList vertices;

    bool softwareRendering = false;
    // The software wrote at least one pixel since the last glClear.
    bool frameHasContent = false;
    // The hardware drew since the frame buffer's depth last matched the
    // window's (the last software glClear or depth read-back).
    bool softwareDepthStale = false;
    int cachedTextureName = -1;

    // Window size read by the last software glClear; -1 until there was one.
    // Asking GLUT costs a round trip to the X server, so captureState reuses
    // this value instead of asking at every glBegin.
    int windowWidth = -1;
    int windowHeight = -1;

    bool stateHeld = false;          // holdCapturedState(true) is in force
    bool heldStateCaptured = false;  // and a glBegin took the whole snapshot since

    // Working lists of glEnd and processPolygon, reused for every polygon so
    // that the per-face work allocates nothing once they have grown; their
    // contents mean nothing between calls.
    VertexList polygonScratch;
    VertexList clippedScratch;
    VertexList trianglesScratch;
    VertexList clipCopyScratch;
};
