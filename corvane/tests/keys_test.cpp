// Key bindings and the status line, checked on the globals without a window
// or a renderer: the renderer's switches are plain bools here.
#include <gtest/gtest.h>

#include <GL/freeglut_std.h>  // GLUT's key codes, which the program mirrors

#include <functional>
#include <span>
#include <string>

#include "CorvaneState.h"

namespace {

// Stand-ins for the switches that live in the renderer.
struct Switches {
    bool softwareRendering = false, lightingStageOn = false, clippingStageOn = false, triangulationStageOn = false,
         rasterizationStageOn = false, perspectiveTexturing = false, roundTexelCoords = false, openGLRules = false;
    RendererSwitches refs() {
        return {softwareRendering,    lightingStageOn,      clippingStageOn,  triangulationStageOn,
                rasterizationStageOn, perspectiveTexturing, roundTexelCoords, openGLRules};
    }
};
Switches theSorvex;  // named as the program's renderer, whose switches these mirror
const RendererSwitches sw = theSorvex.refs();
bool& perspectiveTexturing = theSorvex.perspectiveTexturing;
bool& roundTexelCoords = theSorvex.roundTexelCoords;

std::string handleKey(unsigned char key) { return ::handleKey(key, sw); }
void handleSpecialKey(int key) { ::handleSpecialKey(key, sw); }

// Every switch a key can flip, read back as one string so that a test sees
// any unintended change too.
std::string switches() {
    std::string s;
    for (bool b : {theSorvex.softwareRendering, theSorvex.lightingStageOn, theSorvex.clippingStageOn,
                   theSorvex.triangulationStageOn, theSorvex.rasterizationStageOn, backFaceCulling, bilinearFiltering,
                   depthTest, perspectiveTexturing, lighting, mipmapping, roundTexelCoords, perspective, texturing,
                   wireframe, compareView, theSorvex.openGLRules})
        s += b ? '1' : '0';
    return s + " spinY=" + std::to_string(spinY) + " spinZ=" + std::to_string(spinZ) +
           " scene=" + std::to_string(sceneMode) + " offset=" + std::to_string(objectOffset[0]) + "," +
           std::to_string(objectOffset[1]) + "," + std::to_string(objectOffset[2]);
}

enum Prints { Nothing, Status, Rules };

struct ToggleCase {
    unsigned char key;
    std::function<bool()> value;
    Prints prints;
};

// The line a key must print once its switch has changed.
std::string expectedLine(Prints p) {
    switch (p) {
        case Status: return statusLine(sw);
        case Rules: return rulesLine(sw);
        default: return "";
    }
}

TEST(CorvaneKeys, EachToggleKeyFlipsItsOwnSwitchOnly) {
    const ToggleCase cases[] = {
        {' ', [] { return theSorvex.softwareRendering; }, Status},
        {'1', [] { return theSorvex.lightingStageOn; }, Status},
        {'2', [] { return theSorvex.clippingStageOn; }, Status},
        {'3', [] { return theSorvex.triangulationStageOn; }, Status},
        {'4', [] { return theSorvex.rasterizationStageOn; }, Status},
        {'B', [] { return backFaceCulling; }, Nothing},
        {'b', [] { return bilinearFiltering; }, Nothing},
        {'d', [] { return depthTest; }, Nothing},
        {'i', [] { return perspectiveTexturing; }, Nothing},
        {'l', [] { return lighting; }, Nothing},
        {'m', [] { return mipmapping; }, Nothing},
        {'n', [] { return roundTexelCoords; }, Nothing},
        {'p', [] { return perspective; }, Nothing},
        {'t', [] { return texturing; }, Nothing},
        {'w', [] { return wireframe; }, Nothing},
        {'c', [] { return compareView; }, Nothing},
        {'g', [] { return theSorvex.openGLRules; }, Rules},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(std::string("key '") + static_cast<char>(c.key) + "'");
        const std::string before = switches();
        ASSERT_FALSE(c.value()) << "every switch starts off";
        const std::string printed = handleKey(c.key);
        EXPECT_TRUE(c.value());
        EXPECT_EQ(printed, expectedLine(c.prints));
        // Exactly one character of the switch string changed.
        int changed = 0;
        const std::string after = switches();
        for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
        EXPECT_EQ(changed, 1) << before << " -> " << after;
        handleKey(c.key);
        EXPECT_EQ(switches(), before);
    }
}

TEST(CorvaneKeys, BracketsTurnByFiveDegreesWithoutWrapping) {
    for (int i = 0; i < 80; ++i) handleKey('}');
    for (int i = 0; i < 3; ++i) handleKey('[');
    EXPECT_EQ(spinY, 400.0f);
    EXPECT_EQ(spinZ, -15.0f);
    handleKey('{');
    handleKey(']');
    EXPECT_EQ(spinY, 395.0f);
    EXPECT_EQ(spinZ, -10.0f);
    spinY = spinZ = 0;
}

TEST(CorvaneKeys, UnlistedKeysChangeNothing) {
    const std::string before = switches();
    for (unsigned char key : {'a', 'L', 'W', '5', '0', 'Q', 'G', '\r', '\t'}) EXPECT_EQ(handleKey(key), "");
    for (int key : {GLUT_KEY_F5, GLUT_KEY_F12, GLUT_KEY_END, GLUT_KEY_INSERT}) handleSpecialKey(key);
    EXPECT_EQ(switches(), before);
}

TEST(CorvaneKeys, QAndEscapeEndTheProgramWithStatusZero) {
    for (unsigned char key : {'q', '\x1b'})
        EXPECT_EXIT(handleKey(key), testing::ExitedWithCode(0), "") << "key " << int{key};
}

TEST(CorvaneKeys, SpecialKeysPickScenesAndMoveTheObject) {
    const float start[3] = {objectOffset[0], objectOffset[1], objectOffset[2]};
    EXPECT_EQ(sceneMode, 1);
    for (int f : {4, 2, 3, 1, 4}) {
        handleSpecialKey(GLUT_KEY_F1 + f - 1);
        EXPECT_EQ(sceneMode, f);
    }
    handleSpecialKey(GLUT_KEY_LEFT);
    handleSpecialKey(GLUT_KEY_UP);
    handleSpecialKey(GLUT_KEY_UP);
    handleSpecialKey(GLUT_KEY_PAGE_UP);
    EXPECT_FLOAT_EQ(objectOffset[0], start[0] - 0.1f);
    EXPECT_FLOAT_EQ(objectOffset[1], start[1] + 0.2f);
    EXPECT_FLOAT_EQ(objectOffset[2], start[2] - 0.1f);
    handleSpecialKey(GLUT_KEY_RIGHT);
    handleSpecialKey(GLUT_KEY_DOWN);
    handleSpecialKey(GLUT_KEY_PAGE_DOWN);
    EXPECT_FLOAT_EQ(objectOffset[0], start[0]);
    EXPECT_FLOAT_EQ(objectOffset[1], start[1] + 0.1f);
    EXPECT_FLOAT_EQ(objectOffset[2], start[2]);
    handleSpecialKey(GLUT_KEY_F1);
    objectOffset[0] = start[0];
    objectOffset[1] = start[1];
    objectOffset[2] = start[2];
}

// The table makes both the handling and --help: a key in it twice would never
// reach its second row, and a row without words would leave --help silent.
TEST(CorvaneKeys, TableBindsEachKeyOnceAndNamesEveryRow) {
    const std::span<const KeyBinding> table = keyBindings();
    ASSERT_FALSE(table.empty());
    EXPECT_NE(table.front().label, nullptr) << "the first key starts a row";
    const std::string help = "\n" + keysHelp();
    for (size_t i = 0; i < table.size(); ++i) {
        const KeyBinding& b = table[i];
        SCOPED_TRACE("binding " + std::to_string(i) + " key " + std::to_string(b.key));
        EXPECT_NE(b.apply, nullptr);
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(table[j].key == b.key && table[j].special == b.special) << "also bound at " << j;
        if (!b.label) continue;
        ASSERT_NE(b.help, nullptr);
        EXPECT_NE(help.find("\n  " + std::string(b.label) + " "), std::string::npos) << help;
    }
    // Rows are aligned: every line is either a key's or a continuation under its text.
    for (size_t start = 1; start < help.size();) {
        const size_t end = help.find('\n', start);
        const std::string line = help.substr(start, end - start);
        EXPECT_GE(line.size(), 21u) << line;
        EXPECT_EQ(line.substr(0, 2), "  ") << line;
        EXPECT_EQ(line[20], ' ') << line;
        EXPECT_NE(line[21], ' ') << line;
        start = end + 1;
    }
}

// Puts back every global the study keys and the mouse change, so that the
// other tests still see the start values.
struct KeepStartValues {
    const int scene = sceneMode;
    const bool depth = depthTest, fit = fitModel;
    const float offset[3] = {objectOffset[0], objectOffset[1], objectOffset[2]};
    const float start[3] = {startOffset[0], startOffset[1], startOffset[2]};
    ~KeepStartValues() {
        sceneMode = scene;
        depthTest = depth;
        fitModel = fit;
        for (int i = 0; i < 3; ++i) objectOffset[i] = offset[i], startOffset[i] = start[i];
        spinY = spinZ = 0;
        trackball.reset();
        windowRequest = WindowRequest::None;
    }
};

// A model of one's own starts in scene 4, depth test on, fitted and at the
// origin; Home puts back that start, whatever keys and drags moved and
// turned, and leaves the scene and the switches alone.
TEST(CorvaneStudyKeys, ModelStartsReadyToStudyAndHomeRestoresItsStart) {
    const KeepStartValues keep;
    EXPECT_EQ(sceneMode, 1);
    EXPECT_FALSE(depthTest);
    EXPECT_FALSE(fitModel);
    studyModel();
    EXPECT_EQ(sceneMode, 4);
    EXPECT_TRUE(depthTest);
    EXPECT_TRUE(fitModel);
    for (float c : objectOffset) EXPECT_EQ(c, 0.0f);
    const std::string start = switches();

    for (int key : {GLUT_KEY_LEFT, GLUT_KEY_UP, GLUT_KEY_PAGE_UP}) handleSpecialKey(key);
    for (unsigned char key : {'}', '[', 'l'}) handleKey(key);
    EXPECT_EQ(handleMouseButton(mouseButton::Left, true, 10, 10, sw), MouseResult::Nothing);
    EXPECT_EQ(handleMouseMotion(60, 40, 312), MouseResult::Redraw);
    handleMouseButton(mouseButton::Left, false, 60, 40, sw);
    EXPECT_GT(turnAngle(trackball.turn()), 0.5);

    handleSpecialKey(GLUT_KEY_HOME);
    EXPECT_EQ(turnAngle(trackball.turn()), 0);
    handleKey('l');  // the one switch changed on the way
    EXPECT_EQ(switches(), start);
}

// The wheel moves the object as Page Down (up: nearer) and Page Up (down:
// farther) do, once a notch; a drag turns only between press and release;
// the right button asks for the pixel on its press.
TEST(CorvaneStudyKeys, MouseButtonsMoveTurnAndAsk) {
    const KeepStartValues keep;
    const float z = objectOffset[2];
    EXPECT_EQ(handleMouseButton(mouseButton::WheelUp, true, 5, 5, sw), MouseResult::Redraw);
    EXPECT_EQ(handleMouseButton(mouseButton::WheelUp, false, 5, 5, sw), MouseResult::Nothing);
    EXPECT_FLOAT_EQ(objectOffset[2], z + 0.1f);
    handleMouseButton(mouseButton::WheelDown, true, 5, 5, sw);
    handleMouseButton(mouseButton::WheelDown, true, 5, 5, sw);
    EXPECT_FLOAT_EQ(objectOffset[2], z - 0.1f);

    EXPECT_EQ(handleMouseMotion(100, 100, 312), MouseResult::Nothing) << "no button held";
    EXPECT_EQ(handleMouseButton(mouseButton::Middle, true, 5, 5, sw), MouseResult::Nothing);
    EXPECT_EQ(handleMouseMotion(100, 100, 312), MouseResult::Nothing) << "the middle button does not turn";
    EXPECT_EQ(handleMouseButton(mouseButton::Right, true, 5, 5, sw), MouseResult::AskPixel);
    EXPECT_EQ(handleMouseButton(mouseButton::Right, false, 5, 5, sw), MouseResult::Nothing);
    EXPECT_EQ(turnAngle(trackball.turn()), 0);

    // '?' and 's' leave their request for the window, taken once.
    for (const auto& [key, request] :
         {std::pair{'?', WindowRequest::AskPixel}, std::pair{'s', WindowRequest::SavePictures}}) {
        EXPECT_EQ(handleKey(static_cast<unsigned char>(key)), "");
        EXPECT_EQ(takeWindowRequest(), request);
        EXPECT_EQ(takeWindowRequest(), WindowRequest::None);
    }
}

// g prints exactly one line naming the rules now in force; the status line
// does not change with them.
TEST(CorvaneRulesLine, GNamesTheRulesInForceAndLeavesTheStatusLineAlone) {
    const std::string status = statusLine(sw);
    EXPECT_EQ(handleKey('g'), "Software rules: OpenGL\n");
    EXPECT_EQ(statusLine(sw), status);
    EXPECT_EQ(handleKey('g'), "Software rules: as designed\n");
    EXPECT_FALSE(theSorvex.openGLRules);
}

TEST(CorvaneStatusLine, OnHasATrailingBlankSoColumnsStayPut) {
    Switches s;
    EXPECT_EQ(statusLine(s.refs()), "Software rendering:off - L(1):off C(2):off T(3):off R(4):off\n");
    s.softwareRendering = true;
    EXPECT_EQ(statusLine(s.refs()), "Software rendering:on  - L(1):off C(2):off T(3):off R(4):off\n");
    s.lightingStageOn = s.triangulationStageOn = true;
    EXPECT_EQ(statusLine(s.refs()), "Software rendering:on  - L(1):on  C(2):off T(3):on  R(4):off\n");
    s.clippingStageOn = s.rasterizationStageOn = true;
    s.lightingStageOn = false;
    EXPECT_EQ(statusLine(s.refs()), "Software rendering:on  - L(1):off C(2):on  T(3):on  R(4):on \n");
}

}  // namespace
