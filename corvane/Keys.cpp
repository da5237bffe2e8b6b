// The program's globals and what each key does to them. No GL here, so the key
// bindings can be checked without a window.
#include <GL/freeglut_std.h>  // key codes only

#include <cstdio>

#include "Corvane.h"

Sorvex theSorvex;
Sorvex* renderer = nullptr;
float objectOffset[3] = {-0.3f, -0.3f, -0.1f};
int sceneMode = 1;
float spinY = 0;
float spinZ = 0;
unsigned int textureName = 0;
Mesh* mesh = nullptr;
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

std::string statusLine(const Sorvex& s) {
    char line[128];
    std::snprintf(line, sizeof line, "Software rendering:%s - L(1):%s C(2):%s T(3):%s R(4):%s\n",
                  onOff(s.softwareRendering), onOff(s.lightingStageOn), onOff(s.clippingStageOn),
                  onOff(s.triangulationStageOn), onOff(s.rasterizationStageOn));
    return line;
}

void printStatus() { std::fputs(statusLine(theSorvex).c_str(), stdout); }

bool handleKey(unsigned char key) {
    switch (key) {
        case ' ': theSorvex.softwareRendering = !theSorvex.softwareRendering; return true;
        case '1': theSorvex.lightingStageOn = !theSorvex.lightingStageOn; return true;
        case '2': theSorvex.clippingStageOn = !theSorvex.clippingStageOn; return true;
        case '3': theSorvex.triangulationStageOn = !theSorvex.triangulationStageOn; return true;
        case '4': theSorvex.rasterizationStageOn = !theSorvex.rasterizationStageOn; return true;
        case 'B': backFaceCulling = !backFaceCulling; break;
        case 'b': bilinearFiltering = !bilinearFiltering; break;
        case 'd': depthTest = !depthTest; break;
        case 'i': theSorvex.rasterOptions.perspectiveTexturing = !theSorvex.rasterOptions.perspectiveTexturing; break;
        case 'l': lighting = !lighting; break;
        case 'm': mipmapping = !mipmapping; break;
        case 'n': theSorvex.rasterOptions.roundTexelCoords = !theSorvex.rasterOptions.roundTexelCoords; break;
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
        case GLUT_KEY_F1: sceneMode = 1; break;
        case GLUT_KEY_F2: sceneMode = 2; break;
        case GLUT_KEY_F3: sceneMode = 3; break;
        case GLUT_KEY_F4: sceneMode = 4; break;
        case GLUT_KEY_LEFT: objectOffset[0] -= 0.1f; break;
        case GLUT_KEY_RIGHT: objectOffset[0] += 0.1f; break;
        case GLUT_KEY_UP: objectOffset[1] += 0.1f; break;
        case GLUT_KEY_DOWN: objectOffset[1] -= 0.1f; break;
        case GLUT_KEY_PAGE_UP: objectOffset[2] -= 0.1f; break;
        case GLUT_KEY_PAGE_DOWN: objectOffset[2] += 0.1f; break;
        default: break;
    }
}
