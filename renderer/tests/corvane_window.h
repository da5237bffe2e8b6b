// corvane's window and settings for the display tests that draw its real
// frames: the window opened as the program opens it (with the data the build
// generates) and the few settings a case changes, the others keeping the
// program's start values.
#pragma once

#include <GL/freeglut.h>

#include "Corvane.h"
#include "gl_window.h"

namespace corvane_window {

struct Settings {
    int scene = 1;  // 1 quad, 2 quad then polygon, 3 polygon, 4 mesh
    bool lighting = false;
    bool texturing = false;
    bool perspective = false;
    bool depthTest = false;
    bool culling = false;
    bool perspectiveTexturing = false;
    float spinY = 0, spinZ = 0;
    bool bilinear = false;
    bool mipmapping = false;
    float offsetX = -0.3f, offsetZ = -0.1f;  // the program's start position; y stays
};

// Opens the window once per process, size x size at the screen's corner.
inline void open(int size) {
    if (!openGLWindow("Sorvex", size, size, GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL)) return;
    glutPositionWindow(0, 0);
    init(CORVANE_DATA_DIR "/sphere.obj", CORVANE_DATA_DIR "/bricks.ppm");
}

inline void apply(const Settings& s) {
    sceneMode = s.scene;
    lighting = s.lighting;
    texturing = s.texturing;
    perspective = s.perspective;
    depthTest = s.depthTest;
    backFaceCulling = s.culling;
    spinY = s.spinY;
    spinZ = s.spinZ;
    rendererSwitches().perspectiveTexturing = s.perspectiveTexturing;
    bilinearFiltering = s.bilinear;
    ::mipmapping = s.mipmapping;
    objectOffset[0] = s.offsetX;
    objectOffset[2] = s.offsetZ;
}

// Back to the program's start values, every software stage off.
inline void reset() {
    apply(Settings{});
    theSorvex.softwareRendering = theSorvex.lightingStageOn = theSorvex.clippingStageOn =
        theSorvex.triangulationStageOn = theSorvex.rasterizationStageOn = false;
}

}  // namespace corvane_window
