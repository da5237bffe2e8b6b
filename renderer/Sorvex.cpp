// Sorvex's construction and its four stages: each checks its switch and runs
// its kernel (Lighting.cpp, Clipping.cpp, Triangulation.cpp, Rasterizer.cpp)
// on what the renderer captured at glBegin.
#include "Sorvex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The pixels the rasterizer may scan for a window-space triangle: its bounding
// box, with whole pixels, inside the frame buffer (or all of it when a corner
// is not finite, which draws nothing anyway).
PixelRect scanBounds(const Vertex* t, int width, int height) {
    double xmin = t[0].position[0], xmax = xmin, ymin = t[0].position[1], ymax = ymin;
    for (int i = 1; i < 3; ++i) {
        xmin = std::min(xmin, static_cast<double>(t[i].position[0]));
        xmax = std::max(xmax, static_cast<double>(t[i].position[0]));
        ymin = std::min(ymin, static_cast<double>(t[i].position[1]));
        ymax = std::max(ymax, static_cast<double>(t[i].position[1]));
    }
    if (!std::isfinite(xmin + xmax + ymin + ymax)) return {0, 0, width, height};
    const double x0 = std::max(0.0, std::floor(xmin)), x1 = std::min(width - 1.0, std::floor(xmax));
    const double y0 = std::max(0.0, std::floor(ymin)), y1 = std::min(height - 1.0, std::floor(ymax));
    if (x0 > x1 || y0 > y1) return {};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0) + 1, static_cast<int>(y1 - y0) + 1};
}

}  // namespace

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
    std::copy_n(materialEmission, 4, in.materialEmission);
    std::copy_n(lightModelAmbient, 4, in.lightModelAmbient);
    in.localViewer = lightModelLocalViewer != 0;
    in.rules = rules;
    return in;
}

RasterInputs Sorvex::rasterInputs() const {
    return RasterInputs{depthTestEnabled != 0,
                        cullFaceEnabled != 0,
                        texture2DEnabled != 0,
                        &texture,
                        rasterOptions,
                        rules,
                        threads > 1 ? rowSharing.get() : nullptr};
}

bool Sorvex::lightVertices(VertexList& polygon) {
    if (!lightingStageOn) return false;
    stage::light(lightingInputs(), polygon);
    return true;
}

bool Sorvex::clipPolygon(const VertexList& in, VertexList& out) {
    if (!clippingStageOn) return false;
    stage::clip(in, out, rules);
    return true;
}

bool Sorvex::triangulate(const VertexList& in, VertexList& out) {
    if (!triangulationStageOn) return false;
    stage::triangulate(in, out);
    return true;
}

bool Sorvex::rasterizeTriangle(const Vertex* windowTriangle, const Vertex* clipTriangle) {
    if (!rasterizationStageOn) return false;
    // The depth test must see what the hardware drew earlier in the frame;
    // the read-back writes the frame buffer's depth, after the queued triangles.
    if (depthTestEnabled) {
        const PixelRect r = scanBounds(windowTriangle, frameBuffer.width, frameBuffer.height);
        if (depthReadBack().hardwareDepthPending()) finishRasterizing();
        switchToSoftwareDepth(r);
    }
    // Only a held state (a mesh) queues: otherwise the next glBegin takes the
    // snapshot, which waits for the queue, and the thread would only add its
    // hand-over to every polygon.
    if (threads > 1 && heldSnapshot().isHeld()) {
        rasterQueue.push(rasterInputs(), windowTriangle, clipTriangle, frameBuffer);
    } else {
        finishRasterizing();
        stage::rasterize(rasterInputs(), windowTriangle, clipTriangle, frameBuffer, numRasterized);
    }
    return true;
}

bool Sorvex::drawFromClipSpaceElsewhere(const VertexList& polygon) {
    // With stages C, T and R on nothing from clip space on goes to the
    // hardware, so the worker can take the polygon whole; a depth read-back
    // still to come needs this thread (rasterizeTriangle).
    if (threads < 2 || !heldSnapshot().isHeld() || !clippingStageOn || !triangulationStageOn || !rasterizationStageOn)
        return false;
    if (depthTestEnabled && depthReadBack().hardwareDepthPending()) return false;
    rasterQueue.pushPolygon(rasterInputs(), polygon, viewport, frameBuffer);
    return true;
}

void Sorvex::captureState() {
    finishRasterizing();
    GLRenderer::captureState();
}

void Sorvex::finishRasterizing() {
    if (!rasterQueue.pending()) return;
    numRasterized += rasterQueue.finish();
    // What the driver notes after each polygon drawn on this thread.
    if (frameBuffer.hasPending()) frameHasContent = true;
}

int sorvexThreads(const char* setting, unsigned processors, std::string& message) {
    const int byProcessors = processors == 0 ? 1 : static_cast<int>(std::min(processors, 2u));
    message.clear();
    if (setting == nullptr) return byProcessors;
    int value = 0;
    const char* end = setting + std::strlen(setting);
    const auto [stop, error] = std::from_chars(setting, end, value);
    if (error == std::errc{} && stop == end && stop != setting && value >= 1 && value <= 64) return value;
    const std::string shown = std::strlen(setting) <= 20 ? setting : std::string(setting, 20) + "...";
    message = "CORVANE_THREADS=" + shown + " is not a number of threads from 1 to 64; using " +
              std::to_string(byProcessors) + ".";
    return byProcessors;
}
