// The renderer core: GLRenderer, which mirrors OpenGL's immediate-mode calls
// and drives each captured polygon through the pipeline. The records it
// shares with the stages are in Records.h (with the conventions of the whole
// renderer), the texture copy in TextureCopy.h.
//
// Construction makes no GL call: a renderer can exist before any window.
#pragma once

#include <vector>

#include "Records.h"
#include "TextureCopy.h"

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
    // The part of the snapshot that is the current colour, normal and texture
    // coordinates.
    void captureCurrentAttributes();
    // A caller that draws many polygons and makes no GL call of its own in
    // between (a mesh) holds the state: then only the first glBegin takes the
    // whole snapshot and the others only the current attributes. Nothing
    // else of the snapshot can change in between: the other GL calls made
    // there are the renderer's own (the hand-off, the written pixels'
    // display, the depth read-back), and each restores every piece of state
    // it touches by the time the hold ends - except the current attributes,
    // which the hand-off sets to those of the last vertex it sent, and which
    // the renderer then knows without asking.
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
    // next polygon handed over at the same stage (a batch); any other GL
    // call of the renderer, and the end of the hold, closes the batch first.
    void passVerticesToGL(const VertexList& list, PipelineStage stage, bool asTriangles);
    // Restores the GL state of an open hand-off batch; nothing when none is open.
    void closeHandOffBatch();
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
    // While softwareDepthStale: the rectangle read back since (width 0: none).
    // The software writes depth only inside it, so the depth outside it
    // is still to be read from the window.
    PixelRect depthReadBack;
    int cachedTextureName = -1;

    // Window size read by the last software glClear; -1 until there was one.
    // Asking GLUT costs a round trip to the X server, so captureState reuses
    // this value instead of asking at every glBegin.
    int windowWidth = -1;
    int windowHeight = -1;

    bool stateHeld = false;          // holdCapturedState(true) is in force
    bool heldStateCaptured = false;  // and a glBegin took the whole snapshot since
    // GL's current colour, normal or texture coordinates may differ from
    // heldAttributes (what the last snapshot read, or what the last hand-off
    // sent).
    bool currentAttributesChanged = true;
    Vertex heldAttributes;
    // A hand-off batch holds its GL set-up for this stage (see passVerticesToGL).
    bool handOffBatchOpen = false;
    PipelineStage handOffBatchStage = ObjectSpace;
    void keepHeldAttributes();
    void restoreHeldAttributes();

    // Working lists of glEnd and processPolygon, reused for every polygon so
    // that the per-face work allocates nothing once they have grown; their
    // contents mean nothing between calls.
    VertexList polygonScratch;
    VertexList clippedScratch;
    VertexList trianglesScratch;
    VertexList clipCopyScratch;

    // How processPolygon cuts a polygon of more than three vertices into
    // triangles before clipping, as OpenGL does (see glEnd): never, when one
    // of its vertices lies outside the clip volume, or always. Quads are cut
    // (0 1 3) (1 2 3), polygons into their fan around the first vertex. Set
    // by glEnd for the polygons of one recording.
    enum class CutBeforeClipping { Never, WhenOutside, Always };
    CutBeforeClipping cutBeforeClipping = CutBeforeClipping::Never;
    bool cutAsQuad = false;  // the recording is of quads
    VertexList cutScratch;

private:
    // A recorded vertex lies outside the clip volume.
    bool recordingNeedsClipping() const;
    // processPolygon from clip space on: stages C, T, the divide and viewport
    // mapping, and stage R.
    void clipAndDraw(VertexList& polygon);
};
