// Key bindings and the status line, checked on the globals without a window.
#include <gtest/gtest.h>

#include <GL/freeglut_std.h>

#include <functional>
#include <string>

#include "Corvane.h"

namespace {

// Every switch a key can flip, read back as one string so that a test sees
// any unintended change too.
std::string switches() {
    std::string s;
    for (bool b : {theSorvex.softwareRendering, theSorvex.lightingStageOn, theSorvex.clippingStageOn,
                   theSorvex.triangulationStageOn, theSorvex.rasterizationStageOn, backFaceCulling, bilinearFiltering,
                   depthTest, theSorvex.rasterOptions.perspectiveTexturing, lighting, mipmapping,
                   theSorvex.rasterOptions.roundTexelCoords, perspective, texturing,
                   wireframe})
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
        {'i', [] { return theSorvex.rasterOptions.perspectiveTexturing; }, false},
        {'l', [] { return lighting; }, false},
        {'m', [] { return mipmapping; }, false},
        {'n', [] { return theSorvex.rasterOptions.roundTexelCoords; }, false},
        {'p', [] { return perspective; }, false},
        {'t', [] { return texturing; }, false},
        {'w', [] { return wireframe; }, false},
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
    for (unsigned char key : {'a', 'L', 'W', '5', '0', 'q', '\r', '\x1b'}) EXPECT_FALSE(handleKey(key));
    for (int key : {GLUT_KEY_F5, GLUT_KEY_F12, GLUT_KEY_HOME, GLUT_KEY_END, GLUT_KEY_INSERT}) handleSpecialKey(key);
    EXPECT_EQ(switches(), before);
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

TEST(CorvaneStatusLine, OnHasATrailingBlankSoColumnsStayPut) {
    Sorvex s;
    EXPECT_EQ(statusLine(s), "Software rendering:off - L(1):off C(2):off T(3):off R(4):off\n");
    s.softwareRendering = true;
    EXPECT_EQ(statusLine(s), "Software rendering:on  - L(1):off C(2):off T(3):off R(4):off\n");
    s.lightingStageOn = s.triangulationStageOn = true;
    EXPECT_EQ(statusLine(s), "Software rendering:on  - L(1):on  C(2):off T(3):on  R(4):off\n");
    s.clippingStageOn = s.rasterizationStageOn = true;
    s.lightingStageOn = false;
    EXPECT_EQ(statusLine(s), "Software rendering:on  - L(1):off C(2):on  T(3):on  R(4):on \n");
}

}  // namespace
