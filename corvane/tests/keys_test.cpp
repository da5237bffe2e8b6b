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
         rasterizationStageOn = false, perspectiveTexturing = false, roundTexelCoords = false;
    RendererSwitches refs() {
        return {softwareRendering,    lightingStageOn,      clippingStageOn, triangulationStageOn,
                rasterizationStageOn, perspectiveTexturing, roundTexelCoords};
    }
};
Switches theSorvex;  // named as the program's renderer, whose switches these mirror
const RendererSwitches sw = theSorvex.refs();
bool& perspectiveTexturing = theSorvex.perspectiveTexturing;
bool& roundTexelCoords = theSorvex.roundTexelCoords;

bool handleKey(unsigned char key) { return ::handleKey(key, sw); }
void handleSpecialKey(int key) { ::handleSpecialKey(key, sw); }

// Every switch a key can flip, read back as one string so that a test sees
// any unintended change too.
std::string switches() {
    std::string s;
    for (bool b : {theSorvex.softwareRendering, theSorvex.lightingStageOn, theSorvex.clippingStageOn,
                   theSorvex.triangulationStageOn, theSorvex.rasterizationStageOn, backFaceCulling, bilinearFiltering,
                   depthTest, perspectiveTexturing, lighting, mipmapping, roundTexelCoords, perspective, texturing,
                   wireframe, compareView})
        s += b ? '1' : '0';
    return s + " spinY=" + std::to_string(spinY) + " spinZ=" + std::to_string(spinZ) +
           " scene=" + std::to_string(sceneMode) + " offset=" + std::to_string(objectOffset[0]) + "," +
           std::to_string(objectOffset[1]) + "," + std::to_string(objectOffset[2]);
}

struct ToggleCase {
    unsigned char key;
    std::function<bool()> value;
    bool printsStatus;
};

TEST(CorvaneKeys, EachToggleKeyFlipsItsOwnSwitchOnly) {
    const ToggleCase cases[] = {
        {' ', [] { return theSorvex.softwareRendering; }, true},
        {'1', [] { return theSorvex.lightingStageOn; }, true},
        {'2', [] { return theSorvex.clippingStageOn; }, true},
        {'3', [] { return theSorvex.triangulationStageOn; }, true},
        {'4', [] { return theSorvex.rasterizationStageOn; }, true},
        {'B', [] { return backFaceCulling; }, false},
        {'b', [] { return bilinearFiltering; }, false},
        {'d', [] { return depthTest; }, false},
        {'i', [] { return perspectiveTexturing; }, false},
        {'l', [] { return lighting; }, false},
        {'m', [] { return mipmapping; }, false},
        {'n', [] { return roundTexelCoords; }, false},
        {'p', [] { return perspective; }, false},
        {'t', [] { return texturing; }, false},
        {'w', [] { return wireframe; }, false},
        {'c', [] { return compareView; }, false},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(std::string("key '") + static_cast<char>(c.key) + "'");
        const std::string before = switches();
        ASSERT_FALSE(c.value()) << "every switch starts off";
        EXPECT_EQ(handleKey(c.key), c.printsStatus);
        EXPECT_TRUE(c.value());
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
    for (unsigned char key : {'a', 'L', 'W', '5', '0', 'Q', '\r', '\t'}) EXPECT_FALSE(handleKey(key));
    for (int key : {GLUT_KEY_F5, GLUT_KEY_F12, GLUT_KEY_HOME, GLUT_KEY_END, GLUT_KEY_INSERT}) handleSpecialKey(key);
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
