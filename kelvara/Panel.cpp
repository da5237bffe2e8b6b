// The panel window, drawn with Dear ImGui through its GLUT and OpenGL2
// backends. ImGui lives only in this file and only in the panel's window: its
// context, its font texture and its callbacks belong to that window, so the
// viewer keeps its own.
//
// In order: the state, the layout of the rows, the frames (the callbacks queue
// their events and post a redisplay; when a frame is drawn, and which ImGui
// step sees which event, is FrameScheduler's), the input callbacks, and the
// three calls the viewer makes. There is no idle loop.
#include "Panel.h"

#include <GL/freeglut.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>

#include <cfloat>
#include <cstddef>
#include <string>
#include <vector>

#include "FrameScheduler.h"
#include "Keys.h"
#include "SpinnerValue.h"
#include "Viewer.h"

int panel = 0;
float liveTranslateX = 0.0f;

namespace {

int mainWindow = 0;  // stored by createPanel
float liveTranslateY = 0.0f;
float liveRotation = 0.0f;
float liveScaleX = 0.0f;
float liveScaleY = 0.0f;
float liveSkew = 0.0f;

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
constexpr int panelHeight = 154 + 24;  // the spinners, then the file name
constexpr float labelWidth = 96.0f;
constexpr float fieldWidth = 180.0f;  // the text field with its "-" and "+"

// "Picture <n>: <file name>" of the selected image, folders left out.
std::string selectedName;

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
    // Below the spinners, so they keep their places.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(selectedName.c_str());
    ImGui::End();
}

// The frames: FrameScheduler decides when the panel draws and which ImGui
// step sees which event; the callbacks below only queue and post.
FrameScheduler panelFrames;
// The live variables changed from outside: drop any edit in progress so
// every field shows its variable again.
bool liveChanged = false;

// Hands one queued event to ImGui, as its GLUT backend would have at the
// event itself.
void feedImGui(const InputEvent& e) {
    ImGuiIO& io = ImGui::GetIO();
    if (e.modifiers != noModifiers) {
        io.KeyCtrl = (e.modifiers & GLUT_ACTIVE_CTRL) != 0;
        io.KeyShift = (e.modifiers & GLUT_ACTIVE_SHIFT) != 0;
        io.KeyAlt = (e.modifiers & GLUT_ACTIVE_ALT) != 0;
    }
    switch (e.kind) {
        case InputKind::Pointer:
            io.MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y));
            break;
        case InputKind::Leave:
            // Without this the last hovered control would stay lit after the
            // pointer left; a drag in progress keeps its pointer.
            if (!ImGui::IsAnyMouseDown()) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            break;
        case InputKind::Button:
            io.MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y));
            io.MouseDown[e.code] = e.down;
            break;
        case InputKind::Wheel:
            io.MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y));
            io.MouseWheel += static_cast<float>(e.code);
            break;
        case InputKind::Key: {
            const KeyEntries entries = keyEntries(e.code);
            for (int i = 0; i < entries.count; ++i) io.KeysDown[entries.index[i]] = e.down;
            break;
        }
        case InputKind::Text:
            io.AddInputCharacter(static_cast<unsigned int>(e.code));
            break;
    }
}

// Every queued event reaches ImGui, step by step; the last step stays open to
// be drawn.
void runSteps() {
    const std::vector<std::vector<InputEvent>> steps = takeFrameSteps(panelFrames);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (const InputEvent& e : steps[i]) feedImGui(e);
        ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplGLUT_NewFrame();
        if (liveChanged) {
            ImGui::ClearActiveID();
            liveChanged = false;
        }
        buildPanel();
        if (i + 1 < steps.size()) ImGui::EndFrame();
    }
}

void drawPanel() {
    glutSetWindow(panel);  // applyPanel leaves the viewer current
    ImGui::Render();
    const ImGuiIO& io = ImGui::GetIO();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y));
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glutSwapBuffers();
}

void panelDisplay() {
    runSteps();
    drawPanel();
    if (frameDrawn(panelFrames)) glutPostRedisplay();
}

void requestFrames() {
    askForFrames(panelFrames);
    glutPostWindowRedisplay(panel);
}

void panelReshape(int w, int h) {
    ImGui_ImplGLUT_ReshapeFunc(w, h);
    requestFrames();
}

// The panel's input: each GLUT callback's arguments as the events it queues.

std::vector<InputEvent> mouseEvents(int button, int state, int x, int y) {
    // GLUT's buttons as ImGui numbers them; others only move the pointer.
    const int imguiButton = button == GLUT_LEFT_BUTTON     ? 0
                            : button == GLUT_RIGHT_BUTTON  ? 1
                            : button == GLUT_MIDDLE_BUTTON ? 2
                                                           : -1;
    if (imguiButton < 0) return {pointerMoved(x, y)};
    // The modifiers go with the click: Ctrl+click on a step button takes the
    // fast step.
    return {buttonChanged(imguiButton, state == GLUT_DOWN, x, y, glutGetModifiers())};
}

std::vector<InputEvent> motionEvents(int x, int y) { return {pointerMoved(x, y)}; }

std::vector<InputEvent> wheelEvents(int, int direction, int x, int y) {
    if (direction == 0) return {};
    return {wheelTurned(direction, x, y)};
}

std::vector<InputEvent> entryEvents(int state) {
    if (state != GLUT_LEFT) return {};
    return {pointerLeft()};
}

// A printable key also types its character.
template <bool down>
std::vector<InputEvent> keyEvents(unsigned char key, int, int) {
    // The viewer's quit keys end the program here too, even in the middle of
    // typing a value: no field takes these characters.
    if (down && endsProgram(key)) quitProgram();
    const int modifiers = glutGetModifiers();
    if (down && key >= 32) return {keyChanged(key, true, modifiers), textTyped(key, modifiers)};
    return {keyChanged(key, down, modifiers)};
}

// GLUT's special keys follow its characters in ImGui's key table.
template <bool down>
std::vector<InputEvent> specialEvents(int key, int, int) {
    return {keyChanged(256 + key, down, glutGetModifiers())};
}

// Every input callback of the panel: the events queue and the panel is
// posted for redisplay; no frame runs inside a callback. GLUT takes plain
// function pointers, so each callback is this template made for one
// conversion, its arguments those of the GLUT callback it is installed as.
template <auto toEvents, typename... Args>
void forward(Args... args) {
    const std::vector<InputEvent> events = toEvents(args...);
    for (const InputEvent& e : events) queueInput(panelFrames, e);
    if (!events.empty()) glutPostWindowRedisplay(panel);
}

// Installs on the current window, which must be the panel's.
void installPanelCallbacks() {
    glutDisplayFunc(panelDisplay);
    glutReshapeFunc(panelReshape);
    glutMouseFunc(forward<mouseEvents>);
    glutMotionFunc(forward<motionEvents>);
    glutPassiveMotionFunc(forward<motionEvents>);
    glutMouseWheelFunc(forward<wheelEvents>);
    glutEntryFunc(forward<entryEvents>);
    glutKeyboardFunc(forward<keyEvents<true>>);
    glutKeyboardUpFunc(forward<keyEvents<false>>);
    glutSpecialFunc(forward<specialEvents<true>>);
    glutSpecialUpFunc(forward<specialEvents<false>>);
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
    const std::size_t slash = image.path.find_last_of('/');
    selectedName = "Picture " + std::to_string(selectedImage + 1) + ": " +
                   (slash == std::string::npos ? image.path : image.path.substr(slash + 1));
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
