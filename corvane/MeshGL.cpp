// The mesh drawn through the program's renderer; the reader itself (Mesh.cpp)
// needs no renderer and no GL.
#include "Corvane.h"

void Mesh::draw() const { drawTo(*renderer, meshCentre(boundsMin, boundsMax)); }
