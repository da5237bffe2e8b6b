// corvane's state and what the keys do to it: plain C++ with no GL, so the key
// bindings and the status line are tested without a window or a renderer.
//
// The globals below are the program's own settings, read only while a frame
// is drawn. The switches that belong to the renderer (software rendering, the
// four stages, and the rasterizer's two texturing options) stay there; the keys
// reach them through a RendererSwitches record.
#pragma once

#include <span>
#include <string>

extern float objectOffset[3];
extern int sceneMode;
extern float spinY;
extern float spinZ;
extern bool wireframe;
extern bool lighting;
extern bool texturing;
extern bool bilinearFiltering;
extern bool mipmapping;
extern bool perspective;
extern bool depthTest;
extern bool backFaceCulling;
extern bool compareView;  // key c: the difference of the software picture from the hardware's

extern const char* const textureFileName;  // "bricks.ppm", the texture when none is named
extern const char* const meshFileName;     // "sphere.obj", the mesh when none is named

// GLUT's special-key codes, mirrored so that this side needs no GLUT header;
// Corvane.cpp checks them against GLUT's own.
namespace specialKey {
inline constexpr int F1 = 1, F2 = 2, F3 = 3, F4 = 4;
inline constexpr int Left = 100, Up = 101, Right = 102, Down = 103, PageUp = 104, PageDown = 105;
}  // namespace specialKey

// The renderer's switches that keys flip, by reference to where they live.
struct RendererSwitches {
    bool& softwareRendering;
    bool& lightingStageOn;
    bool& clippingStageOn;
    bool& triangulationStageOn;
    bool& rasterizationStageOn;
    bool& perspectiveTexturing;
    bool& roundTexelCoords;
    bool& openGLRules;  // the software stages follow OpenGL's rules, not the designed ones
};

// "Software rendering:on  - L(1):off ..." for the given switches.
std::string statusLine(const RendererSwitches& switches);
// "Software rules: OpenGL" or "Software rules: as designed", with its newline.
std::string rulesLine(const RendererSwitches& switches);

// One key and what it does: the one table from which both the key handling
// and --help are made.
struct KeyBinding {
    int key;            // the character, or the special-key code
    bool special;       // a special key (F1, arrows, Page Up ...)
    // The line printed after the change (statusLine, rulesLine), or null.
    std::string (*line)(const RendererSwitches& switches);
    void (*apply)(const RendererSwitches& switches);
    const char* label;  // how --help names the key, or null: listed in the row above
    const char* help;   // what the row does; '\n' between lines
};

std::span<const KeyBinding> keyBindings();

// What a key does to the globals and the renderer's switches. handleKey
// returns the line the key prints (the status line, the rules line), or ""
// for a key that prints nothing. Keys that are not in the table change
// nothing.
std::string handleKey(unsigned char key, const RendererSwitches& switches);
void handleSpecialKey(int key, const RendererSwitches& switches);

// The keys' rows of --help: "  space              software rendering ...".
std::string keysHelp();
