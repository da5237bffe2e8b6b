// The demonstration program: one window, four scenes drawn through the Sorvex
// renderer, and keys that switch software rendering, each software stage and
// ordinary OpenGL options, so the two paths can be compared in one window.
//
// The state the GLUT callbacks share lives in the globals below. The renderer's
// own switches (softwareRendering, the four stages, the rasterizer's options)
// and its numRasterized count live in theSorvex.
#pragma once

#include <string>

#include "Mesh.h"
#include "Sorvex.h"

extern Sorvex theSorvex;
extern Sorvex* renderer;  // null until init
extern float objectOffset[3];
extern int sceneMode;
extern float spinY;
extern float spinZ;
extern unsigned int textureName;
extern Mesh* mesh;
extern bool wireframe;
extern bool lighting;
extern bool texturing;
extern bool bilinearFiltering;
extern bool mipmapping;
extern bool perspective;
extern bool depthTest;
extern bool backFaceCulling;

extern const char* const textureFileName;  // "bricks.ppm", the texture when none is named
extern const char* const meshFileName;     // "sphere.obj", the mesh when none is named

// GLUT set-up and callbacks. init reads the mesh (a file that cannot be opened
// ends the program) and the texture (any format the image loader reads; one
// that cannot be read leaves textureName 0).
void init(const char* meshPath = meshFileName, const char* texturePath = textureFileName);
void display();
void keyboard(unsigned char key, int x, int y);
void special(int key, int x, int y);

// The scenes.
void drawQuad();
void drawPolygon();
void drawMesh();

// "Software rendering:on  - L(1):off ..." for the given renderer.
std::string statusLine(const Sorvex& sorvex);
void printStatus();

// What a key does to the globals, without GL. handleKey returns true for the
// keys that print the status line.
bool handleKey(unsigned char key);
void handleSpecialKey(int key);
