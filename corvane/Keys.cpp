// The program's globals and what each key does to them. No GL here, so the key
// bindings can be checked without a window.
#include <cstdio>
#include <cstdlib>
#include <span>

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
bool compareView = false;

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

namespace {

using R = const RendererSwitches&;

// Every key, in the order --help lists them. A row whose label is null is
// listed with the row above it ("1 2 3 4"); its help is that row's.
const KeyBinding bindings[] = {
    {' ', false, true, [](R r) { r.softwareRendering = !r.softwareRendering; }, "space",
     "software rendering on / off (prints the status line)"},
    {'1', false, true, [](R r) { r.lightingStageOn = !r.lightingStageOn; }, "1 2 3 4",
     "software lighting / clipping / triangulation / rasterization\n"
     "stage on / off (prints the status line); a stage that is off\n"
     "hands its vertices to the hardware"},
    {'2', false, true, [](R r) { r.clippingStageOn = !r.clippingStageOn; }, nullptr, nullptr},
    {'3', false, true, [](R r) { r.triangulationStageOn = !r.triangulationStageOn; }, nullptr, nullptr},
    {'4', false, true, [](R r) { r.rasterizationStageOn = !r.rasterizationStageOn; }, nullptr, nullptr},
    {specialKey::F1, true, false, [](R) { sceneMode = 1; }, "F1 F2 F3 F4",
     "scene: quad, quad and polygon, polygon, mesh (scene 4 prints\n"
     "numRasterized = N every frame)"},
    {specialKey::F2, true, false, [](R) { sceneMode = 2; }, nullptr, nullptr},
    {specialKey::F3, true, false, [](R) { sceneMode = 3; }, nullptr, nullptr},
    {specialKey::F4, true, false, [](R) { sceneMode = 4; }, nullptr, nullptr},
    {'l', false, false, [](R) { lighting = !lighting; }, "l", "lighting"},
    {'t', false, false, [](R) { texturing = !texturing; }, "t", "texture on the quad"},
    {'b', false, false, [](R) { bilinearFiltering = !bilinearFiltering; }, "b", "bilinear magnification"},
    {'m', false, false, [](R) { mipmapping = !mipmapping; }, "m", "mipmapped minification"},
    {'i', false, false, [](R r) { r.perspectiveTexturing = !r.perspectiveTexturing; }, "i",
     "perspective-correct texturing in the software rasterizer"},
    {'n', false, false, [](R r) { r.roundTexelCoords = !r.roundTexelCoords; }, "n",
     "nearest texel (round, not truncate) in the software rasterizer"},
    {'p', false, false, [](R) { perspective = !perspective; }, "p", "perspective camera"},
    {'d', false, false, [](R) { depthTest = !depthTest; }, "d", "depth test"},
    {'B', false, false, [](R) { backFaceCulling = !backFaceCulling; }, "B", "back-face culling"},
    {'w', false, false, [](R) { wireframe = !wireframe; }, "w", "wireframe"},
    {'c', false, false, [](R) { compareView = !compareView; }, "c",
     "comparison view on / off: every frame drawn by the hardware\n"
     "and with the software settings, and their difference shown\n"
     "(colours below); prints the line \"Agreement: P % of N\n"
     "drawn pixels ...\" every frame"},
    // The angles are never wrapped.
    {'[', false, false, [](R) { spinZ -= 5; }, "[ ]", "turn about z by 5 degrees"},
    {']', false, false, [](R) { spinZ += 5; }, nullptr, nullptr},
    {'{', false, false, [](R) { spinY -= 5; }, "{ }", "turn about y by 5 degrees"},
    {'}', false, false, [](R) { spinY += 5; }, nullptr, nullptr},
    {specialKey::Left, true, false, [](R) { objectOffset[0] -= 0.1f; }, "arrow keys",
     "move the quad or the mesh in x and y"},
    {specialKey::Right, true, false, [](R) { objectOffset[0] += 0.1f; }, nullptr, nullptr},
    {specialKey::Up, true, false, [](R) { objectOffset[1] += 0.1f; }, nullptr, nullptr},
    {specialKey::Down, true, false, [](R) { objectOffset[1] -= 0.1f; }, nullptr, nullptr},
    {specialKey::PageUp, true, false, [](R) { objectOffset[2] -= 0.1f; }, "Page Up, Page Down", "move it in z"},
    {specialKey::PageDown, true, false, [](R) { objectOffset[2] += 0.1f; }, nullptr, nullptr},
    // exit flushes standard output; nothing else is left to save.
    {'q', false, false, [](R) { std::exit(0); }, "q, Esc", "quit"},
    {27, false, false, [](R) { std::exit(0); }, nullptr, nullptr},
};

const KeyBinding* find(int key, bool special) {
    for (const KeyBinding& b : bindings)
        if (b.key == key && b.special == special) return &b;
    return nullptr;
}

}  // namespace

std::span<const KeyBinding> keyBindings() { return bindings; }

bool handleKey(unsigned char key, const RendererSwitches& switches) {
    const KeyBinding* b = find(key, false);
    if (!b) return false;
    b->apply(switches);
    return b->printsStatus;
}

void handleSpecialKey(int key, const RendererSwitches& switches) {
    if (const KeyBinding* b = find(key, true)) b->apply(switches);
}

std::string keysHelp() {
    // The label in a column of 18, the help beside it; its further lines
    // start under the first.
    constexpr int column = 18;
    const std::string indent(2 + column + 1, ' ');
    std::string text;
    for (const KeyBinding& b : bindings) {
        if (!b.label) continue;
        char head[64];
        std::snprintf(head, sizeof head, "  %-*s ", column, b.label);
        text += head;
        for (const char* c = b.help; *c; ++c) {
            text += *c;
            if (*c == '\n') text += indent;
        }
        text += '\n';
    }
    return text;
}
