// The panel window, drawn with Dear ImGui through its GLUT and OpenGL2
// backends. ImGui lives only in this file and only in the panel's window: its
// context, its font texture and its callbacks belong to that window, so the
// viewer keeps its own.
//
// Frames are made only for the panel's own events and for a few frames after
// each (ImGui settles hover and focus a frame late); there is no idle loop.
#include "Panel.h"

#include <GL/freeglut.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>

#include <cfloat>

#include "SpinnerValue.h"
#include "Viewer.h"

int mainWindow = 0;
int panel = 0;

float liveTranslateX = 0.0f;
float liveTranslateY = 0.0f;
float liveRotation = 0.0f;
float liveScaleX = 0.0f;
float liveScaleY = 0.0f;
float liveSkew = 0.0f;

namespace {

struct Spinner {
    const char* label;
    float* live;
    float low;
    float high;
    float step;       // one click on "-" or "+"
    float fastStep;   // Ctrl+click
    float dragSpeed;  // per pixel of drag on the grip
};

const Spinner spinners[] = {
    {"Translate X:", &liveTranslateX, -2000.0f, 2000.0f, 1.0f, 10.0f, 1.0f},
    {"Translate Y:", &liveTranslateY, -2000.0f, 2000.0f, 1.0f, 10.0f, 1.0f},
    {"Rotation:", &liveRotation, -360.0f, 360.0f, 1.0f, 15.0f, 0.5f},
    {"Scale X:", &liveScaleX, 0.1f, 10.0f, 0.1f, 1.0f, 0.01f},
    {"Scale Y:", &liveScaleY, 0.1f, 10.0f, 0.1f, 1.0f, 0.01f},
    {"Skew:", &liveSkew, -5.0f, 5.0f, 0.1f, 1.0f, 0.01f},
};

constexpr int panelWidth = 316;
constexpr int panelHeight = 154;
constexpr float labelWidth = 96.0f;
constexpr float fieldWidth = 180.0f;  // the text field with its "-" and "+"
constexpr int settleFrames = 3;

int framesLeft = 0;
// A button or key changed and no frame has seen it yet. ImGui reads the
// buttons once per frame, so a press and release in one batch of events
// would cancel out; the next event first runs a frame.
bool unseenInput = false;
// The live variables changed from outside: drop any edit in progress so
// every field shows its variable again.
bool liveChanged = false;

// One spinner row; true when the user changed the value.
bool editSpinner(const Spinner& spinner) {
    float value = *spinner.live;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(spinner.label);
    ImGui::SameLine(labelWidth);
    ImGui::SetNextItemWidth(fieldWidth);
    bool changed = ImGui::InputFloat("##value", &value, spinner.step, spinner.fastStep, "%.3f");
    ImGui::SameLine();
    ImGui::Button("<>");
    const float dragged = ImGui::GetIO().MouseDelta.x;
    if (ImGui::IsItemActive() && dragged != 0.0f) {
        value += dragged * spinner.dragSpeed;
        changed = true;
    }
    if (!changed) return false;
    *spinner.live = spinnerValue(value, *spinner.live, spinner.low, spinner.high);
    return true;
}

void buildPanel() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##transform", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    int id = 0;
    for (const Spinner& spinner : spinners) {
        ImGui::PushID(id++);
        if (editSpinner(spinner)) applyPanel(0);
        ImGui::PopID();
    }
    ImGui::End();
}

void runFrame() {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    if (liveChanged) {
        ImGui::ClearActiveID();
        liveChanged = false;
    }
    buildPanel();
    glutSetWindow(panel);  // applyPanel leaves the viewer current
    ImGui::Render();
    const ImGuiIO& io = ImGui::GetIO();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y));
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glutSwapBuffers();
    unseenInput = false;
}

// Runs the frame an earlier button or key change is waiting for.
void catchUp() {
    if (unseenInput) runFrame();
}

void requestFrames() {
    framesLeft = settleFrames;
    glutPostWindowRedisplay(panel);
}

void panelDisplay() {
    runFrame();
    if (framesLeft > 0) {
        --framesLeft;
        glutPostRedisplay();
    }
}

void panelReshape(int w, int h) {
    ImGui_ImplGLUT_ReshapeFunc(w, h);
    requestFrames();
}

void panelMouse(int button, int state, int x, int y) {
    catchUp();
    // ImGui's GLUT backend reads the modifiers only at keys; Ctrl+click on a
    // step button takes the fast step.
    const int modifiers = glutGetModifiers();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = (modifiers & GLUT_ACTIVE_CTRL) != 0;
    io.KeyShift = (modifiers & GLUT_ACTIVE_SHIFT) != 0;
    io.KeyAlt = (modifiers & GLUT_ACTIVE_ALT) != 0;
    ImGui_ImplGLUT_MouseFunc(button, state, x, y);
    unseenInput = true;
    requestFrames();
}

void panelMotion(int x, int y) {
    catchUp();
    ImGui_ImplGLUT_MotionFunc(x, y);
    requestFrames();
}

void panelWheel(int wheel, int direction, int x, int y) {
    catchUp();
    ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
    requestFrames();
}

// Without this the last hovered control would stay lit after the pointer left.
void panelEntry(int state) {
    ImGuiIO& io = ImGui::GetIO();
    if (state == GLUT_LEFT && !ImGui::IsAnyMouseDown()) {
        catchUp();
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        requestFrames();
    }
}

void panelKey(unsigned char key, int x, int y) {
    catchUp();
    ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    unseenInput = true;
    requestFrames();
}

void panelKeyUp(unsigned char key, int x, int y) {
    catchUp();
    ImGui_ImplGLUT_KeyboardUpFunc(key, x, y);
    unseenInput = true;
    requestFrames();
}

void panelSpecial(int key, int x, int y) {
    catchUp();
    ImGui_ImplGLUT_SpecialFunc(key, x, y);
    unseenInput = true;
    requestFrames();
}

void panelSpecialUp(int key, int x, int y) {
    catchUp();
    ImGui_ImplGLUT_SpecialUpFunc(key, x, y);
    unseenInput = true;
    requestFrames();
}

// Installs on the current window, which must be the panel's.
void installPanelCallbacks() {
    glutDisplayFunc(panelDisplay);
    glutReshapeFunc(panelReshape);
    glutMouseFunc(panelMouse);
    glutMotionFunc(panelMotion);
    glutPassiveMotionFunc(panelMotion);
    glutMouseWheelFunc(panelWheel);
    glutEntryFunc(panelEntry);
    glutKeyboardFunc(panelKey);
    glutKeyboardUpFunc(panelKeyUp);
    glutSpecialFunc(panelSpecial);
    glutSpecialUpFunc(panelSpecialUp);
}

}  // namespace

void createPanel() {
    mainWindow = glutGetWindow();
    glutInitWindowSize(panelWidth, panelHeight);
    panel = glutCreateWindow("Transform parameters");

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the program writes no files
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    installPanelCallbacks();

    glutSetWindow(mainWindow);
    syncPanel();
}

void syncPanel() {
    const Image& image = images[selectedImage];
    liveTranslateX = image.translateX;
    liveTranslateY = image.translateY;
    liveScaleX = image.scaleX;
    liveScaleY = image.scaleY;
    liveRotation = image.rotation;
    liveSkew = image.skew;
    liveChanged = true;
    requestFrames();
}

void applyPanel(int) {
    Image& image = images[selectedImage];
    image.translateX = liveTranslateX;
    image.translateY = liveTranslateY;
    image.scaleX = liveScaleX;
    image.scaleY = liveScaleY;
    image.rotation = liveRotation;
    image.skew = liveSkew;
    // ImGui calls back while the panel's window is current.
    glutSetWindow(mainWindow);
    glutPostRedisplay();
}
