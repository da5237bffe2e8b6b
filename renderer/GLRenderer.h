// The renderer core: GLRenderer, which mirrors OpenGL's immediate-mode calls
// and drives each captured polygon through the pipeline. The records it
// shares with the stages are in Records.h (with the conventions of the whole
// renderer), the texture copy in TextureCopy.h.
//
// Construction makes no GL call: a renderer can exist before any window.
#pragma once

#include <optional>
#include <vector>

#include "DepthReadBack.h"
#include "HandOffBatch.h"
#include "HeldSnapshot.h"
#include "Records.h"
#include "TextureCopy.h"
#include "VertexCache.h"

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
    // Whether glEnd cuts quads and polygons as OpenGL does before it clips
    // them (Sorvex under OpenGL's rules); a plain GLRenderer hands every
    // polygon on as recorded.
    virtual bool cutsPolygonsAsOpenGL() const { return false; }
    // Stage R may leave triangles queued for another thread (Sorvex with
    // threads); finishRasterizing draws them into the frame buffer. Called
    // before the frame buffer is read or changed here; meanwhile
    // rasterizingElsewhere says the frame buffer is not to be read.
    virtual void finishRasterizing() {}
    virtual bool rasterizingElsewhere() const { return false; }
    // Takes a clip-space polygon to draw it from stage C on elsewhere (with
    // the very same results); false leaves it to the driver.
    virtual bool drawFromClipSpaceElsewhere(const VertexList&) { return false; }
    // The part of the snapshot that is the current colour, normal and texture
    // coordinates.
    void captureCurrentAttributes();
    // A caller that draws many polygons and makes no GL call of its own in
    // between (a mesh) holds the state: then only the first glBegin takes the
    // whole snapshot, and polygons handed to the hardware at the same stage
    // share one GL set-up (HeldSnapshot.h, HandOffBatch.h), restored at the
    // latest when the hold ends.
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
    // At a switch to the software with the depth test on, before it draws
    // into rectangle r (inside the frame buffer): reads the hardware's depth
    // back where r needs it, if the hardware drew since the depth there was
    // last read or cleared. Reading only what is needed keeps a small
    // software polygon after a hardware one cheap.
    void switchToSoftwareDepth(const PixelRect& r);

    void processPolygon(VertexList& polygon);
    // Draws the list with the hardware from the given space. Outside a held
    // state every piece of GL state it changes is restored before it
    // returns. While the state is held it leaves its set-up in place for the
    // next polygon handed over at the same stage (a batch), until a polygon
    // at another stage, software pixels waiting to be shown, a snapshot, a
    // primitive passed straight to GL or the end of the hold.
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
    // Read with the items above; only OpenGL's lighting rules use them.
    float materialEmission[4] = {0, 0, 0, 0};
    float lightModelAmbient[4] = {0, 0, 0, 0};
    int lightModelLocalViewer = 0;
    TextureCopy texture;
    FrameBuffer frameBuffer;

    // Recording state. On cache lines of their own: with threads, the
    // worker sets the frame buffer's pending bounds above while this thread
    // records vertices, and sharing a line made every write on either side
    // wait for the other core (the recording's copies took a third of the
    // main thread's time on a big mesh).
    alignas(64) int primitiveType = 0;
    bool recording = false;
    Vertex currentVertex;
    VertexList vertices;

    bool softwareRendering = false;
    // The software wrote at least one pixel since the last glClear.
    bool frameHasContent = false;
    int cachedTextureName = -1;

    // Window size read by the last software glClear; -1 until there was one.
    // Asking GLUT costs a round trip to the X server, so captureState reuses
    // this value instead of asking at every glBegin.
    int windowWidth = -1;
    int windowHeight = -1;

    // While the state is held, each vertex is taken to clip space once and
    // found again when a later polygon sends it (VertexCache.h); off, every
    // polygon's vertices are computed anew. The pictures are the same.
    bool reuseHeldVertices = true;

    // What the held snapshot knows (for tests of the hand-off, and for a
    // derived renderer that works differently while a mesh is drawn).
    const HeldSnapshot& heldSnapshot() const { return held_; }
    // Which parts of the window's depth are still to be read back.
    const DepthReadBack& depthReadBack() const { return depthReadBack_; }

private:
    // Working lists of glEnd and processPolygon, reused for every polygon so
    // that the per-face work allocates nothing once they have grown; their
    // contents mean nothing between calls.
    VertexList polygonScratch;
    VertexList clippedScratch;
    VertexList trianglesScratch;
    VertexList clipCopyScratch;
    VertexList cutScratch;
    VertexList missesScratch;
    std::vector<size_t> cornerSlots;
    std::vector<const Vertex*> cornerHits;

    // How processPolygon cuts a polygon of more than three vertices into
    // triangles before clipping, as OpenGL does (see glEnd): never, when one
    // of its vertices lies outside the clip volume, or always. Quads are cut
    // (0 1 3) (1 2 3), polygons into their fan around the first vertex. Set
    // by glEnd for the polygons of one recording.
    enum class CutBeforeClipping { Never, WhenOutside, Always };
    CutBeforeClipping cutBeforeClipping = CutBeforeClipping::Never;
    bool cutAsQuad = false;  // the recording is of quads

    HeldSnapshot held_;
    // The hand-off set-up kept across the polygons of a hold.
    std::optional<HandOffBatch> heldBatch_;
    DepthReadBack depthReadBack_;
    // What the held polygons' vertices became in clip space; emptied when a
    // hold starts or ends and at every whole snapshot.
    VertexCache vertexCache_;

    // While the state is held: the polygon taken to clip space (eye space,
    // stage L when lighting is on, clip space) as processPolygon takes it,
    // each vertex looked up in the cache first. False, with the polygon as
    // it was, when stage L declines; the cache then stops until the hold
    // ends or the state is captured again.
    bool toClipSpaceThroughCache(VertexList& polygon);
    // A recorded vertex lies outside the clip volume.
    bool recordingNeedsClipping() const;
    // Whether processPolygon cuts this clip-space polygon into triangles
    // before clipping (see cutBeforeClipping), and the cut, each triangle
    // clipped and drawn on its own.
    bool cutsBeforeClipping(const VertexList& polygon) const;
    void cutClipAndDraw(const VertexList& polygon);
    // processPolygon from clip space on: stages C, T, the divide and viewport
    // mapping, and stage R.
    void clipAndDraw(VertexList& polygon);
    // Stage R on each whole triangle; the hardware draws them all from
    // window space at the first one it declines.
    void rasterizeOrHandOver(const VertexList& triangles, const VertexList& clipCopy);
};
