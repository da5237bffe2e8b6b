// Sorvex's construction and its four stages: each checks its switch and runs
// its kernel (Lighting.cpp, Clipping.cpp, Triangulation.cpp, Rasterizer.cpp)
// on what the renderer captured at glBegin.
#include "Sorvex.h"

#include <algorithm>

// Every stage starts switched off (the member initialisers), so a fresh
// Sorvex draws exactly as the hardware does.
Sorvex::Sorvex() = default;

// The frame buffer, the texture copy and the recorded vertices belong to
// GLRenderer, whose destructor releases them.
Sorvex::~Sorvex() = default;

LightingInputs Sorvex::lightingInputs() const {
    LightingInputs in;
    std::copy_n(materialAmbient, 4, in.materialAmbient);
    std::copy_n(materialDiffuse, 4, in.materialDiffuse);
    std::copy_n(materialSpecular, 4, in.materialSpecular);
    in.materialShininess = materialShininess;
    std::copy_n(lightAmbient, 4, in.lightAmbient);
    std::copy_n(lightDiffuse, 4, in.lightDiffuse);
    std::copy_n(lightSpecular, 4, in.lightSpecular);
    std::copy_n(lightPosition, 4, in.lightPosition);
    in.light0Enabled = light0Enabled != 0;
    return in;
}

RasterInputs Sorvex::rasterInputs() const {
    return RasterInputs{depthTestEnabled != 0, cullFaceEnabled != 0, texture2DEnabled != 0, &texture, rasterOptions};
}

bool Sorvex::lightVertices(VertexList& polygon) {
    if (!lightingStageOn) return false;
    stage::light(lightingInputs(), polygon);
    return true;
}

bool Sorvex::clipPolygon(const VertexList& in, VertexList& out) {
    if (!clippingStageOn) return false;
    stage::clip(in, out);
    return true;
}

bool Sorvex::triangulate(const VertexList& in, VertexList& out) {
    if (!triangulationStageOn) return false;
    stage::triangulate(in, out);
    return true;
}

bool Sorvex::rasterizeTriangle(const Vertex* windowTriangle, const Vertex* clipTriangle) {
    if (!rasterizationStageOn) return false;
    // The depth test must see what the hardware drew earlier in the frame.
    if (depthTestEnabled) switchToSoftwareDepth();
    stage::rasterize(rasterInputs(), windowTriangle, clipTriangle, frameBuffer, numRasterized);
    return true;
}
