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

#include "Trackball.h"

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
extern Trackball trackball;  // left drag: the quad's and the mesh's turn about the view's axes
extern bool fitModel;        // the mesh is scaled so that its bounding sphere fills the view
extern float startOffset[3];  // where objectOffset starts, and where Home puts it back

extern const char* const textureFileName;  // "bricks.ppm", the texture when none is named
extern const char* const meshFileName;     // "sphere.obj", the mesh when none is named

// GLUT's special-key codes, mirrored so that this side needs no GLUT header;
// Corvane.cpp checks them against GLUT's own.
namespace specialKey {
inline constexpr int F1 = 1, F2 = 2, F3 = 3, F4 = 4;
inline constexpr int Left = 100, Up = 101, Right = 102, Down = 103, PageUp = 104, PageDown = 105;
inline constexpr int Home = 106;
}  // namespace specialKey

// GLUT's mouse buttons, mirrored as the keys are; X reports the wheel as
// buttons 3 (up) and 4 (down).
namespace mouseButton {
inline constexpr int Left = 0, Middle = 1, Right = 2, WheelUp = 3, WheelDown = 4;
}  // namespace mouseButton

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

// A model of the user's own, ready to study: scene 4 with the depth test on,
// the mesh fitted to the view and placed at the origin. Called once, before
// the first frame, when a mesh is named on the command line.
void studyModel();

// Home: the quad and the mesh back where they started, unturned (spinY,
// spinZ and the trackball's turn cleared). Scene and switches stay.
void restoreStartPose();

// Keys whose work needs the window's pictures: the key only asks, and the GL
// side does the work after it with the pointer's place.
enum class WindowRequest { None, AskPixel, SavePictures };
extern WindowRequest windowRequest;
// The request a key left, cleared.
WindowRequest takeWindowRequest();

// What a mouse event asks of the window.
enum class MouseResult { Nothing, Redraw, AskPixel };
// A button pressed (down) or released at window pixel (x, y), y downwards: the
// left button starts and ends a drag, the wheel moves the object nearer (up)
// or farther (down) as Page Down and Page Up do, the right button asks for
// the pixel's values.
MouseResult handleMouseButton(int button, bool down, int x, int y, const RendererSwitches& switches);
// The pointer moved with a button held: a left drag turns the object. The
// viewport's shorter side sets how far a pixel turns it.
MouseResult handleMouseMotion(int x, int y, int viewportSide);

// The keys' rows of --help: "  space              software rendering ...".
std::string keysHelp();
