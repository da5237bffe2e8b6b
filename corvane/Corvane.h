// The demonstration program: one window, four scenes drawn through the Sorvex
// renderer, and keys that switch software rendering, each software stage and
// ordinary OpenGL options, so the two paths can be compared in one window.
//
// This is the GL side: set-up, the frame, the scenes and the GLUT callbacks.
// The program's settings and its keys are in CorvaneState.h. The renderer's
// own switches (softwareRendering, the four stages, the rasterizer's options)
// and its numRasterized count live in theSorvex.
#pragma once

#include "CorvaneState.h"
#include "Mesh.h"
#include "Sorvex.h"

extern Sorvex theSorvex;  // the one renderer: every scene draws through it
extern unsigned int textureName;
extern Mesh* mesh;  // null until init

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

// The whole frame in the back buffer, without the swap: display() is this
// and glutSwapBuffers, and tests read the back buffer in between. With the
// comparison view on, the frame is drawn by the hardware and with the
// software settings, and the difference picture of the two (Agreement.h) is
// left in the back buffer instead, with the agreement line printed.
void drawFrame();

// The scenes.
void drawQuad();
void drawPolygon();
void drawMesh();

void printStatus();
