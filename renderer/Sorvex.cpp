#include "Sorvex.h"

int numRasterized = 0;
bool perspectiveTexturing = false;
bool roundTexelCoords = false;

Sorvex::Sorvex() = default;
Sorvex::~Sorvex() = default;

bool Sorvex::lightVertices(VertexList& polygon) { return GLRenderer::lightVertices(polygon); }
bool Sorvex::clipPolygon(const VertexList& in, VertexList& out) { return GLRenderer::clipPolygon(in, out); }
bool Sorvex::triangulate(const VertexList& in, VertexList& out) { return GLRenderer::triangulate(in, out); }
bool Sorvex::rasterizeTriangle(const Vertex* w, const Vertex* c) { return GLRenderer::rasterizeTriangle(w, c); }
