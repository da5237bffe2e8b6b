// The demonstration program: one window, four scenes drawn through the Sorvex
// renderer, and keys that switch software rendering, each software stage and
// ordinary OpenGL options, so the two paths can be compared in one window.
//
// This is the GL side: set-up, the frame, the scenes and the GLUT callbacks.
// The program's settings and its keys are in CorvaneState.h. The renderer's
// own switches (softwareRendering, the four stages, the rasterizer's options)
// and its numRasterized count live in theSorvex.
#pragma once

#include <cstdint>
#include <vector>

#include "Agreement.h"
#include "CorvaneState.h"
#include "Mesh.h"
#include "Sorvex.h"

extern Sorvex theSorvex;  // the one renderer: every scene draws through it
extern unsigned int textureName;
extern Mesh* mesh;  // null until init
extern double meshRadius;  // the mesh's bounding sphere about its box's centre, for the fit

// The switches of theSorvex and the rasterizer that the keys flip.
RendererSwitches rendererSwitches();

// GLUT set-up and callbacks. init reads the texture (any format the image
// loader reads; one that cannot be read leaves textureName 0) and the mesh (a
// file that cannot be used ends the program with status -1 after the reader's
// one line on standard error).
void init(const char* meshPath = meshFileName, const char* texturePath = textureFileName);
void display();
void keyboard(unsigned char key, int x, int y);
void special(int key, int x, int y);
// The mouse: a left drag turns the quad or the mesh, the wheel moves it nearer
// or farther, a right click prints the pixel's values.
void mouse(int button, int state, int x, int y);
void motion(int x, int y);

// The whole frame in the back buffer, without the swap: display() is this
// and glutSwapBuffers, and tests read the back buffer in between. With the
// comparison view on, the frame is drawn by the hardware and with the
// software settings, and the difference picture of the two (Agreement.h) is
// left in the back buffer instead, with the agreement line printed.
void drawFrame();

// The frame as each path draws it, read back: RGB bytes and depths, rows
// bottom first; the difference picture once measured.
struct PathPictures {
    int width = 0, height = 0;
    bool softwareOn = false;  // software rendering was on for the second drawing
    std::vector<std::uint8_t> hardware, software, difference;
    std::vector<float> hardwareDepth, softwareDepth;  // read only when asked for
    double hardwareMs = 0, softwareMs = 0;
};

// Draws the frame with the hardware alone and then with the software settings
// as they are, reading each back (with its depth when withDepth), as the
// comparison view does; the second drawing is left in the back buffer.
// countLine: scene 4's second drawing prints its count, as a shown frame does.
void drawPathPictures(int w, int h, PathPictures& out, bool withDepth, bool countLine);
// The agreement of the two pictures, leaving their difference picture.
PictureAgreement measurePathPictures(PathPictures& pictures);
// The comparison view's own reading and drawing of the window (w x h, rows
// bottom first): its RGB bytes and its depths, from the buffer being drawn,
// and an RGB picture over all of it. Each puts back the GL state it sets.
void readWindow(int w, int h, std::vector<std::uint8_t>& out);
void readWindowDepth(int w, int h, std::vector<float>& out);
void drawWindowPicture(int w, int h, const std::vector<std::uint8_t>& rgb);

// The pixel at GLUT's window place (x, y), y downwards: one line on standard
// output with what each path drew there (PixelReport.h), drawn afresh.
void askPixel(int windowX, int windowY);
// The three pictures of the frame as PNG files in the working directory, and
// one line with their paths or why they could not be written.
void saveWindowPictures();
// What a key asked of the window, with the pointer at (x, y).
void runWindowRequest(WindowRequest request, int x, int y);

// The scenes.
void drawQuad();
void drawPolygon();
void drawMesh();

void printStatus();
