// The program's globals and what each key does to them. No GL here, so the key
// bindings can be checked without a window.
#include <cstdio>
#include <cstdlib>
#include <span>

#include "command_line.h"
#include "CorvaneState.h"

// Turns key and mouse events into changes of the settings that the scenes read when a frame is
// drawn. A key event is looked up in one table by find, and the row's function changes a global
// here or, through the references in RendererSwitches, a switch of the renderer. Work that needs
// the window is only noted in windowRequest, which the GL side must take after handleKey. Wheel
// notches go through the same table as the Page keys, while a drag goes to the trackball, and the
// returned MouseResult tells the callback whether to redraw.
float objectOffset[3] = {-0.3f, -0.3f, -0.1f};  // as startOffset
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
bool compareView = false;
Trackball trackball;
bool fitModel = false;
// Must hold the same values as objectOffset's initializer, or the first Home would move an object
// that nobody had moved.
float startOffset[3] = {-0.3f, -0.3f, -0.1f};
WindowRequest windowRequest = WindowRequest::None;

const char* const textureFileName = "bricks.ppm";
const char* const meshFileName = "sphere.obj";

namespace {
// Three characters either way, so the columns of the status line stay put.
const char* onOff(bool on) { return on ? "on " : "off"; }
}  // namespace

std::string statusLine(const RendererSwitches& s) {
    // The longest line is 61 characters with its newline, since onOff gives three characters
    // either way, so it fits with its terminator. snprintf would cut a longer one and lose the
    // newline.
    char line[128];
    std::snprintf(line, sizeof line, "Software rendering:%s - L(1):%s C(2):%s T(3):%s R(4):%s\n",
                  onOff(s.softwareRendering), onOff(s.lightingStageOn), onOff(s.clippingStageOn),
                  onOff(s.triangulationStageOn), onOff(s.rasterizationStageOn));
    return line;
}

std::string rulesLine(const RendererSwitches& s) {
    return s.openGLRules ? "Software rules: OpenGL\n" : "Software rules: as designed\n";
}

namespace {

using R = const RendererSwitches&;
// Function pointers for the table's line column; a row that prints nothing holds nullptr there.
constexpr auto status = statusLine;
constexpr auto rules = rulesLine;

// Every key, in the order --help lists them. A row whose label is null is
// listed with the row above it ("1 2 3 4"); its help is that row's.
const KeyBinding bindings[] = {
    {' ', false, status, [](R r) { r.softwareRendering = !r.softwareRendering; }, "space",
     "software rendering on / off (prints the status line)"},
    {'1', false, status, [](R r) { r.lightingStageOn = !r.lightingStageOn; }, "1 2 3 4",
     "software lighting / clipping / triangulation / rasterization\n"
     "stage on / off (prints the status line); a stage that is off\n"
     "hands its vertices to the hardware"},
    {'2', false, status, [](R r) { r.clippingStageOn = !r.clippingStageOn; }, nullptr, nullptr},
    {'3', false, status, [](R r) { r.triangulationStageOn = !r.triangulationStageOn; }, nullptr, nullptr},
    {'4', false, status, [](R r) { r.rasterizationStageOn = !r.rasterizationStageOn; }, nullptr, nullptr},
    {specialKey::F1, true, nullptr, [](R) { sceneMode = 1; }, "F1 F2 F3 F4",
     "scene: quad, quad and polygon, polygon, mesh (scene 4 prints\n"
     "numRasterized = N every frame)"},
    {specialKey::F2, true, nullptr, [](R) { sceneMode = 2; }, nullptr, nullptr},
    {specialKey::F3, true, nullptr, [](R) { sceneMode = 3; }, nullptr, nullptr},
    {specialKey::F4, true, nullptr, [](R) { sceneMode = 4; }, nullptr, nullptr},
    {'l', false, nullptr, [](R) { lighting = !lighting; }, "l", "lighting"},
    {'t', false, nullptr, [](R) { texturing = !texturing; }, "t", "texture on the quad"},
    {'b', false, nullptr, [](R) { bilinearFiltering = !bilinearFiltering; }, "b", "bilinear magnification"},
    {'m', false, nullptr, [](R) { mipmapping = !mipmapping; }, "m", "mipmapped minification"},
    {'i', false, nullptr, [](R r) { r.perspectiveTexturing = !r.perspectiveTexturing; }, "i",
     "perspective-correct texturing in the software rasterizer\n"
     "(no effect under OpenGL's rules, key g)"},
    {'n', false, nullptr, [](R r) { r.roundTexelCoords = !r.roundTexelCoords; }, "n",
     "nearest texel (round, not truncate) in the software rasterizer\n"
     "(no effect under OpenGL's rules, key g)"},
    {'g', false, rules, [](R r) { r.openGLRules = !r.openGLRules; }, "g",
     "software rules: as designed / OpenGL's own (prints the line\n"
     "\"Software rules: ...\"). Under OpenGL's rules lighting takes\n"
     "GL's half-vector highlight, light model ambient and clamped\n"
     "colours; clipping cuts near and far too; quads are cut along\n"
     "the hardware's diagonal; rasterization samples pixel centres\n"
     "on the hardware's sub-pixel grid, with GL's edge rule,\n"
     "perspective-correct colours and texture coordinates, and\n"
     "GL's texel choice and filters (so b and m apply)"},
    {'p', false, nullptr, [](R) { perspective = !perspective; }, "p", "perspective camera"},
    {'d', false, nullptr, [](R) { depthTest = !depthTest; }, "d", "depth test"},
    {'B', false, nullptr, [](R) { backFaceCulling = !backFaceCulling; }, "B", "back-face culling"},
    {'w', false, nullptr, [](R) { wireframe = !wireframe; }, "w", "wireframe"},
    {'c', false, nullptr, [](R) { compareView = !compareView; }, "c",
     "comparison view on / off: every frame drawn by the hardware\n"
     "and with the software settings, and their difference shown\n"
     "(colours below); prints the line \"Agreement: P % of N\n"
     "drawn pixels ...\" every frame"},
    // The angles are never wrapped.
    {'[', false, nullptr, [](R) { spinZ -= 5; }, "[ ]", "turn about z by 5 degrees"},
    {']', false, nullptr, [](R) { spinZ += 5; }, nullptr, nullptr},
    {'{', false, nullptr, [](R) { spinY -= 5; }, "{ }", "turn about y by 5 degrees"},
    {'}', false, nullptr, [](R) { spinY += 5; }, nullptr, nullptr},
    {specialKey::Left, true, nullptr, [](R) { objectOffset[0] -= 0.1f; }, "arrow keys",
     "move the quad or the mesh in x and y"},
    {specialKey::Right, true, nullptr, [](R) { objectOffset[0] += 0.1f; }, nullptr, nullptr},
    {specialKey::Up, true, nullptr, [](R) { objectOffset[1] += 0.1f; }, nullptr, nullptr},
    {specialKey::Down, true, nullptr, [](R) { objectOffset[1] -= 0.1f; }, nullptr, nullptr},
    {specialKey::PageUp, true, nullptr, [](R) { objectOffset[2] -= 0.1f; }, "Page Up, Page Down", "move it in z"},
    {specialKey::PageDown, true, nullptr, [](R) { objectOffset[2] += 0.1f; }, nullptr, nullptr},
    {specialKey::Home, true, nullptr, [](R) { restoreStartPose(); }, "Home",
     "the start pose: not moved, not turned (keys or mouse)"},
    {'?', false, nullptr, [](R) { windowRequest = WindowRequest::AskPixel; }, "?",
     "print the pixel under the pointer, as a right click does"},
    {'s', false, nullptr, [](R) { windowRequest = WindowRequest::SavePictures; }, "s",
     "save the hardware, software and difference pictures as\n"
     "corvane-NNN-hardware.png, -software.png, -difference.png in\n"
     "the working directory (a new NNN, nothing overwritten)"},
    // exit flushes standard output; nothing else is left to save.
    {'q', false, nullptr, [](R) { std::exit(0); }, "q, Esc", "quit"},
    {27, false, nullptr, [](R) { std::exit(0); }, nullptr, nullptr},
};

// Both parts must match because the two kinds of code overlap: specialKey::Left is 100, which is
// also the character 'd', so without the flag the left arrow could switch the depth test. The
// first match wins, so a second row for the same key would never be reached. The result points
// into the static table and stays valid; it is null for an unbound key.
const KeyBinding* find(int key, bool special) {
    for (const KeyBinding& b : bindings)
        if (b.key == key && b.special == special) return &b;
    return nullptr;
}

}  // namespace

// Rows listed under the one above carry a null label and null help, so a reader of the span has to
// test for them.
std::span<const KeyBinding> keyBindings() { return bindings; }

void studyModel() {
    sceneMode = 4;
    depthTest = true;  // a closed model drawn without it shows its back faces through the front
    fitModel = true;
    // The start itself is changed, not just the present offset, so that a later Home also returns
    // to the origin. It has to come before restoreStartPose, which copies it.
    for (float& c : startOffset) c = 0;
    restoreStartPose();
}

void restoreStartPose() {
    for (int i = 0; i < 3; ++i) objectOffset[i] = startOffset[i];
    spinY = spinZ = 0;
    // The drag's turn is kept apart from spinY and spinZ, so clearing the angles alone would leave
    // the object turned.
    trackball.reset();
}

WindowRequest takeWindowRequest() {
    const WindowRequest r = windowRequest;
    // Cleared as it is read, so a request is served once. keyboard() takes the request after every
    // key, and a value left here would print or save again on the next, unrelated key.
    windowRequest = WindowRequest::None;
    return r;
}

MouseResult handleMouseButton(int button, bool down, int x, int y, const RendererSwitches& switches) {
    switch (button) {
        case mouseButton::Left:
            if (down) {
                trackball.press(x, y);
            } else {
                trackball.release();
            }
            // Neither end of a drag asks for a redraw; that comes from handleMouseMotion while the
            // pointer moves.
            return MouseResult::Nothing;
        // Only the press counts, so one click gives one report.
        case mouseButton::Right: return down ? MouseResult::AskPixel : MouseResult::Nothing;
        case mouseButton::WheelUp:
        case mouseButton::WheelDown:
            // Each notch comes as a press and a release: the press moves.
            if (!down) return MouseResult::Nothing;
            // Wheel up stands for Page Down, which adds 0.1 to the z offset: from -0.1 to about 0,
            // towards the perspective eye on +z. Going through the table keeps the wheel's step
            // equal to the key's.
            handleSpecialKey(button == mouseButton::WheelUp ? specialKey::PageDown : specialKey::PageUp, switches);
            return MouseResult::Redraw;
        default: return MouseResult::Nothing;
    }
}

// The trackball decides whether the move calls for a new frame. motion() passes a side of at least
// 1; an 800 x 600 window gives 600 - 200 = 400.
MouseResult handleMouseMotion(int x, int y, int viewportSide) {
    return trackball.moveTo(x, y, viewportSide) ? MouseResult::Redraw : MouseResult::Nothing;
}

std::string handleKey(unsigned char key, const RendererSwitches& switches) {
    // Characters are matched by exact code, so case matters: 'b' switches bilinear filtering and
    // 'B' back-face culling.
    const KeyBinding* b = find(key, false);
    if (!b) return "";
    b->apply(switches);
    // Built after apply, so the line shows the new state: space pressed while software rendering
    // is off reports it as on.
    return b->line ? b->line(switches) : "";
}

// Drops the row's line, which is null in every special row; a line given to such a row would not
// be printed from here.
void handleSpecialKey(int key, const RendererSwitches& switches) {
    if (const KeyBinding* b = find(key, true)) b->apply(switches);
}

std::string keysHelp() {
    std::string text;
    // Keys that share a label give one row: '1' brings the text for all four stages, and '2' to
    // '4' are skipped, which also keeps their null help away from helpRow.
    for (const KeyBinding& b : bindings)
        if (b.label) text += helpRow(18, b.label, b.help);
    return text;
}
