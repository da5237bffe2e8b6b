// Sorvex's construction and the program-wide settings its rasterizer reads.
// The four stages live in Lighting.cpp, Clipping.cpp, Triangulation.cpp and
// Rasterizer.cpp.
#include "Sorvex.h"

int numRasterized = 0;
bool perspectiveTexturing = false;
bool roundTexelCoords = false;

// Every stage starts switched off (the member initialisers), so a fresh
// Sorvex draws exactly as the hardware does.
Sorvex::Sorvex() = default;

// The frame buffer, the texture copy and the recorded vertices belong to
// GLRenderer, whose destructor releases them.
Sorvex::~Sorvex() = default;
