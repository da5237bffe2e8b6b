// The program's globals and what each key does to them. No GL here, so the key
// bindings can be checked without a window.
#include <cstdio>

#include "CorvaneState.h"

float objectOffset[3] = {-0.3f, -0.3f, -0.1f};
int sceneMode = 1;
float spinY = 0;
float spinZ = 0;
bool wireframe = false;
bool lighting = false;
bool texturing = false;
bool bilinearFiltering = false;
bool mipmapping = false;
bool perspective = false;
bool depthTest = false;
bool backFaceCulling = false;

const char* const textureFileName = "bricks.ppm";
const char* const meshFileName = "sphere.obj";

namespace {
// Three characters either way, so the columns of the status line stay put.
const char* onOff(bool on) { return on ? "on " : "off"; }
}  // namespace

std::string statusLine(const RendererSwitches& s) {
    char line[128];
    std::snprintf(line, sizeof line, "Software rendering:%s - L(1):%s C(2):%s T(3):%s R(4):%s\n",
                  onOff(s.softwareRendering), onOff(s.lightingStageOn), onOff(s.clippingStageOn),
                  onOff(s.triangulationStageOn), onOff(s.rasterizationStageOn));
    return line;
}

bool handleKey(unsigned char key, const RendererSwitches& renderer) {
    switch (key) {
        case ' ': renderer.softwareRendering = !renderer.softwareRendering; return true;
        case '1': renderer.lightingStageOn = !renderer.lightingStageOn; return true;
        case '2': renderer.clippingStageOn = !renderer.clippingStageOn; return true;
        case '3': renderer.triangulationStageOn = !renderer.triangulationStageOn; return true;
        case '4': renderer.rasterizationStageOn = !renderer.rasterizationStageOn; return true;
        case 'B': backFaceCulling = !backFaceCulling; break;
        case 'b': bilinearFiltering = !bilinearFiltering; break;
        case 'd': depthTest = !depthTest; break;
        case 'i': renderer.perspectiveTexturing = !renderer.perspectiveTexturing; break;
        case 'l': lighting = !lighting; break;
        case 'm': mipmapping = !mipmapping; break;
        case 'n': renderer.roundTexelCoords = !renderer.roundTexelCoords; break;
        case 'p': perspective = !perspective; break;
        case 't': texturing = !texturing; break;
        case 'w': wireframe = !wireframe; break;
        // The angles are never wrapped.
        case '[': spinZ -= 5; break;
        case ']': spinZ += 5; break;
        case '{': spinY -= 5; break;
        case '}': spinY += 5; break;
        default: break;
    }
    return false;
}

void handleSpecialKey(int key) {
    switch (key) {
        case specialKey::F1: sceneMode = 1; break;
        case specialKey::F2: sceneMode = 2; break;
        case specialKey::F3: sceneMode = 3; break;
        case specialKey::F4: sceneMode = 4; break;
        case specialKey::Left: objectOffset[0] -= 0.1f; break;
        case specialKey::Right: objectOffset[0] += 0.1f; break;
        case specialKey::Up: objectOffset[1] += 0.1f; break;
        case specialKey::Down: objectOffset[1] -= 0.1f; break;
        case specialKey::PageUp: objectOffset[2] -= 0.1f; break;
        case specialKey::PageDown: objectOffset[2] += 0.1f; break;
        default: break;
    }
}
