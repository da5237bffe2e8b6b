// Set-up, the display callback and the scenes. Every frame is rebuilt from the
// globals: matrices, light, material and enables are set here each time, and
// what a scene enables it disables again before the next frame.
#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "Agreement.h"
#include "Corvane.h"
#include "GLStateSaver.h"
#include "ModelFit.h"
#include "PictureFiles.h"
#include "PixelReport.h"
#include "TextureFit.h"
#include "TextureUpload.h"
#include "image_file.h"

// The mesh reader names its faces' primitive without a GL header.
static_assert(kPolygonMode == GL_POLYGON);

Sorvex theSorvex;
unsigned int textureName = 0;
Mesh* mesh = nullptr;
double meshRadius = 0;

void init(const char* meshPath, const char* texturePath) {
    const GLfloat noAmbient[4] = {0, 0, 0, 0};
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    glEnable(GL_NORMALIZE);
    // The grid the hardware snaps window positions to; the software follows
    // it under OpenGL's rules.
    GLint subpixelBits = theSorvex.rules.subpixelBits;
    glGetIntegerv(GL_SUBPIXEL_BITS, &subpixelBits);
    theSorvex.rules.subpixelBits = subpixelBits;
    std::string threadsMessage;
    theSorvex.threads = sorvexThreads(std::getenv("CORVANE_THREADS"), std::thread::hardware_concurrency(), threadsMessage);
    if (!threadsMessage.empty()) std::printf("%s\n", threadsMessage.c_str());

    // The quad is drawn with GL_DECAL, where texture alpha would blend in the
    // vertex colours: alpha is composed over black instead, as the viewer
    // shows an image on its own.
    ImageData texture;
    if (readImageFile(texturePath, AlphaMode::Flatten, texture) == ImageStatus::Ok) {
        // The software keeps a float RGBA copy of every level: a texture held
        // to 4096 a side keeps that copy within a few hundred megabytes.
        constexpr int kTextureSide = 4096;
        PixelCopy reduced;
        const unsigned char* pixels = texture.pixels;
        int width = texture.width, height = texture.height;
        if (!fitsWithin(width, height, kTextureSide)) {
            reduced = fitWithin(texture.pixels, width, height, 3, kTextureSide);
            std::printf("Texture %s is %d x %d, more than %d on a side; drawn from a %d x %d copy.\n", texturePath,
                        width, height, kTextureSide, reduced.width, reduced.height);
            pixels = reduced.pixels.data();
            width = reduced.width;  // 0 x 0 when memory ran out: GLU then says it cannot
            height = reduced.height;
        }
        // GLU scales any size to powers of two within GL's largest texture.
        TextureSettings settings;
        settings.minFilter = GL_LINEAR_MIPMAP_LINEAR;
        settings.mipmaps = true;
        const MadeTexture made = makeTexture(pixels, width, height, 3, settings);
        textureName = made.name;
        if (made.error != 0) {
            const GLubyte* reason = gluErrorString(made.error);
            std::printf("Cannot make a texture of %s: %s.\n", texturePath,
                        reason ? reinterpret_cast<const char*>(reason) : "GLU error");
        }
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        delete[] texture.pixels;  // GL keeps its own copy of every level
    }

    // The program has nothing to show without its mesh.
    mesh = new Mesh;
    if (const MeshFileResult read = mesh->readFile(meshPath); !read.ok) {
        std::fprintf(stderr, "%s\n", read.message.c_str());
        std::exit(-1);
    }
    meshRadius = boundingRadius(mesh->positions, meshCentre(mesh->boundsMin, mesh->boundsMax));
}

static_assert(specialKey::F1 == GLUT_KEY_F1 && specialKey::F2 == GLUT_KEY_F2 && specialKey::F3 == GLUT_KEY_F3 &&
              specialKey::F4 == GLUT_KEY_F4);
static_assert(specialKey::Left == GLUT_KEY_LEFT && specialKey::Up == GLUT_KEY_UP &&
              specialKey::Right == GLUT_KEY_RIGHT && specialKey::Down == GLUT_KEY_DOWN &&
              specialKey::PageUp == GLUT_KEY_PAGE_UP && specialKey::PageDown == GLUT_KEY_PAGE_DOWN &&
              specialKey::Home == GLUT_KEY_HOME);
static_assert(mouseButton::Left == GLUT_LEFT_BUTTON && mouseButton::Middle == GLUT_MIDDLE_BUTTON &&
              mouseButton::Right == GLUT_RIGHT_BUTTON);

namespace {

// Identity matrices, the viewport inside a 100-pixel border, the cleared
// window and the background over the whole viewport, drawn while both matrices
// are the identity; bluish when software rendering is on.
void drawBackground(int w, int h) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // A window under 200 pixels leaves no room inside the border: an empty
    // viewport, since GL refuses a negative one.
    glViewport(100, 100, std::max(w - 200, 0), std::max(h - 200, 0));

    glClearColor(0, 0, 0, 1);
    theSorvex.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    theSorvex.glColor4f(0.2f, 0.2f, theSorvex.softwareRendering ? 0.4f : 0.2f, 1);
    theSorvex.glBegin(GL_QUADS);
    theSorvex.glVertex4f(-1, -1, -1, 1);
    theSorvex.glVertex4f(1, -1, -1, 1);
    theSorvex.glVertex4f(1, 1, -1, 1);
    theSorvex.glVertex4f(-1, 1, -1, 1);
    theSorvex.glEnd();
}

// Culling, outlines and the depth test for the scene. Set after the
// background, which keeps the previous frame's culling.
void setFaceAndDepthOptions(bool culling, bool outlines, bool depth) {
    if (culling) {
        glFrontFace(GL_CCW);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (outlines) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (depth) glEnable(GL_DEPTH_TEST);
}

// Perspective: 60 degrees that fit [-1, 1] at the origin, the eye on +z.
// Otherwise a flat projection that only turns z round, so that depth grows
// away from the viewer.
void setCamera(bool perspectiveCamera, int w, int h) {
    if (perspectiveCamera) {
        const float d = 1.0f / std::tan(std::numbers::pi_v<float> / 6.0f);  // sqrt(3): 60 degrees fit [-1, 1]
        const float zNear = d - 1.0f;
        const float zFar = zNear + 2.0f;
        glMatrixMode(GL_PROJECTION);
        gluPerspective(60, static_cast<double>(w) / h, zNear, zFar);
        glMatrixMode(GL_MODELVIEW);
        gluLookAt(0, 0, d, 0, 0, 0, 0, 1, 0);
    } else {
        glMatrixMode(GL_PROJECTION);
        glScalef(1, 1, -1);
        glMatrixMode(GL_MODELVIEW);
    }
}

// Light 0 and the material; only used while GL_LIGHTING is on.
void setLightAndMaterial() {
    // Given under an identity modelview, so the position is in eye coordinates.
    const GLfloat lightPosition[4] = {1, 1, 1, 0};
    const GLfloat lightAmbient[4] = {0.1f, 0.1f, 0.1f, 1};
    const GLfloat white[4] = {1, 1, 1, 1};
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glEnable(GL_LIGHT0);
    glPopMatrix();

    const GLfloat materialColor[4] = {0.4f, 0.8f, 0.2f, 1};
    const GLfloat materialSpecular[4] = {0.4f, 0.4f, 0.4f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, materialColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, materialSpecular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 32);
    glMaterialfv(GL_BACK, GL_EMISSION, white);
}

// Draws the mesh without printing its count: drawMesh is this and the count.
void drawMeshOnly(int w, int h);

// countLine: scene 4 prints its numRasterized line (only for the frame shown).
void drawScene(int scene, bool countLine) {
    switch (scene) {
        case 1: drawQuad(); break;
        case 2: drawQuad(); drawPolygon(); break;
        case 3: drawPolygon(); break;
        case 4:
            if (countLine) {
                drawMesh();
            } else {
                drawMeshOnly(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
            }
            break;
        default: break;
    }
}

// Resets what the scene options changed, then shows the pixels the software
// wrote since it last handed over to the hardware; with depth, their depth
// too, so that the window's depth is the frame's on either path.
void showFrameBuffer(bool depth) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    theSorvex.displayFrameBuffer(depth);
}

// Where the quad and the mesh stand, on the modelview: moved by offset, turned
// about y, then about z, then scaled about their origin. The trackball's turn
// comes after the move, so that it turns the object about its own centre and
// the view's axes, whatever the keys did; both paths read it from the
// modelview.
void multObjectTransform(const float offset[3], const Turn& turn, float turnY, float turnZ, float scale) {
    glTranslatef(offset[0], offset[1], offset[2]);
    float turnMatrixColumns[16];
    turnMatrix(turn, turnMatrixColumns);
    glMultMatrixf(turnMatrixColumns);
    glRotatef(turnY, 0, 1, 0);
    glRotatef(turnZ, 0, 0, 1);
    glScalef(scale, scale, scale);
}

// The scene's frame in the back buffer, from the background to the software's
// pixels (and their depth with softwareDepth).
void drawSceneFrame(int w, int h, bool countLine, bool softwareDepth = false) {
    drawBackground(w, h);
    setFaceAndDepthOptions(backFaceCulling, wireframe, depthTest);
    setCamera(perspective, w, h);
    setLightAndMaterial();
    checkGLError("display() - 2");
    drawScene(sceneMode, countLine);
    showFrameBuffer(softwareDepth);
}

PathPictures comparison;  // the comparison view's, kept so that a frame of the same size allocates nothing

}  // namespace

// The window's colour, read from the buffer being drawn, as RGB bytes.
void readWindow(int w, int h, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    GLStateSaver saved;
    saved.attributes(GL_PIXEL_MODE_BIT).pixelStore();  // the read buffer, the packing
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glReadBuffer(static_cast<GLenum>(drawBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, out.data());
}

// Covers the window with an RGB picture of its size, bottom row first, and
// puts back every state it sets: matrices, viewport, raster position, the
// enables and the unpacking.
void drawWindowPicture(int w, int h, const std::vector<std::uint8_t>& rgb) {
    GLStateSaver saved;
    saved.identityProjection().identityModelview();
    saved.attributes(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    saved.pixelStore();
    glViewport(0, 0, w, h);
    // Pixel rectangles are textured, fogged, tested and blended like any fragment.
    for (GLenum cap : {GL_DEPTH_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_ALPHA_TEST, GL_BLEND, GL_STENCIL_TEST, GL_FOG,
                       GL_SCISSOR_TEST, GL_COLOR_LOGIC_OP, GL_DITHER})
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelZoom(1, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glRasterPos2f(-1, -1);
    glDrawPixels(w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
}

// The window's depth, read from the buffer being drawn, 0 near to 1 far.
void readWindowDepth(int w, int h, std::vector<float>& out) {
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    GLStateSaver saved;
    saved.pixelStore();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, out.data());
}

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The comparison view: the frame drawn by both paths and their difference
// picture shown in their place.
void drawComparisonFrame(int w, int h) {
    drawPathPictures(w, h, comparison, false, true);
    const PictureAgreement a = measurePathPictures(comparison);
    drawWindowPicture(w, h, comparison.difference);
    std::printf("Agreement: %.1f %% of %ld drawn pixels (%ld software only, %ld hardware only; "
                "hardware %.1f ms, software %.1f ms)\n",
                100.0 * a.share(), a.drawn, a.softwareOnly, a.hardwareOnly, comparison.hardwareMs,
                comparison.softwareMs);
}

int viewportSide(int w, int h) { return std::max(std::min(w, h) - 200, 1); }

}  // namespace

void drawPathPictures(int w, int h, PathPictures& out, bool withDepth, bool countLine) {
    using Clock = std::chrono::steady_clock;
    const bool software = theSorvex.softwareRendering;
    out.width = w;
    out.height = h;
    out.softwareOn = software;

    const Clock::time_point hardwareStart = Clock::now();
    theSorvex.softwareRendering = false;
    drawSceneFrame(w, h, false);
    readWindow(w, h, out.hardware);
    if (withDepth) readWindowDepth(w, h, out.hardwareDepth);
    theSorvex.softwareRendering = software;
    out.hardwareMs = millisecondsSince(hardwareStart);

    // Only this drawing may print scene 4's count, so it counts the
    // software's triangles as the normal view would. With depth, the
    // software's last pixels bring their depth too, so that the window's depth
    // is this drawing's, whichever path drew each pixel.
    const Clock::time_point softwareStart = Clock::now();
    drawSceneFrame(w, h, countLine, withDepth);
    if (withDepth) readWindowDepth(w, h, out.softwareDepth);
    readWindow(w, h, out.software);
    out.softwareMs = millisecondsSince(softwareStart);
}

PictureAgreement measurePathPictures(PathPictures& p) {
    return measureAgreement({p.width, p.height, p.hardware.data()}, {p.width, p.height, p.software.data()},
                            agreementTolerance, corvaneBackgrounds, &p.difference);
}

void askPixel(int windowX, int windowY) {
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    PixelQuery q;
    q.x = windowX;
    q.y = h - 1 - windowY;  // GLUT counts from the top, GL from the bottom
    q.windowWidth = w;
    q.windowHeight = h;
    q.viewportX = 100;
    q.viewportY = 100;
    q.viewportWidth = std::max(w - 200, 0);
    q.viewportHeight = std::max(h - 200, 0);
    q.comparisonView = compareView;
    if (placeOf(q) == PixelPlace::Viewport) {
        static PathPictures pictures;
        drawPathPictures(w, h, pictures, true, false);
        const std::size_t i =
            static_cast<std::size_t>(q.y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(q.x);
        auto colorAt = [i](const std::vector<std::uint8_t>& rgb) {
            return PixelColor{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
        };
        q.hardware = {"hardware", true, colorAt(pictures.hardware), pictures.hardwareDepth[i]};
        q.software.push_back(
            {"software", pictures.softwareOn, colorAt(pictures.software), pictures.softwareDepth[i]});
        if (pictures.softwareOn) {
            // The same frame under the other rule set, so the line tells
            // whether the pixel differs under each.
            PipelineRules& rules = theSorvex.rules;
            rules.openGL = !rules.openGL;
            drawSceneFrame(w, h, false, true);
            readWindowDepth(w, h, pictures.softwareDepth);
            readWindow(w, h, pictures.software);
            rules.openGL = !rules.openGL;
            q.software.push_back({rules.openGL ? "software as designed" : "software under OpenGL's rules", true,
                                  colorAt(pictures.software), pictures.softwareDepth[i]});
        }
    }
    std::fputs(pixelReport(q).c_str(), stdout);
}

void saveWindowPictures() {
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    static PathPictures pictures;
    static int nextNumber = 1;
    drawPathPictures(w, h, pictures, false, false);
    measurePathPictures(pictures);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        std::printf("Cannot save the pictures: the working directory: %s.\n", error.message().c_str());
        return;
    }
    const SaveResult saved = savePictures(folder,
                                          {{"hardware", w, h, pictures.hardware.data()},
                                           {"software", w, h, pictures.software.data()},
                                           {"difference", w, h, pictures.difference.data()}},
                                          nextNumber);
    std::fputs(saved.message.c_str(), stdout);
}

RendererSwitches rendererSwitches() {
    return {theSorvex.softwareRendering,    theSorvex.lightingStageOn,      theSorvex.clippingStageOn,
            theSorvex.triangulationStageOn, theSorvex.rasterizationStageOn,
            theSorvex.rasterOptions.perspectiveTexturing, theSorvex.rasterOptions.roundTexelCoords,
            theSorvex.rules.openGL};
}

void printStatus() { std::fputs(statusLine(rendererSwitches()).c_str(), stdout); }

void drawFrame() {
    checkGLError("display() - begin");
    const int w = glutGet(GLUT_WINDOW_WIDTH);
    const int h = glutGet(GLUT_WINDOW_HEIGHT);
    if (compareView) {
        drawComparisonFrame(w, h);
    } else {
        drawSceneFrame(w, h, true);
    }
}

void display() {
    drawFrame();
    glutSwapBuffers();
    checkGLError("display() - end");
}

void drawQuad() {
    if (texturing) {
        glBindTexture(GL_TEXTURE_2D, textureName);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, bilinearFiltering ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapping ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
        glEnable(GL_TEXTURE_2D);
    }
    if (lighting) glEnable(GL_LIGHTING);

    glPushMatrix();
    multObjectTransform(objectOffset, trackball.turn(), spinY, spinZ, 0.5f);

    // t = 0 along the top edge puts the image's first row at the top.
    theSorvex.glBegin(GL_QUADS);
    theSorvex.glNormal3f(0, 0, 1);
    theSorvex.glColor4f(1, 1, 0, 1);
    theSorvex.glTexCoord2f(0, 1);
    theSorvex.glVertex4f(-1, -1, 0, 1);
    theSorvex.glColor4f(0, 0, 1, 1);
    theSorvex.glTexCoord2f(1, 1);
    theSorvex.glVertex4f(1, -1, 0, 1);
    theSorvex.glColor4f(1, 0, 1, 1);
    theSorvex.glTexCoord2f(1, 0);
    theSorvex.glVertex4f(1, 1, 0, 1);
    theSorvex.glColor4f(1, 0, 0, 1);
    theSorvex.glTexCoord2f(0, 0);
    theSorvex.glVertex4f(-1, 1, 0, 1);
    theSorvex.glEnd();

    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
}

void drawPolygon() {
    theSorvex.glColor4f(1, 0, 0, 1);
    theSorvex.glBegin(GL_POLYGON);
    theSorvex.glNormal3f(0, 0, 1);
    theSorvex.glVertex4f(-1.2f, -1.2f, 0, 1);
    theSorvex.glVertex4f(0.7f, -1.1f, 0, 1);
    theSorvex.glVertex4f(1.2f, 0.1f, 0, 1);
    theSorvex.glVertex4f(0.1f, 0.6f, 0, 1);
    theSorvex.glVertex4f(-0.5f, 0.4f, 0, 1);
    theSorvex.glEnd();
}

void drawMesh() {
    drawMeshOnly(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    std::printf("numRasterized = %d\n", theSorvex.numRasterized);
}

namespace {

// w x h: the window, whose shape the perspective camera takes.
void drawMeshOnly(int w, int h) {
    if (lighting) glEnable(GL_LIGHTING);
    theSorvex.finishRasterizing();  // the background's triangles are counted before the count starts
    theSorvex.numRasterized = 0;

    const float scale =
        fitModel ? fitScale(meshRadius, {perspective, w, h}) : meshScale(mesh->boundsMin, mesh->boundsMax);
    glPushMatrix();
    multObjectTransform(objectOffset, trackball.turn(), spinY, spinZ, scale);
    theSorvex.glColor4f(0.4f, 1, 1, 1);
    mesh->draw(theSorvex, meshCentre(mesh->boundsMin, mesh->boundsMax));
    glPopMatrix();
    glDisable(GL_LIGHTING);
}

}  // namespace

void keyboard(unsigned char key, int x, int y) {
    std::fputs(handleKey(key, rendererSwitches()).c_str(), stdout);
    runWindowRequest(takeWindowRequest(), x, y);
    glutPostRedisplay();
}

void runWindowRequest(WindowRequest request, int x, int y) {
    if (request == WindowRequest::AskPixel) askPixel(x, y);
    if (request == WindowRequest::SavePictures) saveWindowPictures();
}

void mouse(int button, int state, int x, int y) {
    const MouseResult r = handleMouseButton(button, state == GLUT_DOWN, x, y, rendererSwitches());
    if (r == MouseResult::AskPixel) askPixel(x, y);
    if (r != MouseResult::Nothing) glutPostRedisplay();
}

void motion(int x, int y) {
    const int side = viewportSide(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    if (handleMouseMotion(x, y, side) == MouseResult::Redraw) glutPostRedisplay();
}

void special(int key, int, int) {
    handleSpecialKey(key, rendererSwitches());
    glutPostRedisplay();
}
